#pragma once

#include <QUrl>

namespace kelvo {

// Opens links and files with the desktop's handlers. Tests put a fake in place of the shared one.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // True when the system accepted the link for opening.
    virtual bool openUrl(const QUrl &url) = 0;

    static Workspace &shared();
    // Replaces the shared workspace until called again with nullptr (tests only).
    static void setSharedForTesting(Workspace *workspace);
};

} // namespace kelvo
