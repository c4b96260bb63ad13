#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// One of the busiest processes; only the pid is required.
struct ProcessBlock
{
    qint64 pid = 0;
    std::optional<qint64> ppid;
    std::optional<QString> name;
    std::optional<QString> command;
    std::optional<double> cpu;
    std::optional<double> memory;
    std::optional<qint64> memory_bytes;

    qint64 id() const { return pid; }

    static ProcessBlock decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
