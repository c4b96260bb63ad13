#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kelvo::bench {

// A size line of /proc/self/status ("VmRSS", or "VmHWM" for the peak) in bytes.
inline qint64 statusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

// Starts a new peak ("VmHWM") from the present resident size.
inline void clearPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}

} // namespace kelvo::bench
