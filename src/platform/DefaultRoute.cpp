/*
 * Picks the default route by scanning the kernel's text tables anew on each call. One helper
 * splits a table into rows of fields, and the IPv4 and IPv6 scans then read different columns and
 * keep the usable row with the lowest metric. A table that cannot be read gives no rows, and so no
 * route.
 */
#include "platform/DefaultRoute.h"

#include "platform/KernelFiles.h"

#include <QList>

namespace kelvo {
namespace {

constexpr quint32 kRouteUp = 0x0001;
constexpr quint32 kRouteReject = 0x0200;

QList<QList<QByteArray>> rows(const QString &relative)
{
    QList<QList<QByteArray>> result;
    const QList<QByteArray> lines =
        KernelFiles::read(KernelFiles::proc(relative)).value_or(QByteArray()).split('\n');
    for (const QByteArray &line : lines) {
        // Collapses the tabs and padding between columns, so that a split at single spaces yields
        // no empty fields.
        const QByteArray simple = line.simplified();
        if (!simple.isEmpty()) {
            result.append(simple.split(' '));
        }
    }
    return result;
}

std::optional<quint32> hex32(const QByteArray &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

} // namespace

std::optional<DefaultRoute> DefaultRoute::ipv4()
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT; hex but Metric.
    std::optional<DefaultRoute> best;
    quint64 bestMetric = 0;
    for (const QList<QByteArray> &row : rows(QStringLiteral("net/route"))) {
        if (row.size() < 8) {
            continue;
        }
        const auto destination = hex32(row[1]);
        const auto gateway = hex32(row[2]);
        const auto flags = hex32(row[3]);
        const auto mask = hex32(row[7]);
        bool metricOk = false;
        const quint64 metric = row[6].toULongLong(&metricOk);
        // The heading row drops out here, since its words are not hex numbers. The mask is needed
        // besides the destination: a /1 route can also have destination 0 but covers only half the
        // addresses.
        if (!destination || !gateway || !flags || !mask || !metricOk || *destination != 0 ||
            *mask != 0 || !(*flags & kRouteUp)) {
            continue;
        }
        // The metric held so far means nothing until a route is found. Metrics 600, 100, 100
        // select the second row.
        if (!best || metric < bestMetric) {
            best = DefaultRoute{QString::fromUtf8(row[0]), *gateway};
            bestMetric = metric;
        }
    }
    return best;
}

std::optional<QString> DefaultRoute::ipv6Interface()
{
    // Destination, its prefix length, source, its prefix length, next hop, metric, reference
    // count, use, flags, interface: all hex but the interface.
    static const QByteArray kAnyAddress(32, '0');
    std::optional<QString> best;
    quint32 bestMetric = 0;
    for (const QList<QByteArray> &row : rows(QStringLiteral("net/ipv6_route"))) {
        // An empty optional is unequal to 0, so a prefix length that does not parse is skipped as
        // well.
        if (row.size() < 10 || row[0] != kAnyAddress || hex32(row[1]) != 0u) {
            continue;
        }
        // Unlike in the IPv4 table the metric is hex: 00000400 is 1024.
        const auto metric = hex32(row[5]);
        const auto flags = hex32(row[8]);
        if (!metric || !flags || (*flags & kRouteReject) || row[9] == "lo") {
            continue;
        }
        if (!best || *metric < bestMetric) {
            best = QString::fromUtf8(row[9]);
            bestMetric = *metric;
        }
    }
    return best;
}

std::optional<QString> DefaultRoute::primaryInterface()
{
    if (const auto route = ipv4()) {
        return route->interface;
    }
    return ipv6Interface();
}

} // namespace kelvo
