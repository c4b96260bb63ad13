#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// Processor load: usage in percent and the load averages.
struct CPUBlock
{
    std::optional<double> usage;
    std::optional<double> load1;
    std::optional<double> load5;
    std::optional<double> load15;
    std::optional<qint64> core_count;

    static CPUBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
