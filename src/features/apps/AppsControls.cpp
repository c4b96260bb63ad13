/*
 * Hand-painted controls for a toolbar: a pane pill, a circle button, a text button, a search
 * field, a picker and a percentage text. They read the palette while painting and repaint when the
 * theme changes, except that the search field also has to push its colours into the QLineEdit it
 * wraps. Setters compare first and refresh only on a real change. Changes made by code stay
 * silent, while the user's own come out as signals: edited() from the search field and chosen()
 * from the picker.
 */
#include "features/apps/AppsControls.h"

#include "design/Fonts.h"
#include "design/KelvoMenuStyle.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TabularDigits.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace kelvo {

using Shapes::withOpacity;

namespace {

// Colours are looked up at paint time, so a repaint is all that a theme change takes. The widget
// is the receiver, so the connection ends with it.
void followTheme(QWidget *widget)
{
    QObject::connect(&ThemeContext::shared(), &ThemeContext::changed, widget,
                     qOverload<>(&QWidget::update));
}

// A toolbar button: the pointing hand, tab focus, its own size, repainted with the theme.
void toolbarButton(QAbstractButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(button);
}

// Opacity applies to what is drawn afterwards, so paint handlers call this before their first
// fill. A disabled button gets 0.45 whether or not it is held down.
void dimWhenDisabled(QPainter &p, const QAbstractButton &button)
{
    if (!button.isEnabled()) {
        p.setOpacity(0.45);
    } else if (button.isDown()) {
        p.setOpacity(0.7);
    }
}

// A bare symbol button inside the search capsule (the clear button).
class BareSymbolButton : public QAbstractButton
{
public:
    BareSymbolButton(const QString &symbol, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol)
    {
        setCursor(Qt::PointingHandCursor);
        // Without focus of its own, a click on the button leaves the keyboard in the text field,
        // and typing can go on after clearing.
        setFocusPolicy(Qt::NoFocus);
        followTheme(this);
    }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        dimWhenDisabled(p, *this);
        Symbols::paint(p, rect(), m_symbol, withOpacity(ThemeContext::shared().palette().ink, 0.6),
                       11);
    }

private:
    QString m_symbol;
};

} // namespace

// --- pane pill ---

AppsPanePill::AppsPanePill(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    toolbarButton(this);
}

void AppsPanePill::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    // The selected pane reads as selected to assistive tools.
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    updateGeometry();
    update();
}

QFont AppsPanePill::titleFont() const
{
    return Fonts::system(12, m_selected ? QFont::Bold : QFont::Medium);
}

// Has to be read together with capsuleColor(): a selected pill is black on white in a dark theme
// and white on a dark blue in a light one. An unselected pill is a faint white over the
// background, so plain ink serves in both.
QColor AppsPanePill::titleColor() const
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    if (!m_selected) {
        return palette.ink;
    }
    return palette.dark() ? QColor(Qt::black) : QColor(Qt::white);
}

QColor AppsPanePill::capsuleColor() const
{
    const bool dark = ThemeContext::shared().palette().dark();
    if (m_selected) {
        return dark ? QColor(Qt::white) : QColor::fromRgbF(0.12f, 0.17f, 0.23f);
    }
    return withOpacity(Qt::white, dark ? 0.14 : 0.46);
}

QSize AppsPanePill::sizeHint() const
{
    // Measures the bold title even while the lighter one is shown, so selecting a pill does not
    // shift its neighbours. An advance of 41.2 rounds up to 42 and, with 15 on each side, gives a
    // width of 72.
    const QFontMetricsF fm(Fonts::system(12, QFont::Bold));
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 30, 29};
}

void AppsPanePill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    dimWhenDisabled(p, *this);
    // The outline is 1 wide and centred on its path, so an inset of half a point keeps it whole
    // inside the widget; at 72 by 29 the path runs from 0.5 to 71.5.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(Shapes::capsule(capsule), capsuleColor());
    p.strokePath(Shapes::capsule(capsule), QPen(withOpacity(Qt::white, 0.46), 1));
    p.setFont(titleFont());
    p.setPen(titleColor());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// --- circle button ---

AppsCircleButton::AppsCircleButton(const QString &symbol, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    toolbarButton(this);
}

void AppsCircleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    dimWhenDisabled(p, *this);
    const QColor ink = ThemeContext::shared().palette().ink;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(ink, 0.08));
    // Fills the whole widget, so it is a circle only while width and height are equal.
    p.drawEllipse(QRectF(rect()));
    Symbols::paint(p, rect(), m_symbol, ink, 13);
}

// --- text button ---

AppsTextButton::AppsTextButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    toolbarButton(this);
}

void AppsTextButton::setBold(bool bold)
{
    if (bold != m_bold) {
        m_bold = bold;
        updateGeometry();
        update();
    }
}

// The accessible name is a separate copy of the title and must change with it. The width follows
// the text, so the layout is told as well.
void AppsTextButton::setTitle(const QString &title)
{
    if (title != text()) {
        setText(title);
        setAccessibleName(title);
        updateGeometry();
        update();
    }
}

QFont AppsTextButton::titleFont() const
{
    return TextStyle::body(m_bold ? QFont::Bold : QFont::Normal);
}

QSize AppsTextButton::sizeHint() const
{
    // Room for the bold title, so the row does not shift when the weight changes.
    const QFontMetricsF fm(TextStyle::body(QFont::Bold));
    // Rounding up keeps the last letter from being cut: an advance of 52.3 gives 53, plus 4 of
    // slack makes 57.
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 4, 29};
}

void AppsTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    dimWhenDisabled(p, *this);
    p.setFont(titleFont());
    p.setPen(ThemeContext::shared().palette().ink);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// --- search field ---

AppsSearchField::AppsSearchField(QWidget *parent)
    : QWidget(parent), m_field(new QLineEdit),
      m_clear(new BareSymbolButton(QStringLiteral("xmark.circle.fill"), this))
{
    setFixedSize(190, 29);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    // The 14 here and the left margin of 10 are the same numbers paintEvent() uses for the glass;
    // change them together, or the text runs into it.
    row->addSpacing(14); // the magnifying glass, painted
    m_field->setObjectName(QStringLiteral("apps-search-text"));
    m_field->setPlaceholderText(QStringLiteral("Search"));
    m_field->setFrame(false);
    m_field->setFont(TextStyle::body());
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_field, 1);
    m_clear->setObjectName(QStringLiteral("apps-search-clear"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    // The field starts empty, so there is nothing to clear yet.
    m_clear->hide();
    row->addWidget(m_clear);

    // textEdited fires for the user's typing but not for setText() or clear(). A caller can
    // therefore write the text back from its edited() handler without starting a loop.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        emit edited(text);
    });
    // Clearing by code does not fire textEdited, so this handler does that work itself: it hides
    // the button and reports the empty text.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_field->clear();
        m_clear->hide();
        emit edited(QString());
    });
    applyTheme();
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, &AppsSearchField::applyTheme);
}

QString AppsSearchField::text() const
{
    return m_field->text();
}

void AppsSearchField::setText(const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end, so writing back the same text would make
    // it jump while the user types in the middle.
    if (text != m_field->text()) {
        m_field->setText(text);
    }
    // Set here because the textEdited handler does not run for a text set by code.
    m_clear->setVisible(!text.isEmpty());
}

void AppsSearchField::applyTheme()
{
    const QColor ink = ThemeContext::shared().palette().ink;
    // Starts from the field's present palette, so roles not named here keep their colours. The
    // constructor calls this once as well, since the theme's signal comes only with a later
    // change.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::PlaceholderText, withOpacity(ink, 0.55));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    update();
}

void AppsSearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Dims the capsule and the glass; the text field and the clear button paint themselves on
        // top.
        p.setOpacity(0.45);
    }
    p.fillPath(Shapes::capsule(QRectF(rect())), withOpacity(Qt::white, 0.15));
    Symbols::paint(p, QRectF(10, 0, 14, height()), QStringLiteral("magnifyingglass"),
                   ThemeContext::shared().palette().ink, 12);
}

// --- picker ---

AppsPicker::AppsPicker(const QString &label, const QStringList &options, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_options(options),
      m_value(options.isEmpty() ? QString() : options.first())
{
    setAccessibleName(label);
    toolbarButton(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A new menu for each click, so its check mark fits the value of that moment. popup()
        // returns at once, and the attribute deletes the menu after it closes.
        QMenu *menu = buildMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

// Does not emit chosen(), which is kept for picks from the menu. The value is not checked against
// the options: one that is not among them is shown all the same, and the menu then has no check
// mark.
void AppsPicker::setValue(const QString &value)
{
    if (value != m_value) {
        m_value = value;
        update();
    }
}

QMenu *AppsPicker::buildMenu()
{
    auto *menu = new QMenu(this);
    KelvoMenuStyle::apply(menu);
    for (const QString &option : m_options) {
        QAction *action = menu->addAction(option);
        action->setCheckable(true);
        action->setChecked(option == m_value);
        connect(action, &QAction::triggered, this, [this, option] {
            // The value is set before the signal goes out, so a listener finds the picker already
            // up to date. Picking the current option again still emits.
            setValue(option);
            emit chosen(option);
        });
    }
    return menu;
}

QSize AppsPicker::sizeHint() const
{
    return {155, 29};
}

void AppsPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    dimWhenDisabled(p, *this);
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    const QFont font = TextStyle::body();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(palette.ink);
    const qreal labelWidth = fm.horizontalAdvance(m_label);
    p.drawText(QRectF(0, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    // The pop-up button fills the rest: the value and the chevrons on a light bezel.
    const QRectF bezel(labelWidth + 8, 3.5, width() - labelWidth - 8.5, height() - 7);
    p.fillPath(Shapes::continuousRoundedRect(bezel, 6),
               palette.dark() ? withOpacity(Qt::white, 0.16) : withOpacity(Qt::white, 0.7));
    p.strokePath(Shapes::continuousRoundedRect(bezel, 6),
                 QPen(withOpacity(palette.ink, 0.16), 0.8));
    p.drawText(bezel.adjusted(8, 0, -22, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               m_value);
    Symbols::paint(p, QRectF(bezel.right() - 20, bezel.top(), 16, bezel.height()),
                   QStringLiteral("chevron.up.chevron.down"), palette.ink, 9);
}

// --- percentage ---

AppsPercentText::AppsPercentText(const QFont &font, QWidget *parent) : QWidget(parent), m_font(font)
{
    followTheme(this);
}

void AppsPercentText::setText(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        setAccessibleName(text);
        // The width depends on the text, so the layout has to ask again; "9%" and "100%" need
        // different room.
        updateGeometry();
        update();
    }
}

QSize AppsPercentText::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Measured with the same helper that draws the text, so width and drawing agree. A width of
    // 24.3 becomes 25 plus 2, which is 27.
    return {int(std::ceil(TabularDigits::width(fm, m_text))) + 2, int(std::ceil(fm.height()))};
}

void AppsPercentText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(ThemeContext::shared().palette().ink);
    // Right alignment keeps the end of the text in place when the widget is wider than its text.
    TabularDigits::draw(p, QRectF(rect()), Qt::AlignRight, m_text);
}

} // namespace kelvo
