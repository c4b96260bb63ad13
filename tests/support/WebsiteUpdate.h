#pragma once

#include "core/models/AppUpdateItem.h"
#include "support/FakeInstallerTools.h"
#include "support/LocalConnectProxy.h"
#include "support/LocalHttpServer.h"

#include <QString>

namespace kelvo::test {

// A known app (Firefox 127.0) installed in a test "/Applications", its update (128.0) served
// as a disk image by a local TLS host that the app reaches as "https://downloads.kelvo.test/…"
// (the vendor host setting) through a CONNECT proxy, the installer's fake tools, and an empty
// fake process table. For the tests of installing website updates.
class WebsiteUpdate
{
public:
    static constexpr const char *kHost = "downloads.kelvo.test";
    static constexpr const char *kDownloadPath = "/firefox/128.0/Firefox.dmg";

    WebsiteUpdate();
    ~WebsiteUpdate();
    WebsiteUpdate(const WebsiteUpdate &) = delete;
    WebsiteUpdate &operator=(const WebsiteUpdate &) = delete;

    LocalHttpServer server{LocalHttpServer::Transport::Https};
    LocalConnectProxy proxy{server.port()};
    FakeInstallerTools tools;
    QString root;
    QString applications; // the test's "/Applications"
    QString installed;    // applications + "/Firefox.app"
    QString image;        // what the served disk image holds

    // The website record the catalogue scan makes for the installed app.
    AppUpdateItem item() const;
    QUrl downloadUrl() const;
    // A process of this user running the executable (a fake /proc entry).
    void addProcess(int pid, const QString &executable);
    // Replacement folders left beside the installed app.
    QStringList leftovers() const;

private:
    QString m_proc;
};

} // namespace kelvo::test
