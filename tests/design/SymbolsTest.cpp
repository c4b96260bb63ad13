/*
 * Checks the symbol lookup against the icon font and the drawing code that uses it. The table
 * tests compare names and characters, while the drawing test paints into a small transparent image
 * and looks for pixels that are no longer transparent. Tests that need real glyphs call
 * Symbols::load() first and skip when the font is not installed; the name test reads the table
 * alone and runs regardless.
 */
#include "design/Symbols.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Stops at the first pixel with non-zero alpha, so one faint antialiased pixel already counts as
// ink.
bool anyInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

QImage drawn(const QString &name)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without this fill anyInk() could report leftover
    // memory as a drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    Symbols::paint(p, QRectF(0, 0, 40, 40), name, Qt::black, 20);
    // The painter has to let go of the image before it is returned and read.
    p.end();
    return image;
}

} // namespace

TEST(Symbols, EveryNameHasAGlyphInTheInstalledFont)
{
    if (!Symbols::load())
        GTEST_SKIP() << "icon font not installed";
    // QRawFont describes one physical font without fallback, so a character supplied by some other
    // installed font does not pass.
    const QRawFont raw = QRawFont::fromFont(Symbols::font(13));
    ASSERT_TRUE(raw.isValid());
    for (auto it = Symbols::table().cbegin(); it != Symbols::table().cend(); ++it)
        EXPECT_TRUE(raw.supportsCharacter(it.value())) << it.key().toStdString();
}

TEST(Symbols, NamesTheScreensUseAreInTheTable)
{
    for (const char *name : {"chevron.down",
                             "sun.max.fill",
                             "cloud.fill",
                             "cloud.rain.fill",
                             "snowflake",
                             "leaf.fill",
                             "cloud.bolt.rain.fill",
                             "moon.stars.fill",
                             "cloud.moon.fill",
                             "cloud.fog.fill",
                             "terminal.fill",
                             "terminal",
                             "doc.on.doc",
                             "checkmark",
                             "arrow.clockwise",
                             "location",
                             "location.fill",
                             "location.slash",
                             "bell",
                             "checkmark.circle.fill",
                             "camera",
                             "mic",
                             "cup.and.saucer",
                             "cup.and.saucer.fill"})
        EXPECT_TRUE(Symbols::table().contains(QString::fromLatin1(name))) << name;
}

TEST(Symbols, KnownSymbolDrawsAndUnknownDrawsNothing)
{
    if (!Symbols::load())
        GTEST_SKIP() << "icon font not installed";
    EXPECT_TRUE(anyInk(drawn(QStringLiteral("sun.max.fill"))));
    EXPECT_FALSE(anyInk(drawn(QStringLiteral("no.such.symbol"))));
    EXPECT_TRUE(Symbols::glyph(QStringLiteral("no.such.symbol")).isEmpty());
    // An unknown name takes no room in a layout, whatever the size asked for.
    EXPECT_EQ(Symbols::width(QStringLiteral("no.such.symbol"), 13), 0);
    EXPECT_TRUE(Symbols::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    const QIcon icon = Symbols::icon(QStringLiteral("checkmark"), Qt::black);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(anyInk(icon.pixmap(16, 16).toImage()));
}
