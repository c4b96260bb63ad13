#pragma once

// The interactive app removal: the one engine command that does not go through CLIExecutor,
// because the engine asks for a keypress on its terminal before it removes anything.

#include <QString>

namespace kelvo::MoleCLI {

// True when the live run is about to remove exactly what the reviewed dry run listed: the two
// "Files to be removed:" blocks agree line for line (indentation, blank lines and line endings
// aside) and the live text ends at the engine's prompt for `count` apps. Both texts come
// without terminal escape sequences.
bool matchesPlan(const QString &preview, const QString &live, int count);

} // namespace kelvo::MoleCLI
