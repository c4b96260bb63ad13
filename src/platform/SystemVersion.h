#pragma once

#include <QString>

#include <optional>

namespace kelvo::SystemVersion {

// The running system's version as "major.minor.patch" (here the kernel release's leading
// numbers, "6.1.0" for "6.1.0-18-amd64"); missing numbers are 0.
QString current();

// Replaces the answer until called again with nothing (tests only).
void setForTesting(const std::optional<QString> &version);

} // namespace kelvo::SystemVersion
