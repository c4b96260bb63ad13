#pragma once

#include <QString>

#include <exception>

namespace kelvo {

// The user-facing text of a failure that came out of a future: a CLIError's or LaunchError's
// description, another exception's message (the installer's, system and network failures carry
// theirs there), else the runner's "Cancelled.".
QString describeFailure(const std::exception_ptr &failure);

} // namespace kelvo
