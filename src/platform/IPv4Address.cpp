#include "platform/IPv4Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace kelvo::IPv4Address {

std::optional<quint32> parse(const QString &text)
{
    // inet_pton reads a C string: nothing but digits and dots may reach it (a NUL would end
    // the text early).
    for (const QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.'))
            return std::nullopt;
    }
    const QByteArray latin = text.toLatin1();
    in_addr address{};
    if (::inet_pton(AF_INET, latin.constData(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

QString fromNetworkOrder(quint32 sAddr)
{
    in_addr address{};
    address.s_addr = sAddr;
    char buffer[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &address, buffer, sizeof buffer))
        return {};
    return QString::fromLatin1(buffer);
}

QString text(quint32 address)
{
    return fromNetworkOrder(htonl(address));
}

} // namespace kelvo::IPv4Address
