#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kelvo {

// The route the system sends traffic for the internet through, from the kernel's routing
// tables (<proc>/net/route and <proc>/net/ipv6_route).
struct DefaultRoute
{
    QString interface;
    // The router's IPv4 address as the kernel keeps it: in_addr.s_addr, network byte order in
    // memory. 0 when the route has no router (a point-to-point link).
    quint32 gateway = 0;

    // The up IPv4 route with destination and mask 0 and the lowest metric (the first on ties).
    static std::optional<DefaultRoute> ipv4();
    // The interface of the IPv6 default route (::/0) with the lowest metric, leaving out
    // rejected routes and the loopback interface.
    static std::optional<QString> ipv6Interface();
    // The IPv4 default route's interface, else the IPv6 one.
    static std::optional<QString> primaryInterface();
};

} // namespace kelvo
