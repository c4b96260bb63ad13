#pragma once

#include "core/models/WebsiteRelease.h"
#include "platform/RunningApplication.h"
#include "support/FakeInstallerTools.h"
#include "support/FakeWorkspace.h"
#include "support/LocalHttpServer.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace kelvo::test {

// A started instance that has finished launching at once, or has quit at once.
class LaunchedInstance final : public RunningApplication
{
public:
    qint64 pid = 424242;
    std::optional<QString> bundle;
    bool quits = false;

    qint64 processIdentifier() const override { return pid; }
    std::optional<QString> bundlePath() const override { return bundle; }
    bool isFinishedLaunching() const override { return !quits; }
    bool isTerminated() const override { return quits; }
    void terminate() override { quits = true; }
};

// Kelvo 1.4.0 (build 11) running from a bundle in a test "/Applications", the maker's address
// on a local TLS host that serves release 1.5.0 (build 20) as "/downloads/Kelvo.dmg", the
// installer's fake tools mounting an image that holds that Kelvo.app, the maker's team
// identifier and a fake workspace whose launches finish at once. For the self-update's tests.
class KelvoSelfUpdate
{
public:
    static constexpr const char *kImagePath = "/downloads/Kelvo.dmg";

    KelvoSelfUpdate();
    ~KelvoSelfUpdate();
    KelvoSelfUpdate(const KelvoSelfUpdate &) = delete;
    KelvoSelfUpdate &operator=(const KelvoSelfUpdate &) = delete;

    LocalHttpServer server{LocalHttpServer::Transport::Https};
    FakeInstallerTools tools;
    FakeWorkspace workspace;
    QString root;
    QString applications; // the test's "/Applications"
    QString installed;    // applications + "/Kelvo.app"
    QString image;        // what the served disk image holds
    QByteArray imageBytes = "kelvo disk image";
    // What each launch returns; its bundle is the path asked for.
    std::shared_ptr<LaunchedInstance> instance = std::make_shared<LaunchedInstance>();

    static QVariantMap info(const QString &version, const QString &build);
    // The release the feed announces, with the served image's checksum.
    WebsiteRelease release() const;
    // Runs Kelvo from another bundle (made with the running Info values), or from none.
    void runFrom(const std::optional<QString> &bundle);
    // Replacement folders left beside the installed bundle.
    QStringList leftovers() const;
};

} // namespace kelvo::test
