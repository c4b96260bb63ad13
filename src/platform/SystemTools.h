#pragma once

#include "platform/FixedPathTable.h"

namespace kelvo {

// The system tools Kelvo runs, by their fixed absolute paths ("/usr/bin/which", "/bin/ps", ...).
// Callers ask with the fixed path; tests point an entry at a fake executable.
namespace SystemTools {
FixedPathTable &table();
inline QString path(const QString &fixed) { return table().path(fixed); }
} // namespace SystemTools

// Folders that are fixed on a Mac ("/Applications", "/Library/LaunchAgents", ...), same rules.
namespace SystemPaths {
FixedPathTable &table();
inline QString path(const QString &fixed) { return table().path(fixed); }
} // namespace SystemPaths

} // namespace kelvo
