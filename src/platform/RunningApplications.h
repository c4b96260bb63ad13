#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace kelvo::RunningApplications {

// Whether one of this user's processes runs from inside the app bundle: its executable
// (/proc/PID/exe, else the first word of /proc/PID/cmdline) lies under the bundle's path. The
// process table's root is KernelFiles::procRoot(). Nothing when it could not look (the table
// cannot be listed, or a process of this user cannot be read): never "none running" for that.
std::optional<bool> anyInside(const QString &bundlePath);

// The icon of the application running as `pid`. There is no registry of running applications
// with icons here, so this finds none (a null image) and callers show their fallback.
QImage icon(qint64 pid);

} // namespace kelvo::RunningApplications
