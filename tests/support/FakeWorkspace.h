#pragma once

#include "platform/RunningApplication.h"
#include "platform/Workspace.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kelvo::test {

// Records the links it is asked to open; the ones listed in `fail` report failure.
// While alive it stands in for Workspace::shared().
class FakeWorkspace final : public Workspace
{
public:
    FakeWorkspace() { Workspace::setSharedForTesting(this); }
    ~FakeWorkspace() override { Workspace::setSharedForTesting(nullptr); }
    FakeWorkspace(const FakeWorkspace &) = delete;
    FakeWorkspace &operator=(const FakeWorkspace &) = delete;

    QSet<QString> fail;
    QList<QUrl> opened;

    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return !fail.contains(url.toString());
    }

    // Answers openApplication when set; otherwise the system's answer (it cannot here).
    std::function<std::shared_ptr<RunningApplication>(const QString &bundlePath)>
        openApplicationWith;
    QStringList openedApplications;

    std::shared_ptr<RunningApplication> openApplication(const QString &bundlePath) override
    {
        openedApplications << bundlePath;
        return openApplicationWith ? openApplicationWith(bundlePath)
                                   : Workspace::openApplication(bundlePath);
    }
};

} // namespace kelvo::test
