#pragma once

#include "core/services/QuietPreset.h"
#include "core/services/QuietTweak.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace kelvo::QuietEngine {

// The preset whose restrictions are exactly the chosen ones (preference rows ignored); a
// match lets the signed profile of that preset stand in for a generated one.
std::optional<QuietPreset> matchingPreset(const QList<QuietTweak> &tweaks);

// The unsigned configuration profile that turns off the chosen catalogue restrictions, as an
// XML property list. Throws FoundationError (invalid file name) when none is chosen.
QByteArray profile(const QList<QuietTweak> &tweaks);

} // namespace kelvo::QuietEngine
