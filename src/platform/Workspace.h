#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace kelvo {

class RunningApplication;

// Opens links and files with the desktop's handlers. Tests put a fake in place of the shared one.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // True when the system accepted the link for opening.
    virtual bool openUrl(const QUrl &url) = 0;

    // Starts the app bundle at the path as a new instance (even when one runs) and activates
    // it. Throws SystemError when it cannot. This system cannot: Kelvo and the apps it updates
    // are no bundles here, so the default always throws.
    virtual std::shared_ptr<RunningApplication> openApplication(const QString &bundlePath);

    static Workspace &shared();
    // Replaces the shared workspace until called again with nullptr (tests only).
    static void setSharedForTesting(Workspace *workspace);
};

} // namespace kelvo
