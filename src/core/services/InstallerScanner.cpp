#include "core/services/InstallerScanner.h"

#include "core/models/LocalizedOrder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kelvo {

QString StaleInstaller::fileName() const
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const QStringList &InstallerScanner::extensions()
{
    static const QStringList accepted = {QStringLiteral("dmg"), QStringLiteral("pkg")};
    return accepted;
}

bool InstallerScanner::hasInstallerExtension(const QString &fileName)
{
    // ".dmg" alone is a hidden file without an extension, as the file manager sees it.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        return false;
    }
    return extensions().contains(fileName.mid(dot + 1).toLower());
}

QList<StaleInstaller> InstallerScanner::findStaleInstallers()
{
    // The guard compares against the resolved home, so list below that.
    const QString canonicalHome = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString home = canonicalHome.isEmpty() ? QDir::homePath() : canonicalHome;
    QList<StaleInstaller> found;
    for (const QString &name : {QStringLiteral("Downloads"), QStringLiteral("Desktop")}) {
        const QDir folder(home + QLatin1Char('/') + name);
        // A missing or unreadable folder lists nothing.
        QStringList entries = folder.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        std::sort(entries.begin(), entries.end(), LocalizedOrder());
        for (const QString &entry : entries) {
            if (!hasInstallerExtension(entry)) {
                continue;
            }
            const QString path = folder.path() + QLatin1Char('/') + entry;
            found.append({path, TrashMover::identity(path, home)});
        }
    }
    return found;
}

bool InstallerScanner::moveToTrash(const StaleInstaller &installer)
{
    // Without an identity at listing time the guard refused it then; refuse it now too, so a
    // file put in its place since is never the one moved.
    if (!installer.identity) {
        return false;
    }
    return TrashMover::moveToTrash(installer.path, installer.identity);
}

} // namespace kelvo
