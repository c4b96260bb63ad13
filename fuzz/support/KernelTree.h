#pragma once

// For targets of the /proc and /sys readers: the input written as a fake tree ("proc/…" and
// "sys/…" files) that the readers read instead of the system's.

#include "platform/KernelFiles.h"
#include "support/FakeTree.h"

#include <cstddef>
#include <cstdint>

namespace kelvo::fuzz {

// Writes the input's files afresh and points the readers at them; the tree's root.
inline QString writeKernelTree(const uint8_t *data, size_t size)
{
    static FakeTree tree;
    tree.write(data, size);
    KernelFiles::setRootsForTesting(tree.root() + QStringLiteral("/proc"),
                                    tree.root() + QStringLiteral("/sys"));
    return tree.root();
}

} // namespace kelvo::fuzz
