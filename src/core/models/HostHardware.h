#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// What the engine says about the machine.
struct HostHardware
{
    std::optional<QString> model;
    std::optional<QString> cpu_model;
    std::optional<QString> os_version;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("model"), self.model);
        visit(QStringLiteral("cpu_model"), self.cpu_model);
        visit(QStringLiteral("os_version"), self.os_version);
    }
    static HostHardware decode(const JsonReader &json) { return json.decodeFields<HostHardware>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
