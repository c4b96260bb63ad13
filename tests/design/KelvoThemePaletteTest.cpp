/*
 * Checks the colours that palette returns for a theme by day and by night against a table written
 * out by hand. A row holds the opaque colours, the ink and the dark flag. MatchesTheTable derives
 * the rest from those: the weaker inks from the ink, the frost edge and colour scheme from the
 * flag. A new theme has to be given its two rows by hand, as the table does not follow the enum.
 */
#include "design/KelvoThemePalette.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace kelvo;

namespace {

struct PaletteCase
{
    WeatherTheme theme;
    bool isDay;
    std::uint32_t skyTop;
    std::uint32_t skyBottom;
    std::uint32_t mound;
    std::uint32_t accent;
    std::uint32_t frostTint;
    bool dark;
    std::uint32_t ink;
};

constexpr std::uint32_t kNavy = 0x102338;
constexpr std::uint32_t kBrown = 0x361F1B;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// GoogleTest wants unique names of letters, digits and underscores. A theme has two rows, so the
// suffix keeps them apart.
std::string caseName(const ::testing::TestParamInfo<PaletteCase> &info)
{
    return WeatherThemes::rawValue(info.param.theme).toStdString() +
           (info.param.isDay ? "_day" : "_night");
}

void expectColour(const QColor &colour, std::uint32_t rgb, double alpha, const char *field)
{
    EXPECT_TRUE(colour.isValid()) << field;
    EXPECT_EQ(colour.spec(), QColor::Rgb) << field;
    // rgb() puts an opaque alpha in the top byte, which the mask drops so that the 0xRRGGBB
    // numbers of the table compare equal.
    EXPECT_EQ(colour.rgb() & 0xFFFFFFu, rgb) << field << " is " << colour.name().toStdString();
    // Tight enough to notice alpha rounded to 8 bits: 0.76 would become 194/255, about 0.7608.
    EXPECT_NEAR(colour.alphaF(), alpha, 1e-4) << field;
}

class KelvoThemePaletteTest : public ::testing::TestWithParam<PaletteCase>
{
};

TEST_P(KelvoThemePaletteTest, MatchesTheTable)
{
    const PaletteCase &c = GetParam();
    const KelvoThemePalette p = KelvoThemePalette::palette(c.theme, c.isDay);

    expectColour(p.skyTop, c.skyTop, 1.0, "skyTop");
    expectColour(p.skyBottom, c.skyBottom, 1.0, "skyBottom");
    expectColour(p.mound, c.mound, 1.0, "mound");
    expectColour(p.accent, c.accent, 1.0, "accent");
    expectColour(p.frostTint, c.frostTint, 1.0, "frostTint");

    expectColour(p.ink, c.ink, 1.0, "ink");
    expectColour(p.secondaryInk, c.ink, 0.76, "secondaryInk");
    expectColour(p.chipFill, c.ink, 0.09, "chipFill");
    // The edge stays white under dark ink too; its strength alone follows the flag.
    expectColour(p.frostEdge, kWhite, c.dark ? 0.28 : 0.77, "frostEdge");

    // Stops here when there is no scheme, as the next line dereferences the optional.
    ASSERT_TRUE(p.preferredColorScheme.has_value());
    EXPECT_EQ(*p.preferredColorScheme, c.dark ? KelvoThemePalette::ColorScheme::Dark
                                              : KelvoThemePalette::ColorScheme::Light);
    EXPECT_EQ(p.dark(), c.dark);
}

using T = WeatherTheme;
INSTANTIATE_TEST_SUITE_P(
    AllThemes, KelvoThemePaletteTest,
    ::testing::Values(
        PaletteCase{T::Clear, true, 0x66ADEB, 0xFFEFD9, 0x1D5375, 0x255FB8, 0xEAF6FF, false, kNavy},
        PaletteCase{T::Clear, false, 0x091931, 0x527BB2, 0x081528, 0xA5D7FF, 0x142642, true,
                    kWhite},
        PaletteCase{T::Cloudy, true, 0x7796B4, 0xE8E5DC, 0x2A435F, 0x275E9A, 0xE2EDF9, false,
                    kNavy},
        PaletteCase{T::Cloudy, false, 0x172539, 0x637997, 0x101B2D, 0xB0D6FF, 0x1B2B43, true,
                    kWhite},
        // rain and storm are dark by day too
        PaletteCase{T::Rain, true, 0x3E6277, 0x9BC2CC, 0x0A303F, 0x8CE1ED, 0x142F41, true, kWhite},
        PaletteCase{T::Rain, false, 0x0C202E, 0x45697D, 0x061722, 0x90DEEB, 0x102738, true, kWhite},
        PaletteCase{T::Winter, true, 0x95BAD7, 0xFFFAFE, 0x486486, 0x275898, 0xF5FAFF, false,
                    kNavy},
        PaletteCase{T::Winter, false, 0x182C48, 0x7D95B7, 0x182D46, 0xBFE5FF, 0x182E49, true,
                    kWhite},
        // the one light palette with brown ink
        PaletteCase{T::Autumn, true, 0xE59B74, 0xFFE5BD, 0x743C3E, 0x913914, 0xFFEFDC, false,
                    kBrown},
        PaletteCase{T::Autumn, false, 0x311F37, 0xB66859, 0x22152B, 0xFFC596, 0x392638, true,
                    kWhite},
        PaletteCase{T::Storm, true, 0x454965, 0x9892B7, 0x161A32, 0xD1C3FF, 0x202238, true, kWhite},
        PaletteCase{T::Storm, false, 0x101328, 0x554B76, 0x090E20, 0xC4BBFF, 0x171B33, true,
                    kWhite}),
    caseName);

} // namespace
