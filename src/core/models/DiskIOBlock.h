#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// Disk throughput as the engine reports it.
struct DiskIOBlock
{
    std::optional<double> read_rate;
    std::optional<double> write_rate;

    static DiskIOBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
