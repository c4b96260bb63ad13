#include "core/models/FixedPoint.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// As printf's "%.Nf" in the C locale: exact binary ties go to even.
TEST(FixedPoint, WritesLikePrintfWithAPoint)
{
    struct Case
    {
        double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {12.25, 1, "12.2"},
        {12.35, 1, "12.3"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {72.5, 0, "72"},
        {1.8, 2, "1.80"},
        {17.179869184, 2, "17.18"},
        {-0.4, 0, "-0"},
        {1850.4, 0, "1850"},
        {1e20, 0, "100000000000000000000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fixedPoint(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value;
    }
}

} // namespace
} // namespace kelvo
