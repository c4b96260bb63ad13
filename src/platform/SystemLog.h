#pragma once

#include <QString>

#include <functional>

namespace kelvo::SystemLog {

// One line at error level in the system log (syslog).
void error(const QString &message);

// Sends the lines to the given function instead of syslog; an empty function restores syslog.
void setSinkForTesting(std::function<void(const QString &)> sink);

} // namespace kelvo::SystemLog
