#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace kelvo {

// The public address of this machine as an IP-echo service sees it: one GET of the service's
// root, answered with the address as plain text. Nothing is cached.
namespace NetworkLiveExtras {

inline constexpr const char *kAddressKey = "kelvo.network.ipEchoAddress";
inline constexpr const char *kDefaultAddress = "https://api.ipify.org";
// A longer answer is not an address.
inline constexpr int kMaxBody = 256;

// GUI thread; the future ends on the GUI thread and never fails. Nothing unless the service
// answered 2xx with at most 256 bytes of UTF-8 that, blanks around it aside, is an IPv4 or IPv6
// address; what passes is returned exactly as received.
QFuture<std::optional<QString>> publicIP();

// The rule above for one answer.
std::optional<QString> addressFrom(int status, const QByteArray &body);

} // namespace NetworkLiveExtras
} // namespace kelvo
