#pragma once

#include <QString>

#include <exception>

namespace kelvo {

// The user-facing description of a failure that arrived through a future: the runner's and
// engine's errors, the installer's refusals, system, network and JSON errors, anything else by
// its what(). Qt's wrapper for a non-Qt exception from a pool thread is opened first.
QString failureText(const std::exception_ptr &failure);

} // namespace kelvo
