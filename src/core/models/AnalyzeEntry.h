#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// One item of the engine's disk analysis: a file or folder and its size in bytes.
struct AnalyzeEntry
{
    std::optional<QString> scan_status;
    QString name;
    QString path;
    qint64 size = 0;
    std::optional<bool> is_dir;
    std::optional<bool> insight;
    std::optional<bool> cleanable;

    // Entries with the same path are the same item in lists and drawings.
    const QString &id() const { return path; }

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("scan_status"), self.scan_status);
        visit(QStringLiteral("name"), self.name);
        visit(QStringLiteral("path"), self.path);
        visit(QStringLiteral("size"), self.size);
        visit(QStringLiteral("is_dir"), self.is_dir);
        visit(QStringLiteral("insight"), self.insight);
        visit(QStringLiteral("cleanable"), self.cleanable);
    }
    static AnalyzeEntry decode(const JsonReader &json) { return json.decodeFields<AnalyzeEntry>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }

    bool operator==(const AnalyzeEntry &) const = default;
};

size_t qHash(const AnalyzeEntry &entry, size_t seed = 0);

} // namespace kelvo

// Texts and flags only: a listing of many thousand entries grows and sorts by moving bytes.
Q_DECLARE_TYPEINFO(kelvo::AnalyzeEntry, Q_RELOCATABLE_TYPE);
