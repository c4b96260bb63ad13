#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelvo {

QString Trash::homeLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

bool Trash::moveToTrash(const QString &path)
{
    // Qt falls back to the home Trash, and when that folder cannot be made it files the item
    // under "files/" of the working folder instead. Make sure the home Trash is there first.
    const QString trash = homeLocation();
    if (!QFileInfo(trash).isDir()) {
        if (!QDir().mkpath(trash)) {
            return false;
        }
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    }
    if (!QFileInfo(trash).isDir()) {
        return false;
    }
    return QFile::moveToTrash(path);
}

} // namespace kelvo
