#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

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
    static SoftwareApp decode(const JsonReader &json);
    QJsonObject encode() const;

    bool operator==(const SoftwareApp &) const = default;
};

size_t qHash(const SoftwareApp &app, size_t seed = 0);

} // namespace kelvo
