/*
 * Checks the conversion between byte counts and size text, with decimal units where 1 KB is 1000
 * bytes, and addition that stops at the limits of qint64. Two parameterised suites run tables
 * through parseSizeToken and sizeText.
 */
#include "core/models/ByteFormatting.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace kelvo {
namespace {

struct TokenCase
{
    const char *text;
    // Empty when no size can be read, which is distinct from zero: "0.4 B" is a size and rounds to
    // 0.
    std::optional<qint64> bytes;
};

// Has to share a namespace with TokenCase, because GoogleTest finds it by argument-dependent
// lookup; otherwise failures would print raw bytes.
void PrintTo(const TokenCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class SizeTokenTest : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(SizeTokenTest, Reads)
{
    const TokenCase &c = GetParam();
    EXPECT_EQ(ByteFormatting::parseSizeToken(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

// A number counts only with a unit after it, so "5 items, 1.5GB" skips the 5. Commas do not group
// digits: "1,234 MB" reads as 234 MB. 9223372 TB still fits a qint64, while 9999999999 TB gives no
// value.
INSTANTIATE_TEST_SUITE_P(
    Tokens, SizeTokenTest,
    ::testing::Values(TokenCase{"12.5 GB", 12500000000LL}, TokenCase{" 3 kb ", 3000},
                      TokenCase{".5MB", 500000}, TokenCase{"1.5 B", 2}, TokenCase{"0.4 B", 0},
                      TokenCase{"about 7 MB free", 7000000}, TokenCase{"1,234 MB", 234000000},
                      TokenCase{"2 TB", 2000000000000LL}, TokenCase{"12 bytes", 12},
                      TokenCase{"1. GB", std::nullopt}, TokenCase{"GB", std::nullopt},
                      TokenCase{"12 items", std::nullopt}, TokenCase{"", std::nullopt},
                      TokenCase{"12 KiB", std::nullopt}, TokenCase{"9999999999 TB", std::nullopt},
                      TokenCase{"9223372 TB", 9223372000000000000LL},
                      TokenCase{"183.1MB dry", 183100000},
                      TokenCase{"5 items, 1.5GB", 1500000000}));

struct TextCase
{
    qint64 bytes;
    const char *text;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.bytes;
}

class SizeTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(SizeTextTest, Formats)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(ByteFormatting::sizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Rounding can move a value up a unit: 999499 stays "999 KB", but 999500 rounds to 1000 KB and
// becomes "1 MB". TB is the last unit, so larger values get grouped digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, SizeTextTest,
    ::testing::Values(TextCase{0, "0 B"}, TextCase{512, "512 B"}, TextCase{999, "999 B"},
                      TextCase{1000, "1 KB"}, TextCase{1499, "1 KB"}, TextCase{1500, "2 KB"},
                      TextCase{999499, "999 KB"}, TextCase{999500, "1 MB"},
                      TextCase{1500000, "1.5 MB"}, TextCase{183100000, "183.1 MB"},
                      TextCase{1200000000, "1.2 GB"}, TextCase{12500000000LL, "12.5 GB"},
                      TextCase{1234567890, "1.23 GB"}, TextCase{999999999999LL, "1 TB"},
                      TextCase{1500000000000000LL, "1,500 TB"},
                      TextCase{std::numeric_limits<qint64>::max(), "9,223,372.04 TB"}));

TEST(ByteFormattingTest, SaturatingAddStopsAtTheLimits)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(ByteFormatting::saturatingAdd(2, 3), 5);
    EXPECT_EQ(ByteFormatting::saturatingAdd(max, 1), max);
    // Neither operand is at the limit here, so the overflow has to be found from the two together.
    EXPECT_EQ(ByteFormatting::saturatingAdd(max - 5, max - 5), max);
    EXPECT_EQ(ByteFormatting::saturatingAdd(std::numeric_limits<qint64>::min(), -1),
              std::numeric_limits<qint64>::min());
}

} // namespace
} // namespace kelvo
