#pragma once

namespace kelvo {

// How hot the machine runs as a whole, the four levels the system reports to applications.
struct ThermalState
{
    enum Level { Unknown, Nominal, Fair, Serious, Critical };

    // From the kernel's thermal zones under <sys>/class/thermal: the worst zone decides. A
    // zone at or over a "critical" or "hot" trip point is critical, over a "passive" one
    // serious, over an "active" one (a fan step) fair, else nominal. Unknown when no zone has
    // a temperature and a trip point.
    static Level current();
};

} // namespace kelvo
