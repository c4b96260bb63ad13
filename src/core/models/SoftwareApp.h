#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// One installed app as the engine's "uninstall --list" reports it.
struct SoftwareApp
{
    QString name;
    std::optional<QString> bundle_id;
    std::optional<QString> source;         // as the engine writes it
    std::optional<QString> uninstall_name; // the name the engine's uninstall expects
    std::optional<QString> path;
    std::optional<QString> size; // display text, never parsed

    // The list key: the path, else the uninstall name, else the name.
    QString id() const;

    // The engine's list, in its order; throws JsonError when one element is bad.
    static QList<SoftwareApp> listFromJson(const QByteArray &bytes);
    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("name"), self.name);
        visit(QStringLiteral("bundle_id"), self.bundle_id);
        visit(QStringLiteral("source"), self.source);
        visit(QStringLiteral("uninstall_name"), self.uninstall_name);
        visit(QStringLiteral("path"), self.path);
        visit(QStringLiteral("size"), self.size);
    }
    static SoftwareApp decode(const JsonReader &json) { return json.decodeFields<SoftwareApp>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }

    bool operator==(const SoftwareApp &) const = default;
};

size_t qHash(const SoftwareApp &app, size_t seed = 0);

} // namespace kelvo
