/*
 * Checks that values asked for by their macOS sysctl names are answered from Linux files, and that
 * the host's own figures are plausible. The first test works on a fake kernel tree whose files
 * change between calls, so the answers must follow the files. The second reads the running machine
 * and can therefore check little more than bounds and agreement between readers.
 */
#include "platform/KernelValues.h"
#include "platform/HostInfo.h"
#include "platform/SystemVersion.h"

#include "support/FakeKernelTree.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeKernelTree;

TEST(KernelValues, MacNamesFromTheKernelsFiles)
{
    FakeKernelTree tree;
    const QString brand = QStringLiteral("machdep.cpu.brand_string");
    const QString model = QStringLiteral("hw.model");
    EXPECT_FALSE(KernelValues::byName(brand)); // no files at all
    EXPECT_FALSE(KernelValues::byName(model));

    // The first "model name" is the one used, with the blanks around it trimmed; the second
    // processor's name is ignored.
    tree.proc(QStringLiteral("cpuinfo"), "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                         "model name\t: Intel(R) Xeon(R) CPU @ 2.20GHz  \n"
                                         "processor\t: 1\nmodel name\t: second\n");
    tree.sys(QStringLiteral("class/dmi/id/product_name"), "Standard PC (Q35 + ICH9, 2009)\n");
    // The value ends in a NUL that counts towards its size, 30 characters plus 1. The length is
    // given here because QByteArray would otherwise stop at the NUL.
    EXPECT_EQ(KernelValues::byName(brand), QByteArray("Intel(R) Xeon(R) CPU @ 2.20GHz\0", 31));
    EXPECT_EQ(KernelValues::byName(model), QByteArray("Standard PC (Q35 + ICH9, 2009)\0", 31));

    // A processor list without names (many ARM kernels) and an empty product name.
    tree.proc(QStringLiteral("cpuinfo"), "processor\t: 0\nBogoMIPS\t: 48.00\n");
    // An empty product name is still a value, a lone NUL, whereas a processor list without any
    // name gives no value.
    tree.sys(QStringLiteral("class/dmi/id/product_name"), "\n");
    EXPECT_FALSE(KernelValues::byName(brand));
    EXPECT_EQ(KernelValues::byName(model), QByteArray("\0", 1));

    EXPECT_FALSE(KernelValues::byName(QStringLiteral("sysctl.proc_translated")));
    EXPECT_FALSE(KernelValues::byName(QStringLiteral("kern.unknown")));
}

TEST(HostInfo, ThisMachinesFigures)
{
    const HostInfo host = HostInfo::system();
    const HostInfo::Version version = host.operatingSystemVersion();
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch),
              SystemVersion::current());
    EXPECT_GT(host.physicalMemory(), 0);
    EXPECT_FALSE(host.thermalState());
    const double first = host.systemUptime();
    EXPECT_GT(first, 0);
    // Equality is allowed because the two readings may fall within the same clock step.
    EXPECT_GE(host.systemUptime(), first);
    EXPECT_GE(host.activeProcessorCount(), 1);
#if defined(__x86_64__)
    EXPECT_STREQ(buildArchitecture(), "x86_64");
#elif defined(__aarch64__)
    EXPECT_STREQ(buildArchitecture(), "arm64");
#endif
}

} // namespace
} // namespace kelvo
