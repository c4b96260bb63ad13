#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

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

    static MemoryBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
