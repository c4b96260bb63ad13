#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// One mounted volume, sizes in bytes; mount "/" is the startup disk.
struct DiskBlock
{
    std::optional<QString> mount;
    std::optional<qint64> used;
    std::optional<qint64> total;
    std::optional<double> used_percent;
    std::optional<qint64> purgeable;

    static DiskBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
