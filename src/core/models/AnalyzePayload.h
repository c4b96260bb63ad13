#pragma once

#include "core/models/AnalyzeEntry.h"
#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// The engine's disk analysis of one folder ("analyze --json [path]").
struct AnalyzePayload
{
    std::optional<QString> scan_status;
    std::optional<QString> path;
    std::optional<bool> overview;
    QList<AnalyzeEntry> entries; // in the engine's order
    std::optional<qint64> total_size;

    // Throws JsonError when the text is not one document of this shape.
    static AnalyzePayload fromJson(const QByteArray &bytes);
    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("scan_status"), self.scan_status);
        visit(QStringLiteral("path"), self.path);
        visit(QStringLiteral("overview"), self.overview);
        visit(QStringLiteral("entries"), self.entries);
        visit(QStringLiteral("total_size"), self.total_size);
    }
    static AnalyzePayload decode(const JsonReader &json)
    {
        return json.decodeFields<AnalyzePayload>();
    }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
