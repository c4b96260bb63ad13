#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// The machine's Wi-Fi, from the kernel: interfaces under <sys>/class/net and their signal in
// <proc>/net/wireless.
namespace WirelessInterface {

// The first interface by name that is wireless (a "wireless" folder or a "phy80211" link).
std::optional<QString> first();
// The signal level column of the interface's line in <proc>/net/wireless (dBm with most
// drivers); nothing when the interface has no line or the column is not a number.
std::optional<int> signalLevel(const QString &interface);

} // namespace WirelessInterface
} // namespace kelvo
