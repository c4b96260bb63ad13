#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// Processor load: usage in percent and the load averages.
struct CPUBlock
{
    std::optional<double> usage;
    std::optional<double> load1;
    std::optional<double> load5;
    std::optional<double> load15;
    std::optional<qint64> core_count;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("usage"), self.usage);
        visit(QStringLiteral("load1"), self.load1);
        visit(QStringLiteral("load5"), self.load5);
        visit(QStringLiteral("load15"), self.load15);
        visit(QStringLiteral("core_count"), self.core_count);
    }
    static CPUBlock decode(const JsonReader &json) { return json.decodeFields<CPUBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
