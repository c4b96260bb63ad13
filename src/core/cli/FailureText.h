#pragma once

#include <QString>

#include <exception>

namespace kelvo {

// The user-facing text of a failure that came out of a future: the description of the
// engine's, the runner's, the removal session's, the decoder's and the file system's errors
// (also when work on a pool handed them on wrapped), another exception's message, else the
// runner's "Cancelled.".
QString describeFailure(const std::exception_ptr &failure);

} // namespace kelvo
