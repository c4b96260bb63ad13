/*
 * Table-driven checks of two helpers: one turns optional readings into display text, the other
 * turns a list of menu samples into graph points. The small builder functions make samples and
 * snapshots with just the fields a case needs, and the graph test feeds both into
 * HistoryGraphInput::points. A gap in the graph is an empty optional in the returned list, so the
 * remaining points keep their places.
 */
#include "core/models/ReadingFormat.h"
#include "core/models/HistoryGraphInput.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(ReadingFormat, PercentDegreesAndSpeed)
{
    struct Case
    {
        // A plain function pointer lets percent, degrees and speed share one table, as long as all
        // three keep this signature.
        QString (*format)(std::optional<double>);
        std::optional<double> value;
        const char *text;
    };
    // The speed unit is chosen before rounding: 999 stays in bytes, 1000 starts KB with one
    // decimal and 1'000'000 starts MB with two. So 999'999 reads "1000.0 KB/s" and not "1.00
    // MB/s".
    const Case cases[] = {
        {ReadingFormat::percent, std::nullopt, "—"},
        {ReadingFormat::percent, 49.6, "50%"},
        {ReadingFormat::percent, 99.5, "100%"},
        {ReadingFormat::percent, 0.4, "0%"},
        {ReadingFormat::percent, 150, "150%"},
        {ReadingFormat::degrees, std::nullopt, "—"},
        {ReadingFormat::degrees, 52.4, "52°C"},
        {ReadingFormat::speed, std::nullopt, "—"},
        {ReadingFormat::speed, 0, "0 B/s"},
        {ReadingFormat::speed, 999, "999 B/s"},
        {ReadingFormat::speed, 1000, "1.0 KB/s"},
        {ReadingFormat::speed, 999'999, "1000.0 KB/s"},
        {ReadingFormat::speed, 1'000'000, "1.00 MB/s"},
        {ReadingFormat::speed, 1.5 * ReadingFormat::kBytesPerEngineMegabyte, "1.57 MB/s"},
        {ReadingFormat::speed, 0.5 * ReadingFormat::kBytesPerEngineMegabyte, "524.3 KB/s"},
        {ReadingFormat::speed, -2048, "-2048 B/s"}, // shown as delivered
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.format(c.value), QString::fromUtf8(c.text))
            << (c.value ? std::to_string(*c.value) : "none");
    }
}

MenuSample sample(std::optional<double> temperature, std::optional<QString> sensor, double cpu = 10)
{
    MenuSample s;
    s.values[MenuSample::CPU] = cpu;
    s.values[MenuSample::Temperature] = temperature;
    s.sensor = std::move(sensor);
    return s;
}

StatusSnapshot withTemperatures(std::optional<double> gpu, std::optional<double> cpu)
{
    StatusSnapshot s;
    // The block is optional itself and must exist before its fields can be set through the arrow.
    s.thermal = ThermalBlock{};
    s.thermal->gpu_temp = gpu;
    s.thermal->cpu_temp = cpu;
    return s;
}

TEST(HistoryGraphInput, TakesTheLastFortyAndGapsOtherSensors)
{
    const QString gpu = QStringLiteral("GPU"), cpu = QStringLiteral("CPU");
    const QList<MenuSample> samples = {sample(60, gpu), sample(61, gpu), sample(50, cpu),
                                       sample(std::nullopt, std::nullopt)};
    struct Case
    {
        const char *name;
        std::optional<StatusSnapshot> snapshot;
        QList<std::optional<double>> points;
    };
    // The snapshot's current sensor decides which samples keep their value. With the GPU at 62,
    // the samples 60, 61, 50 and none become 60, 61, gap, gap; with a CPU reading alone they
    // become gap, gap, 50, gap.
    const Case cases[] = {
        {"CPU now",
         withTemperatures(std::nullopt, 52),
         {std::nullopt, std::nullopt, 50, std::nullopt}},
        {"GPU now", withTemperatures(62, 52), {60, 61, std::nullopt, std::nullopt}},
        {"implausible GPU counts as none",
         withTemperatures(150, 52),
         {std::nullopt, std::nullopt, 50, std::nullopt}},
        {"no snapshot: only sensorless samples",
         std::nullopt,
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HistoryGraphInput::points(samples, c.snapshot, MenuSample::Temperature), c.points)
            << c.name;
    }
    // Without a current sensor, a sample that names no sensor counts as matching, so its 40 is
    // kept.
    const auto none =
        HistoryGraphInput::points({sample(std::nullopt, std::nullopt), sample(40, std::nullopt)},
                                  std::nullopt, MenuSample::Temperature);
    EXPECT_EQ(none, (QList<std::optional<double>>{std::nullopt, 40}));

    QList<MenuSample> many;
    // The CPU values run from 0 to 40, one sample more than the graph takes.
    for (int i = 0; i < 41; ++i)
        many.append(sample(std::nullopt, std::nullopt, i));
    const auto cpuPoints = HistoryGraphInput::points(many, std::nullopt, MenuSample::CPU);
    // Stops the test here on a wrong size, since first() and last() must not be called on an empty
    // list.
    ASSERT_EQ(cpuPoints.size(), 40);
    EXPECT_EQ(cpuPoints.first(), 1); // the oldest is not drawn
    EXPECT_EQ(cpuPoints.last(), 40);
    EXPECT_TRUE(HistoryGraphInput::points({}, std::nullopt, MenuSample::CPU).isEmpty());

    for (int series = 0; series < MenuSample::kSeriesCount; ++series) {
        // A series added later is expected to be a percentage unless it is excluded here.
        EXPECT_EQ(HistoryGraphInput::percentage(series),
                  series != MenuSample::Network && series != MenuSample::Temperature);
    }
}

} // namespace
} // namespace kelvo
