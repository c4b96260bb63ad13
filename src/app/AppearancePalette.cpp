/*
 * Turns a light or dark scheme into a complete QPalette for standard widgets. forTheme picks the
 * scheme a theme prefers, forScheme supplies that scheme's base colours, and build spreads them
 * over the palette's roles and groups, deriving the bevel shades from the button and mid colours.
 */
#include "app/AppearancePalette.h"

namespace kelvo::AppearancePalette {
namespace {

// forScheme fills this by position, so the order of the fields is part of its contract: all are
// QColor, and two swapped values would still compile.
struct Colors
{
    QColor window, base, alternate, text, disabledText, button, highlight, highlightedText, mid,
        link, tooltip;
};

QPalette build(const Colors &c)
{
    QPalette p;
    // Active and Inactive get the same colours, so controls do not change when their window loses
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, c.text);
        p.setColor(group, QPalette::Base, c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternate);
        p.setColor(group, QPalette::Text, c.text);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, c.text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, c.highlight);
        p.setColor(group, QPalette::HighlightedText, c.highlightedText);
        p.setColor(group, QPalette::Link, c.link);
        p.setColor(group, QPalette::ToolTipBase, c.tooltip);
        p.setColor(group, QPalette::ToolTipText, c.text);
        p.setColor(group, QPalette::PlaceholderText, c.disabledText);
        // Bevel shades scale the colour's HSV value. The dark button 34373E has value 62, so Light
        // comes to about 80 and Midlight to about 68. The light button's 252 would pass 255, so Qt
        // caps the value and lowers the saturation instead.
        p.setColor(group, QPalette::Light, c.button.lighter(130));
        p.setColor(group, QPalette::Midlight, c.button.lighter(110));
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Dark, c.mid.darker(130));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, c.window);
    // Disabled fields take the window colour as their base, so they blend into the surface around
    // them.
    p.setColor(QPalette::Disabled, QPalette::Base, c.window);
    p.setColor(QPalette::Disabled, QPalette::Button, c.button);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, c.disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.disabledText);
    return p;
}

} // namespace

QPalette forScheme(KelvoThemePalette::ColorScheme scheme)
{
    if (scheme == KelvoThemePalette::ColorScheme::Dark) {
        return build({QColor(0x24, 0x26, 0x2B), QColor(0x1C, 0x1E, 0x22), QColor(0x2A, 0x2D, 0x33),
                      QColor(0xEC, 0xEE, 0xF1), QColor(0x80, 0x85, 0x8E), QColor(0x34, 0x37, 0x3E),
                      QColor(0x3A, 0x7B, 0xE0), Qt::white, QColor(0x4A, 0x4E, 0x57),
                      QColor(0x8C, 0xC2, 0xFF), QColor(0x2E, 0x31, 0x37)});
    }
    return build({QColor(0xF4, 0xF5, 0xF7), Qt::white, QColor(0xF0, 0xF2, 0xF5),
                  QColor(0x1B, 0x1D, 0x21), QColor(0x9A, 0x9E, 0xA6), QColor(0xFB, 0xFB, 0xFC),
                  QColor(0x2F, 0x6F, 0xDB), Qt::white, QColor(0xC4, 0xC8, 0xCF),
                  QColor(0x1F, 0x5F, 0xC8), QColor(0xFF, 0xFF, 0xF4)});
}

QPalette forTheme(const KelvoThemePalette &palette)
{
    // A theme that states no preference gets the light scheme.
    return forScheme(palette.preferredColorScheme.value_or(KelvoThemePalette::ColorScheme::Light));
}

} // namespace kelvo::AppearancePalette
