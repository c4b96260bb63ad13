#pragma once

#include "core/services/QuietTweak.h"

#include <optional>

namespace kelvo {

// Where Quiet reads and writes the preference rows of the catalogue. Failures are thrown as
// FoundationError.
class QuietPrefs
{
public:
    virtual ~QuietPrefs() = default;

    // The tweak's current value; none when the key is not set.
    virtual std::optional<bool> read(const QuietTweak &tweak) = 0;
    // Sets the tweak's key to the value; no value removes the key.
    virtual void write(std::optional<bool> value, const QuietTweak &tweak) = 0;
};

} // namespace kelvo
