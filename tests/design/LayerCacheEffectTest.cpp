#include "Showcase.h"

#include "design/AtmosphereBackground.h"
#include "design/LayerCacheEffect.h"
#include "support/AsyncWait.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kelvo;

namespace {

// A window as the main one is built: the backdrop under a layer of widgets that keeps its
// picture between the backdrop's frames.
class LayerCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(420, 300);
        backdrop = new AtmosphereBackground(&gate, &host);
        backdrop->setGeometry(host.rect());
        backdrop->setClock([this] { return now; });
        backdrop->setScene(KelvoThemePalette::palette(WeatherTheme::Storm, true),
                           WeatherTheme::Storm, true);
        layer = new QWidget(&host);
        layer->setGeometry(host.rect());
        auto *column = new QVBoxLayout(layer);
        label = new QLabel(QStringLiteral("Before"), layer);
        label->setStyleSheet(QStringLiteral("color: white; font-size: 28px"));
        column->addWidget(label);
        effect = new LayerCacheEffect(layer);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Lets the backdrop draw a few frames of moving weather.
    void runFrames()
    {
        const int start = backdrop->framesPainted();
        for (int i = 0; i < 4; ++i) {
            now = now.addMSecs(300);
            const int before = backdrop->framesPainted();
            ASSERT_TRUE(test::waitUntil([&] { return backdrop->framesPainted() > before; }, 3000));
        }
        EXPECT_GT(backdrop->framesPainted(), start);
    }

    // The largest difference of a channel between what the window shows and the window drawn
    // afresh.
    int staleness()
    {
        const QImage shown =
            host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.size(), fresh.size());
        int largest = 0;
        for (int y = 0; y < std::min(shown.height(), fresh.height()); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(fresh.constScanLine(y));
            for (int x = 0; x < std::min(shown.width(), fresh.width()); ++x) {
                largest = std::max({largest, std::abs(qRed(a[x]) - qRed(b[x])),
                                    std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            }
        }
        return largest;
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    test::FakeLowPower power;
    KelvoRenderGate gate{&power};
    QWidget host;
    AtmosphereBackground *backdrop = nullptr;
    QWidget *layer = nullptr;
    QLabel *label = nullptr;
    LayerCacheEffect *effect = nullptr;
};

} // namespace

TEST_F(LayerCache, BackdropFramesCopyThePictureAndShowWhatTheWidgetsDraw)
{
    runFrames();
    // Frames of weather alone copy the layer's picture: its widgets are not painted again.
    const int paints = effect->widgetPaints();
    const int copies = effect->copies();
    runFrames();
    EXPECT_EQ(effect->widgetPaints(), paints);
    EXPECT_GT(effect->copies(), copies);
    EXPECT_LE(staleness(), 8);

    // A change of a widget is painted as widgets, also when a backdrop frame comes before the
    // event loop got to it.
    label->setText(QStringLiteral("After"));
    LayerCacheEffect::repaintBackdrop(backdrop, backdrop->rect());
    EXPECT_GT(effect->widgetPaints(), paints);
    EXPECT_LE(staleness(), 8);
    runFrames();
    EXPECT_LE(staleness(), 8);

    // A resized layer draws its widgets afresh for the new size.
    host.resize(360, 260);
    backdrop->setGeometry(host.rect());
    layer->setGeometry(host.rect());
    ASSERT_TRUE(test::waitUntil([&] { return !backdrop->isSettlingSize(); }, 3000));
    runFrames();
    EXPECT_LE(staleness(), 8);
}
