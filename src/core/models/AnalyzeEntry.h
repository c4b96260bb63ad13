#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

class JsonReader;

// One item of the engine's disk analysis: a file or folder and its size in bytes.
struct AnalyzeEntry
{
    std::optional<QString> scan_status;
    QString name;
    QString path;
    qint64 size = 0;
    std::optional<bool> is_dir;
    std::optional<bool> insight;
    std::optional<bool> cleanable;

    // Entries with the same path are the same item in lists and drawings.
    const QString &id() const { return path; }

    static AnalyzeEntry decode(const JsonReader &json);
    QJsonObject encode() const;

    bool operator==(const AnalyzeEntry &) const = default;
};

size_t qHash(const AnalyzeEntry &entry, size_t seed = 0);

} // namespace kelvo
