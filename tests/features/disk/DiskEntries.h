#pragma once

#include "core/models/AnalyzeEntry.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace kelvo::test {

// An analysis entry as the engine or the walk makes one.
inline AnalyzeEntry entry(const QString &path, qint64 size, std::optional<bool> isDir = false)
{
    AnalyzeEntry e;
    e.path = path;
    e.name = path.section(QLatin1Char('/'), -1);
    e.size = size;
    e.is_dir = isDir;
    return e;
}

// The entries' paths, each without `root` and its slash when one is given.
inline QStringList pathsOf(const QList<AnalyzeEntry> &list, const QString &root = {})
{
    QStringList paths;
    for (const AnalyzeEntry &e : list) {
        paths << (root.isEmpty() ? e.path : QString(e.path).remove(root + QLatin1Char('/')));
    }
    return paths;
}

} // namespace kelvo::test
