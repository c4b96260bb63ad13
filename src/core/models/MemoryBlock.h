#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// Memory use in bytes; the sampler fills an empty pressure with "Normal", "Warning" or
// "Critical".
struct MemoryBlock
{
    std::optional<qint64> swap_used;
    std::optional<qint64> used;
    std::optional<qint64> total;
    std::optional<double> used_percent;
    std::optional<qint64> available;
    std::optional<QString> pressure;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("swap_used"), self.swap_used);
        visit(QStringLiteral("used"), self.used);
        visit(QStringLiteral("total"), self.total);
        visit(QStringLiteral("used_percent"), self.used_percent);
        visit(QStringLiteral("available"), self.available);
        visit(QStringLiteral("pressure"), self.pressure);
    }
    static MemoryBlock decode(const JsonReader &json) { return json.decodeFields<MemoryBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
