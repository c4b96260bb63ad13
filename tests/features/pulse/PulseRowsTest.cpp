/*
 * Checks the pure functions behind the process table, with no window and no sampler. One small set
 * of rows goes through PulseView::rows(), and the pids that come back show which rows the filter
 * kept and in what order. The remaining tests cover the column titles, the sort chosen by a tap,
 * and the texts and bar width PulseRow::cells() makes from one process.
 */
#include "features/pulse/PulseRow.h"
#include "features/pulse/PulseView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

// The optional arguments keep a missing reading apart from a real zero, which the sort and the
// cells both have to handle.
ProcessBlock proc(qint64 pid, std::optional<QString> name, std::optional<double> cpu,
                  std::optional<qint64> memory)
{
    ProcessBlock p;
    p.pid = pid;
    p.name = std::move(name);
    p.cpu = cpu;
    p.memory_bytes = memory;
    return p;
}

QList<qint64> pids(const QList<ProcessBlock> &rows)
{
    QList<qint64> out;
    for (const ProcessBlock &p : rows) {
        out << p.pid;
    }
    return out;
}

// The rows overlap on purpose: 143 and 4321 both contain the digits 43, 4321 and 12 tie at 20 %
// CPU, 77 has neither name nor CPU, and 4321 has no memory reading.
const QList<ProcessBlock> kSource = {
    proc(143, QStringLiteral("Safari"), 5, 300),
    proc(4321, QStringLiteral("kernel_task"), 20, std::nullopt),
    proc(77, std::nullopt, std::nullopt, 100),
    proc(12, QStringLiteral("zsh"), 20, 50),
    proc(500, QStringLiteral("Google Chrome Helper"), 1, 900),
};

TEST(PulseRows, FilterKeepsNamesContainingTheTextOrPidsContainingItsDigits)
{
    const struct
    {
        const char *search;
        QList<qint64> kept;
    } cases[] = {
        {"", {143, 4321, 77, 12, 500}},
        {"saf", {143}},
        {"SAF", {143}},
        {"43", {143, 4321}},
        {"77", {77}}, // a nameless process stays through its pid
        {" ", {500}}, // one blank is a filter, not an empty one
        {"nothing", {}},
    };
    for (const auto &c : cases) {
        // Descending CPU returns the rows in source order, so the kept pids can be listed as they
        // stand in kSource.
        EXPECT_EQ(pids(PulseView::rows(kSource, QString::fromUtf8(c.search), "% CPU", true)),
                  c.kept)
            << c.search;
    }
}

TEST(PulseRows, SortsStablyByTheColumnWithTheOperandsSwappedWhenDescending)
{
    const struct
    {
        const char *order;
        bool descending;
        QList<qint64> rows;
    } cases[] = {
        {"% CPU", true, {143, 4321, 77, 12, 500}},  // the sampler's own order
        {"% CPU", false, {77, 500, 143, 4321, 12}}, // missing CPU as 0; equal CPU keeps order
        {"NAME", false, {77, 500, 4321, 143, 12}},  // missing names first, case ignored
        {"NAME", true, {12, 143, 4321, 500, 77}},
        {"MEM", true, {500, 143, 77, 12, 4321}}, // missing memory last
        {"MEM", false, {4321, 12, 77, 143, 500}},
        {"PID", false, {12, 77, 143, 500, 4321}},
        {"PID", true, {4321, 500, 143, 77, 12}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pids(PulseView::rows(kSource, {}, QString::fromUtf8(c.order), c.descending)),
                  c.rows)
            << c.order << c.descending;
    }
    // Equal keys keep their source order in both directions.
    const QList<ProcessBlock> ties = {proc(1, {}, {}, 7), proc(2, {}, {}, 7), proc(3, {}, {}, 9)};
    // Merely reversing the ascending result would give 3, 2, 1; swapping the operands of a stable
    // sort leaves 1 ahead of 2.
    EXPECT_EQ(pids(PulseView::rows(ties, {}, "MEM", true)), (QList<qint64>{3, 1, 2}));
    EXPECT_EQ(pids(PulseView::rows(ties, {}, "MEM", false)), (QList<qint64>{1, 2, 3}));
}

TEST(PulseRows, ColumnTitlesAndTaps)
{
    EXPECT_EQ(PulseView::columnTitle("% CPU", "% CPU", true), "% CPU ↓");
    EXPECT_EQ(PulseView::columnTitle("% CPU", "% CPU", false), "% CPU ↑");
    EXPECT_EQ(PulseView::columnTitle("MEM", "% CPU", true), "MEM");

    const struct
    {
        const char *tap, *order;
        bool descending;
        const char *nextOrder;
        bool nextDescending;
    } taps[] = {
        {"% CPU", "% CPU", true, "% CPU", false}, {"% CPU", "% CPU", false, "% CPU", true},
        {"NAME", "% CPU", true, "NAME", false},   {"MEM", "NAME", false, "MEM", true},
        {"PID", "MEM", true, "PID", false},       {"% CPU", "PID", false, "% CPU", true},
        {"NAME", "NAME", false, "NAME", true},
    };
    // A tap on the current column flips its direction. Moving to another column lands on
    // descending for % CPU and MEM, and on ascending for NAME and PID.
    for (const auto &t : taps) {
        const auto [order, descending] = PulseView::nextSort(t.tap, t.order, t.descending);
        EXPECT_EQ(order, QString::fromUtf8(t.nextOrder)) << t.tap << t.order;
        EXPECT_EQ(descending, t.nextDescending) << t.tap << t.order;
    }
}

TEST(PulseRows, RowCells)
{
    ProcessBlock p = proc(4711, std::nullopt, 250, 123456789);
    PulseRow::Cells c = PulseRow::cells(p);
    EXPECT_EQ(c.name, "Process");
    // Memory is shown in decimal units: 123456789 / 1,000,000 is 123.46, rounded to 123.5 MB.
    EXPECT_EQ(c.memory, "123.5 MB");
    EXPECT_EQ(c.usage, "using 123.5 MB");
    // The bar is full at 27 for 100 % and stops there, while the CPU text still reads 250.0. Below
    // that it is proportional: 50 % gives 27 × 0.5 = 13.5, and a negative value gives 0.
    EXPECT_EQ(c.bar, 27);
    EXPECT_EQ(c.cpu, "250.0");
    EXPECT_EQ(c.power, "—");
    EXPECT_EQ(c.pid, "4711");

    const struct
    {
        std::optional<double> cpu;
        qreal bar;
        const char *text;
    } bars[] = {{-1, 0, "-1.0"},
                {std::nullopt, 0, "—"},
                {50, 13.5, "50.0"},
                {12.345, 27 * 0.12345, "12.3"},
                {std::nan(""), 0, "nan"}};
    for (const auto &b : bars) {
        p.cpu = b.cpu;
        c = PulseRow::cells(p);
        EXPECT_DOUBLE_EQ(c.bar, b.bar) << b.text;
        // The text is compared just for real numbers; for the missing and NaN cases it merely
        // labels a bar failure.
        if (b.cpu && !std::isnan(*b.cpu)) {
            EXPECT_EQ(c.cpu, QString::fromUtf8(b.text));
        }
    }
    p.memory_bytes.reset();
    EXPECT_EQ(PulseRow::cells(p).memory, "—");
    EXPECT_EQ(PulseRow::cells(p).usage, "using —");
}

} // namespace
} // namespace kelvo
