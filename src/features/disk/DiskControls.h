#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace kelvo {

// The Disk map's own small controls, each drawn in the current palette.

// A symbol centred in a 32 by 24 tile of black at 6 % (Back, Refresh).
class DiskIconTile : public QAbstractButton
{
    Q_OBJECT
public:
    DiskIconTile(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {32, 24}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
};

// A bare symbol button (Whole Disk) or the trash button (a 7-point padded symbol on a
// rounded tile of black at 6 %).
class DiskSymbolButton : public QAbstractButton
{
    Q_OBJECT
public:
    DiskSymbolButton(const QString &symbol, const QString &help, bool tile,
                     QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    bool m_tile;
};

// "Select" or "Done" in bold, on a rounded tile of black at 7 %.
class DiskSelectToggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DiskSelectToggle(QWidget *parent = nullptr);
    void setSelecting(bool selecting);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

// "This Folder" or "Largest Files": the title, semibold and underlined by an accent bar while
// its mode is shown.
class DiskModeTab : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DiskModeTab(const QString &title, QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_active = false;
};

// One line of the growth list: the name, and the change in its colour at the right.
class DiskGrowthRow : public QAbstractButton
{
    Q_OBJECT
public:
    DiskGrowthRow(const QString &name, const QString &change, const QColor &color,
                  QWidget *parent = nullptr);
    QString change() const { return m_change; }
    QColor changeColor() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_change;
    QColor m_color;
};

} // namespace kelvo
