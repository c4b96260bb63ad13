/*
 * Picks a wireless interface from sysfs and reads its signal level from the kernel's text table;
 * either step yields nothing when the data is missing.
 */
#include "platform/WirelessInterface.h"

#include "platform/KernelFiles.h"

#include <QFileInfo>
#include <QList>

namespace kelvo::WirelessInterface {

std::optional<QString> first()
{
    const QString net = KernelFiles::sys(QStringLiteral("class/net"));
    for (const QString &name : KernelFiles::folders(net)) {
        const QString device = net + QLatin1Char('/') + name;
        const QFileInfo phy(device + QStringLiteral("/phy80211"));
        // exists() follows links, so isSymLink() also accepts a "phy80211" link whose target does
        // not resolve.
        if (QFileInfo(device + QStringLiteral("/wireless")).isDir() || phy.exists() ||
            phy.isSymLink()) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<int> signalLevel(const QString &interface)
{
    // " wlan0: 0000   70.  -40.  -256  …": status, link quality, level, noise, …
    const QList<QByteArray> lines =
        KernelFiles::read(KernelFiles::proc(QStringLiteral("net/wireless")))
            .value_or(QByteArray())
            .split('\n');
    const QByteArray wanted = interface.toUtf8();
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        // The whole trimmed name must match, so "wlan0" does not pick the line of "wlan01".
        if (colon < 0 || line.left(colon).trimmed() != wanted) {
            continue;
        }
        // The sample line gives "0000", "70.", "-40.", "-256." and so on; index 2 is "-40.", which
        // ends up as -40.
        const QList<QByteArray> columns = line.mid(colon + 1).simplified().split(' ');
        if (columns.size() < 3) {
            return std::nullopt;
        }
        QByteArray level = columns[2];
        if (level.endsWith('.')) {
            level.chop(1); // the kernel marks an updated value with a trailing point
        }
        bool ok = false;
        const int value = level.toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace kelvo::WirelessInterface
