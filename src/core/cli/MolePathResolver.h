#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// Finds the engine's executable, `mo`, anew on every call: installing, moving or removing it
// takes effect at once. Never fails; every problem ends in "not found".
namespace MolePathResolver {

// The fixed places, in order; built once from the home folder and kept for the app's life.
const QStringList &candidates();

// The first of candidates() that is executable, else what "/usr/bin/which mo" names (up to
// 120 s). Blocks its caller: screens use resolveAsync().
std::optional<QString> resolve();
// The same over another list of places.
std::optional<QString> resolve(const QStringList &candidates);

// resolve() on the userInitiated pool, so the GUI thread never waits on the fallback.
QFuture<std::optional<QString>> resolveAsync();

} // namespace MolePathResolver
} // namespace kelvo
