#include "app/menubar/PanelGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvo {
namespace {

using PanelGeometry::Screen;

// A 1600-wide screen whose desktop bar takes the top 25 points.
Screen wideScreen(qreal visibleHeight = 1000)
{
    return {QRectF(0, 0, 1600, visibleHeight + 25), QRectF(0, 25, 1600, visibleHeight)};
}

struct FrameCase
{
    const char *name;
    QRectF anchor;
    Screen screen;
    QRectF expected;
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

class PanelFrame : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(PanelFrame, PlacesThePanelUnderTheItem)
{
    const FrameCase &c = GetParam();
    EXPECT_EQ(PanelGeometry::frame(c.anchor, c.screen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelFrame,
    ::testing::Values(
        // Centred under an item in the middle: 180 to its left.
        FrameCase{"centred", QRectF(790, 0, 20, 25), wideScreen(), QRectF(620, 31, 360, 844)},
        // Far left: clamped 8 inside the visible frame.
        FrameCase{"farLeft", QRectF(40, 0, 20, 25), wideScreen(), QRectF(8, 31, 360, 844)},
        // Exactly at the clamp line (x = left + 8) stays there.
        FrameCase{"atLeftClamp", QRectF(178, 0, 20, 25), wideScreen(), QRectF(8, 31, 360, 844)},
        // Far right: its right edge stays 8 inside.
        FrameCase{"farRight", QRectF(1570, 0, 20, 25), wideScreen(), QRectF(1232, 31, 360, 844)},
        // No place known: top right.
        FrameCase{"unknown", QRectF(), wideScreen(), QRectF(1232, 31, 360, 844)},
        // An item whose centre is not more than 1 point right of the screen's left edge.
        FrameCase{"atScreenEdge", QRectF(0, 0, 2, 25), wideScreen(), QRectF(1232, 31, 360, 844)},
        FrameCase{"justPastEdge", QRectF(0, 0, 2.2, 25), wideScreen(), QRectF(8, 31, 360, 844)},
        // A short screen: 600 visible gives a panel 588 high.
        FrameCase{"short", QRectF(790, 0, 20, 25), wideScreen(600), QRectF(620, 31, 360, 588)},
        // A tall screen is capped at 856 − 12.
        FrameCase{"tall", QRectF(790, 0, 20, 25), wideScreen(1400), QRectF(620, 31, 360, 844)},
        // A second screen to the right, with its bar at the bottom.
        FrameCase{"secondScreen",
                  QRectF(2500, 1070, 24, 30),
                  {QRectF(1600, 0, 1920, 1100), QRectF(1600, 0, 1920, 1070)},
                  QRectF(2332, 6, 360, 844)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PanelGeometry, HeightFollowsTheVisibleFrameUpTo856And700WithoutAScreen)
{
    EXPECT_EQ(PanelGeometry::size(wideScreen(1000)), QSizeF(360, 844));
    EXPECT_EQ(PanelGeometry::size(wideScreen(600)), QSizeF(360, 588));
    EXPECT_EQ(PanelGeometry::size(wideScreen(856)), QSizeF(360, 844));
    EXPECT_EQ(PanelGeometry::size(std::nullopt), QSizeF(360, 688));
}

} // namespace
} // namespace kelvo
