#pragma once

#include "design/PaintCache.h"

#include <QAbstractButton>

#include <functional>

namespace kelvo {

// The main call to action: an accent capsule with the title in semibold 13 (and a symbol
// before it when given). Disabled it turns grey and ignores clicks and keys.
class PrimaryKelvoButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal kFontSize = 13;
    static constexpr qreal kSymbolGap = 6;
    static constexpr qreal kPaddingX = 14;
    static constexpr qreal kPaddingY = 8;

    PrimaryKelvoButton(const QString &title, const QString &systemImage, bool enabled,
                       std::function<void()> action, QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString &name);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // The colours it draws with in the current palette.
    QColor labelColor() const;
    QColor capsuleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The same button drawn into `rect` without a widget (rows of a list paint their buttons).
    static void paint(QPainter &painter, const QRectF &rect, const QString &title,
                      const QString &systemImage, bool enabled, bool down);
    static QSize sizeFor(const QString &title, const QString &systemImage);
    static QColor labelColor(bool enabled);
    static QColor capsuleColor(bool enabled);

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_systemImage;
    std::function<void()> m_action;
    bool m_keyboardFocus = false;
    PaintCache m_picture;
};

} // namespace kelvo
