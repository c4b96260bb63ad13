#include "platform/KernelFiles.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace kelvo::KernelFiles {
namespace {

constexpr qint64 kMaxFileBytes = 1 << 20;

struct Roots
{
    QMutex mutex;
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
};

Roots &roots()
{
    static Roots shared;
    return shared;
}

// "hwmon10" after "hwmon2": the numeric tail decides among names with the same stem.
bool naturalLess(const QString &a, const QString &b)
{
    const auto split = [](const QString &name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit()) {
            --digits;
        }
        return std::pair{name.left(digits), name.mid(digits)};
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB || numberA.isEmpty() || numberB.isEmpty()) {
        return a < b;
    }
    if (numberA.size() != numberB.size()) {
        return numberA.size() < numberB.size();
    }
    return numberA < numberB;
}

} // namespace

QString procRoot()
{
    QMutexLocker lock(&roots().mutex);
    return roots().proc;
}

QString sysRoot()
{
    QMutexLocker lock(&roots().mutex);
    return roots().sys;
}

void setRootsForTesting(const QString &proc, const QString &sys)
{
    QMutexLocker lock(&roots().mutex);
    roots().proc = proc.isEmpty() ? QStringLiteral("/proc") : proc;
    roots().sys = sys.isEmpty() ? QStringLiteral("/sys") : sys;
}

QString proc(const QString &relative)
{
    return procRoot() + QLatin1Char('/') + relative;
}

QString sys(const QString &relative)
{
    return sysRoot() + QLatin1Char('/') + relative;
}

std::optional<QByteArray> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return std::nullopt;
    }
    // Kernel files report a size of 0 or 4096 whatever they hold: read until the end.
    QByteArray contents;
    char buffer[4096];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        contents.append(buffer, n);
        if (contents.size() > kMaxFileBytes) {
            return std::nullopt;
        }
    }
    return contents;
}

QByteArray readTrimmed(const QString &path)
{
    return read(path).value_or(QByteArray()).trimmed();
}

QStringList folders(const QString &path, const QString &prefix)
{
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    if (!prefix.isEmpty()) {
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const QString &name) { return !name.startsWith(prefix); }),
                    names.end());
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

} // namespace kelvo::KernelFiles
