#pragma once

#include <QString>

#include <exception>

namespace kelvo {

// The user-facing text of a failure that came back through a future: a CLIError's or a
// launch error's own description, another exception's message, else the cancelled text.
QString errorText(const std::exception_ptr &failure);

} // namespace kelvo
