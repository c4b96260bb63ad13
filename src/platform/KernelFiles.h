#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// The kernel's readings under /proc and /sys. Every reader builds its paths from these two
// roots, so tests point them at a small fake tree. Safe from any thread.
namespace KernelFiles {

QString procRoot();
QString sysRoot();
// Tests only: both roots at once; empty texts restore /proc and /sys.
void setRootsForTesting(const QString &proc, const QString &sys);

// "<root>/relative".
QString proc(const QString &relative);
QString sys(const QString &relative);

// The whole file, at most 1 MiB (kernel files are small); nothing when it cannot be read.
std::optional<QByteArray> read(const QString &path);
// read() without surrounding white space; an unreadable file gives an empty text.
QByteArray readTrimmed(const QString &path);
// The entries of a folder (symbolic links to folders included) whose names start with
// `prefix`, sorted by name with numbers in numeric order ("hwmon2" before "hwmon10").
QStringList folders(const QString &path, const QString &prefix = QString());
// The regular files of a folder named `prefix`…`suffix` with something between, same order.
QStringList files(const QString &path, const QString &prefix, const QString &suffix);

} // namespace KernelFiles
} // namespace kelvo
