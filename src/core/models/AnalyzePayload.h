#pragma once

#include "core/models/AnalyzeEntry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// The engine's disk analysis of one folder ("analyze --json [path]").
struct AnalyzePayload
{
    std::optional<QString> scan_status;
    std::optional<QString> path;
    std::optional<bool> overview;
    QList<AnalyzeEntry> entries; // in the engine's order
    std::optional<qint64> total_size;

    // Throws JsonError when the text is not one document of this shape.
    static AnalyzePayload fromJson(const QByteArray &bytes);
    static AnalyzePayload decode(const JsonReader &json);
    QJsonObject encode() const;
};

} // namespace kelvo
