#pragma once

#include "design/ScreenScroll.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

namespace kelvo {

// A checkbox-style switch: a small rounded box, accent-filled with a check mark while on,
// followed by its title.
class SweepCheckbox : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal kBox = 14;
    static constexpr qreal kGap = 6;

    explicit SweepCheckbox(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};

// A plain-style button: its title alone, in the accent colour (dimmed while pressed).
class SweepLinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    SweepLinkButton(const QString &title, const QFont &font, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QFont m_font;
    bool m_hovered = false;
};

// The title of a collapsible group: a chevron (right while closed, down while open) and the
// title; clicking it opens or closes the group.
class SweepDisclosure : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SweepDisclosure(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
};

// One line of outside text (a file name), cut short with an ellipsis when it does not fit;
// the tooltip then shows it whole. Always plain text.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    QString m_text;
    QFont m_font;
};

} // namespace kelvo
