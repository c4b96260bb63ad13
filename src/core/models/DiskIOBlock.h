#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// Disk throughput as the engine reports it.
struct DiskIOBlock
{
    std::optional<double> read_rate;
    std::optional<double> write_rate;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("read_rate"), self.read_rate);
        visit(QStringLiteral("write_rate"), self.write_rate);
    }
    static DiskIOBlock decode(const JsonReader &json) { return json.decodeFields<DiskIOBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
