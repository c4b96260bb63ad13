#include "core/services/InstallerScanner.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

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

namespace {

// The file manager's order: numbers by value, case ignored, ties by plain comparison.
void sortLikeFileManager(QStringList &names)
{
    // The C locale has no collation (and no numeric mode); sort as in English then.
    const QLocale locale = QLocale().language() == QLocale::C
                               ? QLocale(QLocale::English, QLocale::UnitedStates)
                               : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

} // namespace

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
        sortLikeFileManager(entries);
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
