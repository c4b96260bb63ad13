#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QMenu;

namespace kelvo {

// The Apps toolbar's own controls, each drawn in the current palette.

// A pane button: its title in 12-point type (bold while selected, medium otherwise) on a
// capsule 29 high, padded 15 left and right, with a thin white edge.
class AppsPanePill : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AppsPanePill(const QString &title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The title's and the capsule's colours in the current palette.
    QColor titleColor() const;
    QColor capsuleColor() const;
    QFont titleFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected = false;
};

// A symbol centred on a 29-point circle of ink at 8 %.
class AppsCircleButton : public QAbstractButton
{
    Q_OBJECT
public:
    AppsCircleButton(const QString &symbol, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {29, 29}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
};

// A plain text button in the 13-point font, bold when marked ("Name", "App size", "Ignored (2)").
class AppsTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AppsTextButton(const QString &title, QWidget *parent = nullptr);
    void setBold(bool bold);
    bool isBold() const { return m_bold; }
    void setTitle(const QString &title);
    QFont titleFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_bold = false;
};

// The search capsule: a magnifying glass, the field ("Search") and, while there is text, a
// clear button; 190 × 29 on white at 15 %.
class AppsSearchField : public QWidget
{
    Q_OBJECT
public:
    explicit AppsSearchField(QWidget *parent = nullptr);

    QString text() const;
    // Shows the text without sending edited().
    void setText(const QString &text);
    QLineEdit *field() const { return m_field; }
    QAbstractButton *clearButton() const { return m_clear; }

signals:
    void edited(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void applyTheme();

    QLineEdit *m_field;
    QAbstractButton *m_clear;
};

// A pop-up picker: "Filter", then the chosen option and the up-and-down chevron; a click opens
// the options as a menu with the chosen one checked.
class AppsPicker : public QAbstractButton
{
    Q_OBJECT
public:
    AppsPicker(const QString &label, const QStringList &options, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString &value);
    QStringList options() const { return m_options; }
    // The menu of options, built as it is shown (tests trigger its actions).
    QMenu *buildMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    QStringList m_options;
    QString m_value;
};

// A number in monospaced digits (a percentage that counts up), right-aligned, in the ink.
class AppsPercentText : public QWidget
{
    Q_OBJECT
public:
    explicit AppsPercentText(const QFont &font, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont m_font;
    QString m_text;
};

} // namespace kelvo
