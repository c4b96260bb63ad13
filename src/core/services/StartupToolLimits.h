#pragma once

namespace kelvo {

// Time limits of the system tools behind the startup list, in seconds. The defaults are the
// product's; tests shorten them.
struct StartupToolLimits
{
    double launchctlRead = 8;       // "print-disabled" and "print"
    double launchctlSwitch = 10;    // "enable" and "disable"
    double registrationReport = 90; // sfltool "dumpbtm"
};

} // namespace kelvo
