#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QSet>
#include <QString>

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
};

} // namespace kelvo::test
