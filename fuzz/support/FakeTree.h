#pragma once

// A scratch folder for targets whose readers take files: the input is a list of files,
// "relative path" NUL "content" NUL ..., written below the folder afresh for each input.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace kelvo::fuzz {

class FakeTree
{
public:
    FakeTree() { m_dir.setAutoRemove(true); }

    QString root() const { return m_dir.path() + QStringLiteral("/tree"); }

    // Empties the folder, then writes the input's files; a name that is absolute, has a ".."
    // part or is too long is skipped. At most 64 files.
    void write(const uint8_t *data, size_t size)
    {
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        const QList<QByteArray> parts =
            QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
                .split('\0');
        for (qsizetype i = 0; i + 1 < parts.size() && i < 128; i += 2) {
            const QString name = QString::fromUtf8(parts[i]);
            if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('/')) ||
                name.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
                continue;
            }
            const QString path = root() + QLatin1Char('/') + name;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(parts[i + 1]);
            }
        }
    }

private:
    QTemporaryDir m_dir;
};

} // namespace kelvo::fuzz
