#pragma once

#include <QString>

namespace kelvo {

// The Wi-Fi interface and its received signal strength.
struct WiFiSignal
{
    QString interface;
    int rssi = 0; // dBm, -120 to -1

    bool operator==(const WiFiSignal &) const = default;
};

} // namespace kelvo
