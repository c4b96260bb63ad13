/*
 * Checks how ShrinkingLabel fits text into a width, shrinking down to a floor before it cuts, and
 * how it cleans up line breaks and tooltips.
 */
#include "design/ShrinkingLabel.h"

#include "design/Fonts.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

TEST(ShrinkingLabel, ShrinksBeforeItCuts)
{
    const QFont font = Fonts::system(12, QFont::Bold);
    const QString text = QStringLiteral("Readings unavailable everywhere");
    // The last argument is the smallest scale allowed.
    ShrinkingLabel label(text, font, 0.7);
    const qreal full = QFontMetricsF(font).horizontalAdvance(text);

    const auto fits = label.fit(full + 1);
    EXPECT_EQ(fits.scale, 1);
    EXPECT_EQ(fits.text, text);

    // 0.85 of the full width lies above the 0.7 floor, so scaling alone is enough. At 0.4 even the
    // smallest text is too wide, so it stays at 0.7 and ends in an ellipsis.
    const auto shrunk = label.fit(full * 0.85);
    EXPECT_LT(shrunk.scale, 1);
    EXPECT_GE(shrunk.scale, 0.7);
    EXPECT_EQ(shrunk.text, text); // whole, only smaller

    const auto cut = label.fit(full * 0.4);
    EXPECT_DOUBLE_EQ(cut.scale, 0.7);
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026)));
    EXPECT_LT(cut.text.size(), text.size());

    // One line: a line break reads as a space.
    label.setText(QStringLiteral("two\nlines"));
    EXPECT_EQ(label.text(), QStringLiteral("two lines"));
}

TEST(ShrinkingLabel, ToolTipIsPlainText)
{
    ShrinkingLabel label(QStringLiteral("x"), Fonts::system(10), 0.75);
    label.setPlainToolTip(QStringLiteral("<b>en0</b> & co"));
    // Qt may read a tooltip as rich text, so the markup characters must arrive escaped.
    EXPECT_TRUE(label.toolTip().contains(QStringLiteral("&lt;b&gt;en0&lt;/b&gt; &amp; co")));
    label.setPlainToolTip(QString());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

} // namespace
