/*
 * Fills a HostInfo with readers that ask the system at each call, and names the processor
 * architecture of the build. Where the system gives no answer, a reader falls back to a fixed
 * value.
 */
#include "platform/HostInfo.h"

#include "platform/SystemVersion.h"

#include <QByteArray>
#include <QStringList>
#include <QSysInfo>

#include <ctime>
#include <unistd.h>

namespace kelvo {

HostInfo HostInfo::system()
{
    HostInfo host;
    host.operatingSystemVersion = [] {
        const QStringList numbers = SystemVersion::current().split(QLatin1Char('.'));
        // A part that is missing or not a plain number becomes 0, so "6.8" gives 6, 8, 0.
        return Version{numbers.value(0).toInt(), numbers.value(1).toInt(),
                       numbers.value(2).toInt()};
    };
    host.physicalMemory = []() -> qint64 {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        // sysconf reports failure as -1, hence the sign tests; both factors are widened first so
        // that the product is computed in 64 bits.
        return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
    };
    host.thermalState = [] { return std::optional<ThermalState>(); };
    host.systemUptime = [] {
        timespec now{};
        if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
            return 0.0;
        }
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    host.activeProcessorCount = [] {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? int(online) : 1;
    };
    return host;
}

const char *buildArchitecture()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    // Static, so the returned pointer stays valid after the call.
    static const QByteArray name = QSysInfo::buildCpuArchitecture().toUtf8();
    return name.constData();
#endif
}

} // namespace kelvo
