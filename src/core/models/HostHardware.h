#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// What the engine says about the machine.
struct HostHardware
{
    std::optional<QString> model;
    std::optional<QString> cpu_model;
    std::optional<QString> os_version;

    static HostHardware decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
