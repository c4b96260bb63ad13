/*
 * Sets up an installed app at version 127.0 and an image folder with version 128.0 inside one
 * temporary folder, then points process-wide state at them: the path table, a download host
 * setting and the kernel file roots. The destructor withdraws these redirections. As that state is
 * shared by the whole process, two live objects would overwrite each other's setup. item() and
 * downloadUrl() describe the update that the constructor prepared.
 */
#include "support/WebsiteUpdate.h"

#include "core/services/InstalledUpdates.h"
#include "platform/KernelFiles.h"
#include "platform/SystemTools.h"
#include "support/AppBundles.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace kelvo::test {

// Members are initialised in the order the class declares them, so root has to stay declared
// before the paths built from it.
WebsiteUpdate::WebsiteUpdate()
    : root(makeTempDir(QStringLiteral("website"))),
      applications(root + QStringLiteral("/Applications")),
      installed(applications + QStringLiteral("/Firefox.app")),
      image(root + QStringLiteral("/image")), m_proc(root + QStringLiteral("/proc"))
{
    makeAppBundle(installed, bundleInfo("org.mozilla.firefox", "127.0"));
    makeAppBundle(image + QStringLiteral("/Firefox.app"),
                  bundleInfo("org.mozilla.firefox", "128.0"));
    tools.setImage(image, QStringLiteral("Firefox"));
    // The download body is only the word "image"; the new bundle reaches the fake tools as a
    // folder through setImage().
    server.route(QString::fromLatin1(kDownloadPath), LocalHttpServer::Response::json("image"));
    SystemPaths::table().setOverride(QStringLiteral("/Applications"), applications);
    // The host stored here is the one downloadUrl() uses, so the two must change together.
    QSettings().setValue(QLatin1String(InstalledUpdates::kDownloadHostKeyPrefix) +
                             QStringLiteral("firefox"),
                         QLatin1String(kHost));
    QDir().mkpath(m_proc);
    QDir().mkpath(root + QStringLiteral("/sys"));
    KernelFiles::setRootsForTesting(m_proc, root + QStringLiteral("/sys"));
}

WebsiteUpdate::~WebsiteUpdate()
{
    KernelFiles::setRootsForTesting(QString(), QString());
    QSettings().remove(QLatin1String(InstalledUpdates::kDownloadHostKeyPrefix) +
                       QStringLiteral("firefox"));
    // Mapping the folder to itself ends the redirection into the test's folder.
    SystemPaths::table().setOverride(QStringLiteral("/Applications"),
                                     QStringLiteral("/Applications"));
}

QUrl WebsiteUpdate::downloadUrl() const
{
    return QUrl(QStringLiteral("https://") + QLatin1String(kHost) + QLatin1String(kDownloadPath));
}

AppUpdateItem WebsiteUpdate::item() const
{
    AppUpdateItem update;
    update.id = QStringLiteral("app/") + installed;
    update.name = QStringLiteral("Firefox");
    // Both versions repeat what the constructor wrote into the two bundles.
    update.version = QStringLiteral("127.0");
    update.latest = QStringLiteral("128.0");
    update.source = UpdateSource::Website;
    update.downloadURL = downloadUrl();
    update.appPath = installed;
    return update;
}

void WebsiteUpdate::addProcess(int pid, const QString &executable)
{
    const QString process = m_proc + QLatin1Char('/') + QString::number(pid);
    QDir().mkpath(process);
    // Mirrors the kernel's layout: "exe" is a symbolic link to the program, and "cmdline" ends
    // each argument with a NUL byte, here just the program path.
    QFile::link(executable, process + QStringLiteral("/exe"));
    writeFile(process + QStringLiteral("/cmdline"), QFile::encodeName(executable) + '\0');
}

QStringList WebsiteUpdate::leftovers() const
{
    // The names start with a dot, so without QDir::Hidden the list would be empty even with
    // folders left behind.
    return QDir(applications)
        .entryList({QStringLiteral(".Kelvo-update-*")},
                   QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace kelvo::test
