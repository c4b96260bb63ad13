#pragma once

#include "core/services/QuietPreset.h"
#include "core/services/QuietTweak.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kelvo::QuietAICatalog {

// Everything Quiet can change, in the one order every screen, profile and restore follows:
// twelve restrictions, then twenty-two preferences. Built on first use, never changed.
const QList<QuietTweak> &tweaks();

// The keys a preset selects; a fresh set on every call.
QSet<QString> presetIDs(QuietPreset preset);

} // namespace kelvo::QuietAICatalog
