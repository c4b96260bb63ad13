#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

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

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("pid"), self.pid);
        visit(QStringLiteral("ppid"), self.ppid);
        visit(QStringLiteral("name"), self.name);
        visit(QStringLiteral("command"), self.command);
        visit(QStringLiteral("cpu"), self.cpu);
        visit(QStringLiteral("memory"), self.memory);
        visit(QStringLiteral("memory_bytes"), self.memory_bytes);
    }
    static ProcessBlock decode(const JsonReader &json) { return json.decodeFields<ProcessBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
