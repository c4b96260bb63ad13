/*
 * Checks which files the scanner's plist function turns into a dictionary and which it answers
 * with nothing. A single test writes files of several kinds and sizes into a temporary folder,
 * then reads each through a table of expected outcomes.
 */
#include "core/services/BackgroundItemsScanner.h"

#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace BackgroundItemsScanner = kelvo::BackgroundItemsScanner;
namespace PropertyList = kelvo::PropertyList;
using namespace kelvo::test;

namespace {

QByteArray paddedPlist(qsizetype size)
{
    // An XML dictionary whose string value pads the file to exactly `size` bytes.
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Label</key><string>";
    const QByteArray tail = "</string></dict></plist>\n";
    // A size smaller than head and tail together gives no padding, and the result is then longer
    // than asked.
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

TEST(BackgroundItemsScannerPlist, ReadsDictionariesUpToTheBound)
{
    const QString dir = makeTempDir(QStringLiteral("plist"));
    const QVariantMap dict{{QStringLiteral("Label"), QStringLiteral("com.example.agent")}};
    writeFile(dir + QStringLiteral("/xml.plist"), *PropertyList::toXml(dict));
    writeFile(dir + QStringLiteral("/binary.plist"), *PropertyList::toBinary(dict));
    writeFile(dir + QStringLiteral("/array.plist"), *PropertyList::toXml(QVariantList{1, 2}));
    writeFile(dir + QStringLiteral("/broken.plist"), "<plist><dict>");
    // Both files come from the same builder, so only the length differs: 1048575 bytes are read
    // and 1048576 are refused, which makes the bound exclusive.
    writeFile(dir + QStringLiteral("/just-under.plist"), paddedPlist(1048575));
    writeFile(dir + QStringLiteral("/at-bound.plist"), paddedPlist(1048576));
    QFile::link(dir + QStringLiteral("/xml.plist"), dir + QStringLiteral("/link.plist"));
    // Opening a pipe for reading normally blocks until a writer appears, so the pipe has to be
    // refused without such an open or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.plist")).constData(), 0600),
              0);

    const struct
    {
        const char *name;
        bool read;
    } cases[] = {{"xml.plist", true},        {"binary.plist", true},    {"link.plist", true},
                 {"just-under.plist", true}, {"at-bound.plist", false}, {"array.plist", false},
                 {"broken.plist", false},    {"pipe.plist", false},     {"missing.plist", false}};
    for (const auto &c : cases) {
        const auto read =
            BackgroundItemsScanner::plist(dir + QLatin1Char('/') + QLatin1String(c.name));
        EXPECT_EQ(read.has_value(), c.read) << c.name;
        if (read) {
            EXPECT_TRUE(read->contains(QStringLiteral("Label"))) << c.name;
        }
    }
}

} // namespace
