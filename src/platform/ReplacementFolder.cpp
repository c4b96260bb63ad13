/*
 * Makes the staging folder next to the installed bundle and proves it shares the bundle's device
 * before handing it out. The bundle is examined first because its device number is what the new
 * folder is compared with; failures on the way leave as SystemError.
 */
#include "platform/ReplacementFolder.h"

#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::ReplacementFolder {

QString create(const QString &installedBundle)
{
    struct stat bundle;
    if (::lstat(QFile::encodeName(installedBundle).constData(), &bundle) != 0) {
        throw SystemError(QStringLiteral("Cannot read"), installedBundle, errno);
    }
    const QString parent = QFileInfo(installedBundle).path();
    // mkdtemp overwrites the six X's in this buffer, so afterwards pattern holds the real name.
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/.Kelvo-update-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        throw SystemError(QStringLiteral("Cannot create a folder in"), parent, errno);
    }
    const QString folder = QFile::decodeName(pattern);
    struct stat made;
    if (::lstat(pattern.constData(), &made) != 0 || made.st_dev != bundle.st_dev) {
        ::rmdir(pattern.constData());
        throw SystemError(QStringLiteral("Cannot create"), folder, EXDEV);
    }
    return folder;
}

} // namespace kelvo::ReplacementFolder
