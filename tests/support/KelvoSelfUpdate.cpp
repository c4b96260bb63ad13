/*
 * Stages a self-update on disk and in process-wide settings, from an installed 1.4.0 to a 1.5.0
 * inside an image folder. The constructor builds both bundles under one temporary folder, then
 * points the fake tools, the local server, the host setting, the team identifier and the running
 * bundle at them. release() hashes the bytes the server was given. The destructor clears the
 * process-wide overrides, so two of these objects must not be alive at once.
 */
#include "support/KelvoSelfUpdate.h"

#include "core/services/AppUpdateInstaller.h"
#include "core/services/KelvoReleases.h"
#include "platform/FileProbe.h"
#include "platform/MainBundle.h"
#include "support/AppBundles.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kelvo::test {

KelvoSelfUpdate::KelvoSelfUpdate()
    : root(makeTempDir(QStringLiteral("self-update"))),
      applications(root + QStringLiteral("/Applications")),
      installed(applications + QStringLiteral("/Kelvo.app")), image(root + QStringLiteral("/image"))
{
    makeAppBundle(installed, info(QStringLiteral("1.4.0"), QStringLiteral("11")));
    makeAppBundle(image + QStringLiteral("/Kelvo.app"),
                  info(QStringLiteral("1.5.0"), QStringLiteral("20")));
    tools.setImage(image);
    // The route keeps its own copy of the bytes. Changing imageBytes later changes the checksum
    // from release() but not what is served.
    server.route(QString::fromLatin1(kImagePath), LocalHttpServer::Response::json(imageBytes));
    QSettings().setValue(KelvoReleases::kHostKey, server.url().toString());
    AppUpdateInstaller::setTeamIdentifierForTesting(QStringLiteral("ABCDE12345"));
    runFrom(installed);
    // Every launch returns the same shared object, so a second launch overwrites the bundle path
    // of the first.
    workspace.openApplicationWith = [this](const QString &bundle) {
        instance->bundle = bundle;
        return instance;
    };
}

KelvoSelfUpdate::~KelvoSelfUpdate()
{
    MainBundle::setForTesting(std::nullopt);
    // The constructor sets no unwritable paths; this clears what a test may have set.
    FileProbe::setUnwritableForTesting({});
    AppUpdateInstaller::setTeamIdentifierForTesting(std::nullopt);
    QSettings().remove(KelvoReleases::kHostKey);
}

QVariantMap KelvoSelfUpdate::info(const QString &version, const QString &build)
{
    return bundleInfo(QStringLiteral("app.kelvo.mac"), version,
                      {{QStringLiteral("CFBundleVersion"), build}});
}

WebsiteRelease KelvoSelfUpdate::release() const
{
    return {QStringLiteral("1.5.0"), 20,
            QString::fromLatin1(
                QCryptographicHash::hash(imageBytes, QCryptographicHash::Sha256).toHex())};
}

// A bundle already on disk is left untouched, and the reported Info values are 1.4.0 (11) whatever
// it contains. With no bundle, only the path is absent.
void KelvoSelfUpdate::runFrom(const std::optional<QString> &bundle)
{
    if (bundle && !QFileInfo::exists(*bundle)) {
        makeAppBundle(*bundle, info(QStringLiteral("1.4.0"), QStringLiteral("11")));
    }
    MainBundle::setForTesting(
        MainBundle::Bundle{bundle, info(QStringLiteral("1.4.0"), QStringLiteral("11"))});
}

QStringList KelvoSelfUpdate::leftovers() const
{
    // The names begin with a dot, so without QDir::Hidden the list would come back empty.
    return QDir(applications)
        .entryList({QStringLiteral(".Kelvo-update-*")},
                   QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace kelvo::test
