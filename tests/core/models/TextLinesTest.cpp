#include "core/models/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvo {
namespace {

TEST(TextLinesTest, SplitsAtEveryLineBreakCodePoint)
{
    const QString text = QStringLiteral("a\nb\x0B"
                                        "c\x0C"
                                        "d\re\r\nf\u0085g\u2028h\u2029i");
    const QStringList expected{"a", "b", "c", "d", "e", "", "f", "g", "h", "i"};
    EXPECT_EQ(TextLines::split(text), expected);
    EXPECT_EQ(TextLines::split(QString()), QStringList{QString()});
    EXPECT_EQ(TextLines::split(QStringLiteral("x\n")), (QStringList{"x", ""}));
}

TEST(TextLinesTest, TrimsSpaceSeparatorsAndTabOnly)
{
    // No-break space, en quad, ideographic space and tab go; line breaks and controls stay.
    EXPECT_EQ(TextLines::trimmed(QStringLiteral("\u00A0\u2000\t x \u3000\t")), "x");
    EXPECT_EQ(TextLines::trimmed(QStringLiteral("\x1B x\u200B")), QStringLiteral("\x1B x\u200B"));
    EXPECT_EQ(TextLines::trimmed(QStringLiteral("\u2028x")), QStringLiteral("\u2028x"));
    EXPECT_EQ(TextLines::trimmed(QStringLiteral(" \t ")), QString());
    // The wider trim also takes every line break, and only at the ends.
    EXPECT_EQ(TextLines::trimmedWithLineBreaks(QStringLiteral("\u2028\r\n\u00A0x\ny\u0085\t")),
              QStringLiteral("x\ny"));
    EXPECT_TRUE(TextLines::containsLineBreak(QStringLiteral("x\u2029y")));
    EXPECT_FALSE(TextLines::containsLineBreak(QStringLiteral("x\ty")));
}

TEST(TextLinesTest, FirstCodePointAndRest)
{
    const QString astral = QStringLiteral("\U0001F9F9 broom");
    EXPECT_EQ(TextLines::firstCodePoint(astral), U'\U0001F9F9');
    EXPECT_EQ(TextLines::afterFirstCodePoint(astral), " broom");
    EXPECT_TRUE(TextLines::startsWith(QStringLiteral("➤ Caches"), U'➤'));
    EXPECT_FALSE(TextLines::startsWith(QString(), U'➤'));
    EXPECT_EQ(TextLines::firstCodePoint(QString()), U'\0');
    EXPECT_EQ(TextLines::afterFirstCodePoint(QString()), QString());
    // A combining mark is a code point of its own, but part of the first grapheme.
    const QString combined = QStringLiteral("e\u0301x");
    EXPECT_EQ(TextLines::afterFirstCodePoint(combined), QStringLiteral("\u0301x"));
    EXPECT_EQ(TextLines::firstGrapheme(combined), QStringLiteral("e\u0301"));
    EXPECT_EQ(TextLines::firstGrapheme(QStringLiteral("\r\nx")), QStringLiteral("\r\n"));
}

TEST(TextLinesTest, OrdersByCodePointNotUtf16Unit)
{
    // U+FF5E is one UTF-16 unit above the surrogates of U+1F600, but a lower code point.
    const QString bmp = QStringLiteral("\uFF5E");
    const QString astral = QStringLiteral("\U0001F600");
    EXPECT_GT(QString::compare(bmp, astral), 0);
    EXPECT_LT(TextLines::compare(bmp, astral), 0);
    EXPECT_TRUE(TextLines::less(bmp, astral));

    EXPECT_EQ(TextLines::compare(QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301")), 0);
    EXPECT_LT(TextLines::compare(QStringLiteral("B"), QStringLiteral("a")), 0);
    EXPECT_LT(TextLines::compare(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_GT(TextLines::compare(QStringLiteral("abc"), QStringLiteral("ab")), 0);

    QStringList list{astral, bmp, QStringLiteral("z")};
    std::sort(list.begin(), list.end(), TextLines::less);
    EXPECT_EQ(list, (QStringList{QStringLiteral("z"), bmp, astral}));
}

} // namespace
} // namespace kelvo
