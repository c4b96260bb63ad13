/*
 * Builds paths to shipped files under one folder, which a process-wide override can redirect. A
 * mutex guards the override, and each lookup checks the disk anew, so a file that appears later is
 * found.
 */
#include "platform/AppResources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

namespace kelvo::AppResources {
namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QString & override()
{
    static QString folder;
    return folder;
}

} // namespace

QString folder()
{
    {
        // The lock covers both the test and the copy of the override, and is released before the
        // default path is built.
        QMutexLocker locker(&lock());
        if (!override().isEmpty()) {
            return override();
        }
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
}

void setFolderForTesting(const QString &folder)
{
    QMutexLocker locker(&lock());
    override() = folder;
}

std::optional<QString> url(const QString &name, const QString &extension,
                           const QString &subdirectory)
{
    QString path = folder();
    if (!subdirectory.isEmpty()) {
        path += QLatin1Char('/') + subdirectory;
    }
    path += QLatin1Char('/') + name + QLatin1Char('.') + extension;
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return path;
}

} // namespace kelvo::AppResources
