#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// One graphics processor; usage in percent, 0 to 100.
struct GPUBlock
{
    std::optional<qint64> core_count;
    std::optional<QString> name;
    std::optional<double> usage;

    static GPUBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
