#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// One graphics processor; usage in percent, 0 to 100.
struct GPUBlock
{
    std::optional<qint64> core_count;
    std::optional<QString> name;
    std::optional<double> usage;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("core_count"), self.core_count);
        visit(QStringLiteral("name"), self.name);
        visit(QStringLiteral("usage"), self.usage);
    }
    static GPUBlock decode(const JsonReader &json) { return json.decodeFields<GPUBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
