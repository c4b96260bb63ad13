#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// IPv4 addresses as text and as numbers, by the C library's strict rules.
namespace kelvo::IPv4Address {

// Exactly four decimal parts of 0 to 255 without leading zeros ("192.168.1.1"): the address in
// host byte order. Short forms ("172.16"), hexadecimal, blanks and anything else give nothing.
std::optional<quint32> parse(const QString &text);
// The dotted text of an address in host byte order.
QString text(quint32 address);
// The dotted text of an address as the kernel's tables keep it (in_addr.s_addr, network byte
// order in memory).
QString fromNetworkOrder(quint32 sAddr);

} // namespace kelvo::IPv4Address
