#include "support/Goal.h"

#include "design/MetricSparkline.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using kelvo::MetricGraphStyle;
using kelvo::MetricSparkline;

// 40 samples with a two-sample gap, as a card draws them.
MetricSparkline::Series series()
{
    MetricSparkline::Series samples;
    for (int i = 0; i < 40; ++i)
        samples.append(i == 20 || i == 21 ? std::nullopt
                                          : std::optional(50 + 40 * std::sin(i / 3.0)));
    return samples;
}

// One frame: the shapes worked out and painted into an image of the graph's size, at one
// and two device pixels per point.
void SparklineFrame(benchmark::State &state)
{
    const auto style = MetricGraphStyle::allCases().at(state.range(0));
    const QSize size(int(state.range(1)), int(state.range(2)));
    const MetricSparkline::Series samples = series();
    QImage image(size * int(state.range(3)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(qreal(state.range(3)));
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        MetricSparkline::draw(p, QRectF(QPointF(), QSizeF(size)), style, QColor(60, 220, 130),
                              samples, true, Qt::white);
        p.end();
        benchmark::ClobberMemory();
    }
    state.SetLabel(style.rawValue().toStdString() + ", goal ≤ 0.2 ms");
    // The last frame, to hold against one of another build.
    const QString grabs = qEnvironmentVariable("KELVO_BENCH_GRABS");
    if (!grabs.isEmpty())
        image.save(grabs + QStringLiteral("/%1-%2x%3-%4x.png")
                               .arg(style.rawValue())
                               .arg(size.width())
                               .arg(size.height())
                               .arg(state.range(3)));
}

void frameArguments(benchmark::internal::Benchmark *b)
{
    for (int style = 0; style < 11; ++style) {
        for (const int dpr : {1, 2}) {
            b->Args({style, 148, 24, dpr});
            b->Args({style, 240, 32, dpr});
        }
    }
}

} // namespace

BENCHMARK(SparklineFrame)->Apply(frameArguments)->Unit(benchmark::kMicrosecond);
