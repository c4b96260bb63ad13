/*
 * Checks how process lists, the Wi-Fi signal and the default network interface are read from plain
 * text. The parse tests hand lines straight to the parser, so no tool runs. The FakePs tests put a
 * shell script in place of /bin/ps and follow the path from starting the tool, through its exit
 * status and time limit, to the sorted list. One test runs without an override and looks for its
 * own process. The Wi-Fi and route tests write small kernel files into a fake tree and read them
 * back.
 */
#include "core/services/ProcessReadings.h"

#include "platform/SystemTools.h"
#include "support/AsyncWait.h"
#include "support/FakeKernelTree.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct ParsedLine
{
    qint64 pid;
    double cpu;
    qint64 bytes;
    QString command;
    QString name;
};

struct LineCase
{
    const char *why;
    QString line;
    std::optional<ParsedLine> parsed;
};

TEST(ProcessReadingsParse, EachLineByTheFieldRules)
{
    // The fields are pid, CPU share, size in units of 1024 bytes, and the command, which takes the
    // rest of the line with its inner blanks but not its trailing ones. The name is the last path
    // part, so kworker/0:1 gives 0:1 and /usr/bin/ gives bin. The largest size kept is 2^53 - 1:
    // times 1024 that is 2^63 - 1024, which still fits in 64 signed bits, while 2^53 times 1024
    // would be 2^63 and overflow.
    const LineCase cases[] = {
        {"worked example",
         QStringLiteral("  123  2.5  1024  /Applications/My App.app/Contents/MacOS/My App"),
         ParsedLine{123, 2.5, 1048576,
                    QStringLiteral("/Applications/My App.app/Contents/MacOS/My App"),
                    QStringLiteral("My App")}},
        {"tabs and a signed pid", QStringLiteral("+42\t0.0\t0\tkworker/0:1"),
         ParsedLine{42, 0, 0, QStringLiteral("kworker/0:1"), QStringLiteral("0:1")}},
        {"short name", QStringLiteral("7 150.5 20 Web Content"),
         ParsedLine{7, 150.5, 20480, QStringLiteral("Web Content"), QStringLiteral("Web Content")}},
        {"trailing slash and blanks", QStringLiteral("8 1 1 /usr/bin/ \t "),
         ParsedLine{8, 1, 1024, QStringLiteral("/usr/bin/"), QStringLiteral("bin")}},
        {"root alone", QStringLiteral("9 1 1 /"),
         ParsedLine{9, 1, 1024, QStringLiteral("/"), QStringLiteral("/")}},
        {"largest size", QStringLiteral("10 0 9007199254740991 big"),
         ParsedLine{10, 0, Q_INT64_C(9007199254740991) * 1024, QStringLiteral("big"),
                    QStringLiteral("big")}},
        {"size 2^53", QStringLiteral("10 0 9007199254740992 big"), std::nullopt},
        {"pid 0", QStringLiteral("0 0.0 0 kernel_task"), std::nullopt},
        {"negative pid", QStringLiteral("-5 0.0 0 x"), std::nullopt},
        {"pid beyond 64 bits", QStringLiteral("99999999999999999999 0.0 0 x"), std::nullopt},
        {"pid not decimal", QStringLiteral("0x10 0.0 0 x"), std::nullopt},
        {"cpu not a number", QStringLiteral("5 abc 0 x"), std::nullopt},
        {"cpu nan", QStringLiteral("5 nan 0 x"), std::nullopt},
        {"cpu inf", QStringLiteral("5 inf 0 x"), std::nullopt},
        {"cpu -inf", QStringLiteral("5 -inf 0 x"), std::nullopt},
        {"negative size", QStringLiteral("5 1.0 -1 x"), std::nullopt},
        {"three fields", QStringLiteral("5 1.0 10"), std::nullopt},
        {"three fields and blanks", QStringLiteral("5 1.0 10   \t "), std::nullopt},
        {"three fields and one blank", QStringLiteral("5 1.0 10 "), std::nullopt},
    };
    for (const LineCase &c : cases) {
        const QList<ProcessBlock> parsed = ProcessReadings::parse(c.line);
        if (!c.parsed) {
            EXPECT_TRUE(parsed.isEmpty()) << c.why;
            continue;
        }
        ASSERT_EQ(parsed.size(), 1) << c.why;
        const ProcessBlock &p = parsed.first();
        EXPECT_EQ(p.pid, c.parsed->pid) << c.why;
        EXPECT_EQ(p.cpu, c.parsed->cpu) << c.why;
        EXPECT_EQ(p.memory_bytes, c.parsed->bytes) << c.why;
        EXPECT_EQ(p.command, c.parsed->command) << c.why;
        EXPECT_EQ(p.name, c.parsed->name) << c.why;
        // The four fields give nothing for ppid and memory, so both must stay empty rather than
        // become 0.
        EXPECT_FALSE(p.ppid) << c.why;
        EXPECT_FALSE(p.memory) << c.why;
    }
}

// Every figure is the one Qt's own conversion gives for the field, plain digits or not.
TEST(ProcessReadingsParse, FiguresEqualQtsConversion)
{
    // Covers a missing digit on one side of the point, exponents, a sign, and numbers with more
    // digits than a double holds exactly. 12,5 does not convert, so its line must be dropped.
    QStringList cpuTexts = {"0",
                            "0.0",
                            "00.50",
                            "1.",
                            ".5",
                            "1e3",
                            "+1.5",
                            "1.5e-3",
                            "12,5",
                            "0.1",
                            "0.3",
                            "2.675",
                            "1.0000000000000002",
                            "123456789012345",
                            "1234567890123456",
                            "9007199254740993",
                            "0.000000000000001",
                            "99999999999999.9"};
    // Each text serves as both pid and size, so it must pass both rules at once. 007 gives pid 7
    // and 7168 bytes; 9223372036854775807 converts but is too large as a size; 9223372036854775808
    // does not fit in 64 signed bits at all.
    QStringList integerTexts = {"1",
                                "007",
                                "+3",
                                "123456789012345678",
                                "1234567890123456789",
                                "9223372036854775807",
                                "9223372036854775808",
                                "1.0",
                                "1e3",
                                "\u0661"};
    // A fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
    quint32 seed = 99;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // One to nine digits before the point and none to nine after it. The first seed in the
        // loop, 1178692198, gives 8 and 6: its remainder by 9 is 7, and shifted right by 8 bits it
        // ends in 6.
        const int wholeDigits = 1 + int(seed % 9);
        const int fractionDigits = int((seed >> 8) % 10);
        QString text;
        for (int d = 0; d < wholeDigits + fractionDigits; ++d) {
            seed = seed * 1664525u + 1013904223u;
            if (d == wholeDigits) {
                text += QLatin1Char('.');
            }
            text += QLatin1Char(char('0' + (seed >> 16) % 10));
        }
        cpuTexts.append(text);
    }
    for (const QString &cpu : cpuTexts) {
        bool ok = false;
        const double expected = cpu.toDouble(&ok);
        const QList<ProcessBlock> parsed = ProcessReadings::parse("5 " + cpu + " 1 x");
        ASSERT_EQ(parsed.size(), ok && std::isfinite(expected) ? 1 : 0) << qPrintable(cpu);
        if (ok) {
            // Compares the bytes rather than the values, so that 0 and -0, which == treats as
            // equal, would count as different.
            EXPECT_EQ(std::memcmp(&*parsed.first().cpu, &expected, sizeof expected), 0)
                << qPrintable(cpu);
        }
    }
    for (const QString &integer : integerTexts) {
        bool ok = false;
        const qint64 expected = integer.toLongLong(&ok);
        const QList<ProcessBlock> parsed =
            ProcessReadings::parse(integer + " 1.0 " + integer + " x");
        // The size sets the upper limit and the pid the lower one: a size of 0 is fine on its own,
        // as the line cases show, but a pid of 0 is not.
        const bool kept = ok && expected > 0 && expected < (qint64(1) << 53);
        ASSERT_EQ(parsed.size(), kept ? 1 : 0) << qPrintable(integer);
        if (kept) {
            EXPECT_EQ(parsed.first().pid, expected) << qPrintable(integer);
            EXPECT_EQ(parsed.first().memory_bytes, expected * 1024) << qPrintable(integer);
        }
    }
}

TEST(ProcessReadingsParse, SortsByCpuKeepingTheToolsOrderOnTies)
{
    // Pids 1 and 3 tie at 5.0 and must stay in the order they came, which needs a stable sort. Pid
    // 2 is dropped for its nan and the blank lines are passed over, so the result is 4, 1, 3, 5.
    const QList<ProcessBlock> parsed = ProcessReadings::parse(
        QStringLiteral("\n  1 5.0 10 first\n\n  2 nan 10 dropped\n  3 5.0 10 second\n"
                       "  4 7.0 10 third\n  5 0.5 10 last\n"));
    QList<qint64> pids;
    for (const ProcessBlock &p : parsed) {
        pids.append(p.pid);
    }
    EXPECT_EQ(pids, (QList<qint64>{4, 1, 3, 5}));
    EXPECT_TRUE(ProcessReadings::parse(QString()).isEmpty());
}

// The override table outlives a single test, so the destructor clears it; otherwise a later test
// would run the script instead of the real tool.
struct FakePs : ::testing::Test
{
    QString dir = test::makeTempDir(QStringLiteral("ps"));

    void install(const QString &body)
    {
        SystemTools::table().setOverride(QStringLiteral("/bin/ps"),
                                         test::writeScript(dir + QStringLiteral("/ps"), body));
    }
    ~FakePs() override { SystemTools::table().clearOverrides(); }

    QList<ProcessBlock> read()
    {
        QFuture<QList<ProcessBlock>> future = ProcessReadings::read();
        EXPECT_TRUE(test::waitForFuture(future, 20000));
        return future.result();
    }
};

TEST_F(FakePs, ReadsTheToolsStandardOutputWithTheFixedArguments)
{
    // The shell's printf repeats its format for each argument, so the args file gets one argument
    // per line and then the locale. arg() fills in %1 with the folder and leaves %s for the shell.
    install(QStringLiteral("printf '%s\\n' \"$@\" \"LC_ALL=$LC_ALL\" > '%1/args'\n"
                           "echo ' 11 1.5 100 /usr/bin/zsh'\n"
                           "echo ' 12 3.0 200 kelvo'\n"
                           "echo 'warning' >&2\n")
                .arg(dir));
    const QList<ProcessBlock> processes = read();
    ASSERT_EQ(processes.size(), 2);
    EXPECT_EQ(processes[0].name, QStringLiteral("kelvo"));
    EXPECT_EQ(processes[1].name, QStringLiteral("zsh"));
    // The = after each column name gives it an empty heading, so ps prints no header line to skip.
    // LC_ALL=C keeps the decimal mark a point, which the parser needs.
    EXPECT_EQ(test::readFile(dir + QStringLiteral("/args")),
              QByteArray("-axo\npid=,pcpu=,rss=,comm=\nLC_ALL=C\n"));
}

TEST_F(FakePs, AFailedRunGivesAnEmptyList)
{
    // The printed line is well formed, so the empty list must come from the exit status and not
    // from the parser.
    install(QStringLiteral("echo ' 11 1.5 100 zsh'\nexit 1\n"));
    EXPECT_TRUE(read().isEmpty());

    SystemTools::table().setOverride(QStringLiteral("/bin/ps"), dir + QStringLiteral("/missing"));
    EXPECT_TRUE(read().isEmpty());
}

TEST_F(FakePs, AListingPastSixSecondsGivesAnEmptyList)
{
    // exec turns the shell itself into the sleep, so ending the tool's process leaves no child
    // behind that holds its output open. The line already printed must not be returned either.
    install(QStringLiteral("echo ' 11 1.5 100 zsh'\nexec sleep 30\n"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(read().isEmpty());
    EXPECT_LT(clock.elapsed(), 15000); // stopped at its limit, not at the sleep's end
}

TEST(ProcessReadingsReal, ListsThisProcess)
{
    QFuture<QList<ProcessBlock>> future = ProcessReadings::read();
    ASSERT_TRUE(test::waitForFuture(future, 20000));
    const QList<ProcessBlock> processes = future.result();
    const auto self = std::find_if(processes.begin(), processes.end(), [](const ProcessBlock &p) {
        return p.pid == QCoreApplication::applicationPid();
    });
    ASSERT_NE(self, processes.end());
    EXPECT_GT(self->memory_bytes.value_or(0), 0);
}

TEST(ProcessReadingsWiFi, TheWirelessInterfaceWithASignalInRange)
{
    struct Case
    {
        QByteArray level;
        std::optional<int> rssi;
    };
    // Accepted levels run from -120 to -1, both ends included, with or without the trailing point.
    // A level outside gives no signal at all rather than a clamped one.
    const Case cases[] = {{"-120.", -120},      {"-1.", -1},  {"-121.", std::nullopt},
                          {"0.", std::nullopt}, {"-55", -55}, {"", std::nullopt}};
    test::FakeKernelTree tree;
    tree.sysFolder(QStringLiteral("class/net/wlan0/wireless"));
    for (const Case &c : cases) {
        tree.proc(QStringLiteral("net/wireless"),
                  c.level.isEmpty() ? QByteArray()
                                    : " wlan0: 0000   70.  " + c.level + "  -256  0 0 0 0 0  0\n");
        QFuture<std::optional<WiFiSignal>> future = ProcessReadings::wifi();
        ASSERT_TRUE(test::waitForFuture(future));
        const std::optional<WiFiSignal> signal = future.result();
        if (!c.rssi) {
            EXPECT_FALSE(signal) << c.level.constData();
            continue;
        }
        ASSERT_TRUE(signal) << c.level.constData();
        EXPECT_EQ(*signal, (WiFiSignal{QStringLiteral("wlan0"), *c.rssi}));
    }
}

TEST(ProcessReadingsRoute, ThePrimaryInterfaceOfTheDefaultRoute)
{
    test::FakeKernelTree tree;
    // With no route file in the tree the answer is empty, not an error.
    EXPECT_FALSE(ProcessReadings::route());
    // A destination and mask of all zeros match any address, which makes this the default route.
    tree.proc(QStringLiteral("net/route"),
              "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
              "en0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\n");
    EXPECT_EQ(ProcessReadings::route(), QStringLiteral("en0"));
}

} // namespace
} // namespace kelvo
