#pragma once

#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// One mounted volume, sizes in bytes; mount "/" is the startup disk.
struct DiskBlock
{
    std::optional<QString> mount;
    std::optional<qint64> used;
    std::optional<qint64> total;
    std::optional<double> used_percent;
    std::optional<qint64> purgeable;

    // Each field's JSON key, in the engine's order: decoding and encoding both follow it.
    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("mount"), self.mount);
        visit(QStringLiteral("used"), self.used);
        visit(QStringLiteral("total"), self.total);
        visit(QStringLiteral("used_percent"), self.used_percent);
        visit(QStringLiteral("purgeable"), self.purgeable);
    }
    static DiskBlock decode(const JsonReader &json) { return json.decodeFields<DiskBlock>(); }
    QJsonObject encode() const { return JsonWriter::encodeFields(*this); }
};

} // namespace kelvo
