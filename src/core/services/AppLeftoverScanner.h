#pragma once

#include "core/models/SoftwareApp.h"

#include <QStringList>

namespace kelvo::AppLeftoverScanner {

// The app's own folders and files under the user's Library that exist now, in this order:
// Application Support, Caches, Preferences (".plist"), Logs, Saved Application State
// (".savedState"). Only lists, removes nothing. Nothing for an app without a plain bundle
// identifier: one with "/", a control character, or "." or ".." alone would name another
// folder than the app's own.
QStringList leftovers(const SoftwareApp &app);

} // namespace kelvo::AppLeftoverScanner
