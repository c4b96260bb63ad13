#pragma once

#include "design/PaintCache.h"
#include "state/AppState.h"

#include <QAbstractButton>
#include <QPointer>

class QMenu;

namespace kelvo {

// The chip at the header's trailing edge: the current weather scene, and a menu to follow the
// live weather or fix one of the six themes.
class ThemeMenuChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal kFontSize = 12;
    static constexpr int kMaxLabelWidth = 205;
    static constexpr int kPaddingX = 11;
    static constexpr int kPaddingY = 7;
    static constexpr qreal kFillOpacity = 0.78;
    static constexpr qreal kBorderWidth = 0.7;
    static constexpr int kSymbolGap = 6;

    static constexpr const char *kAutoTitle = "Auto (live weather)";

    explicit ThemeMenuChip(AppState &state, QWidget *parent = nullptr);

    // The symbol of a theme in the menu.
    static QString themeSymbol(WeatherTheme theme);

    // The menu as it would open now (its owner is the chip; it is rebuilt on every opening).
    QMenu *menu();
    // The caption as drawn: the scene name cut to one line of at most 205 points.
    QString shownCaption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    void rebuildMenu();
    void openMenu();
    QFont captionFont() const;
    int captionWidth() const;

    AppState &m_state;
    QPointer<QMenu> m_menu;
    PaintCache m_picture;
};

} // namespace kelvo
