/*
 * Draws the Doctor screen: a header with the run button, a scrolling column of report cards above
 * an operations log box, and a footer with the log and copy buttons. The model's change signal
 * leads to refresh(), which sets the buttons and rebuilds the cards only when the sections differ;
 * the log store's signal leads to refreshLog(). Runs are asked for by raising a count in AppState,
 * which the view compares with the last one it saw. Permissions are read again when the app
 * becomes active or the weather authorisation changes, and a generation number ends outdated
 * re-checks.
 */
#include "features/doctor/DoctorView.h"

#include "core/cli/EngineDisplay.h"
#include "core/safety/OperationLogStore.h"
#include "core/services/WeatherService.h"
#include "design/ActivitySpinner.h"
#include "design/Fonts.h"
#include "design/LocationPermissionAction.h"
#include "design/NotificationPermissionRow.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/sweep/SweepControls.h"
#include "platform/AppActivation.h"
#include "platform/FileReveal.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontInfo>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

constexpr int kSidePadding = 26;
// The widest the cards get, without the side padding; centreColumn() turns any width beyond it
// into margin.
constexpr int kColumnWidth = 1044;
// Meant for 12-point text; buildRow() scales it to the font as drawn.
constexpr qreal kLabelWidth = 154;

// Reads the palette at each call, so a button that holds this function follows a theme change at
// its next paint.
QColor green()
{
    return DoctorView::sectionGreen(ThemeContext::shared().palette().dark());
}

QString dateTimeText(const QDateTime &when)
{
    // The user's locale: numeric date, short time.
    return QLocale().toString(when.toLocalTime(), QLocale::ShortFormat);
}

// The widget is the connection's context, so the connection ends with it. The empty qOverload
// picks the update() that takes no arguments.
void repaintWithTheme(QWidget *widget)
{
    QObject::connect(&ThemeContext::shared(), &ThemeContext::changed, widget,
                     qOverload<>(&QWidget::update));
}

// A rounded panel in the palette's frost tint, with an optional hairline edge inside it.
class RoundPanel : public QWidget
{
public:
    RoundPanel(qreal radius, qreal opacity, bool edge, QWidget *parent = nullptr)
        : QWidget(parent), m_radius(radius), m_opacity(opacity), m_edge(edge)
    {
        repaintWithTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect());
        p.fillPath(Shapes::continuousRoundedRect(frame, m_radius),
                   Shapes::withOpacity(palette.frostTint, m_opacity));
        if (m_edge) {
            // A pen 1 wide straddles its path, so the path is moved in by half of that to keep the
            // whole line inside the panel. The radius shrinks by the same 0.5 to keep the corners
            // parallel.
            p.strokePath(
                Shapes::continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5),
                QPen(palette.frostEdge, 1));
        }
    }

private:
    qreal m_radius;
    qreal m_opacity;
    bool m_edge;
};

// The round run button: the refresh symbol, or a spinner while a check runs.
class RunButton : public QAbstractButton
{
public:
    explicit RunButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Run Doctor"));
        repaintWithTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette.chipFill);
        p.drawEllipse(QRectF(rect()));
        // A disabled button paints only its disc, which leaves the middle free for the spinner
        // that refresh() shows while the model is busy.
        if (isEnabled()) {
            Symbols::paint(p, QRectF(rect()), QStringLiteral("arrow.clockwise"),
                           isDown() ? Shapes::withOpacity(palette.ink, 0.6) : palette.ink, 14);
        }
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Shapes::withOpacity(palette.accent, 0.6), 1.5));
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

// A label-only button: an optional symbol and its text in one colour.
class InkButton : public QAbstractButton
{
public:
    // The colour comes as a function, not a value: it is called at each paint, so the button needs
    // no notice of which colour changed with the theme.
    InkButton(const QString &symbol, const QString &title, const QFont &font,
              std::function<QColor()> color, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_symbol(symbol), m_font(font), m_color(std::move(color))
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        repaintWithTheme(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(m_font);
        const qreal symbol = Symbols::width(m_symbol, m_font.pointSizeF());
        // Must agree with the offsets in paintEvent(): text starts 5 after a symbol, or at the
        // left edge when the symbol has no width. A symbol 14 wide with text 80.2 wide gives
        // ceil(99.2) + 2 = 102.
        const qreal gap = symbol > 0 ? 5 : 0;
        return {int(std::ceil(symbol + gap + fm.horizontalAdvance(text()))) + 2,
                int(std::ceil(fm.height())) + 2};
    }
    // The same as the hint, so that a layout does not squeeze the button until its text is cut
    // off.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = m_color();
        if (isDown()) {
            color = Shapes::withOpacity(color, 0.6);
        }
        const qreal pt = m_font.pointSizeF();
        const qreal symbol = Symbols::width(m_symbol, pt);
        qreal x = 1;
        if (symbol > 0) {
            Symbols::paint(p, QRectF(x, 0, symbol, height()), m_symbol, color, pt);
            x += symbol + 5;
        }
        p.setFont(m_font);
        p.setPen(color);
        p.drawText(QRectF(x, 0, width() - x, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            p.strokePath(
                Shapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4),
                QPen(Shapes::withOpacity(ThemeContext::shared().palette().accent, 0.6), 1.5));
        }
    }

private:
    QString m_symbol;
    QFont m_font;
    std::function<QColor()> m_color;
};

// The copy button: semibold text on a chip-coloured capsule, 34 high.
class CapsuleButton : public QAbstractButton
{
public:
    explicit CapsuleButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        repaintWithTheme(this);
    }
    QSize sizeHint() const override
    {
        // The 36 leaves 18 on either side of the centred text. The width follows the current text,
        // so it changes when setCopied() swaps the label.
        const QFontMetricsF fm(font());
        return {int(std::ceil(fm.horizontalAdvance(text()))) + 36, 34};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so fill, text and focus ring fade together: 0.45 when
        // disabled, 0.7 while pressed.
        p.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.45);
        p.fillPath(Shapes::capsule(QRectF(rect())), palette.chipFill);
        p.setFont(font());
        p.setPen(palette.ink);
        p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            p.strokePath(Shapes::capsule(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)),
                         QPen(Shapes::withOpacity(palette.accent, 0.6), 1.5));
        }
    }
};

// The disclosure toggle of the operations-log box.
class Disclosure : public QAbstractButton
{
public:
    Disclosure(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyle::body());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        repaintWithTheme(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // The text is painted from x = 20, after the chevron's 14-wide box and a gap; 24 covers
        // that offset and leaves 4 to spare.
        return {int(std::ceil(fm.horizontalAdvance(text()))) + 24, int(std::ceil(fm.height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The checked state alone picks the chevron, so the arrow cannot disagree with what
        // toggled() last reported to setExpanded().
        Symbols::paint(p, QRectF(0, 0, 14, height()),
                       isChecked() ? QStringLiteral("chevron.down")
                                   : QStringLiteral("chevron.right"),
                       palette.secondaryInk, 11);
        p.setFont(font());
        p.setPen(palette.ink);
        p.drawText(QRectF(20, 0, width() - 20, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            p.strokePath(
                Shapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4),
                QPen(Shapes::withOpacity(palette.accent, 0.6), 1.5));
        }
    }
};

// The footer's bar: the frost tint reaching the window's edges, a divider along its top.
class FooterBar : public QWidget
{
public:
    explicit FooterBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(60);
        repaintWithTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPainter p(this);
        p.fillRect(rect(), Shapes::withOpacity(palette.frostTint, 0.91));
        p.fillRect(QRect(0, 0, width(), 1), Shapes::withOpacity(palette.ink, 0.12));
    }
};

// Outside text as the row's value: plain, selectable, wrapped onto as many lines as it needs.
ThemedLabel *valueLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new ThemedLabel(text, font, &ThemedLabel::ink, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Fills in only the functions left empty and keeps the ones given, so the rest of the view can
// call all three without testing them first. The re-check delays pass through unchanged.
DoctorView::Services withDefaults(DoctorView::Services services)
{
    if (!services.openPrivacy) {
        services.openPrivacy = [](const QString &anchor) {
            PermissionsHelper::openPrivacy(anchor);
        };
    }
    if (!services.reveal) {
        services.reveal = [](const QString &path) { FileReveal::reveal(path); };
    }
    if (!services.openFolder) {
        services.openFolder = [](const QString &folder) {
            Workspace::shared().openUrl(QUrl::fromLocalFile(folder));
        };
    }
    return services;
}

} // namespace

QColor DoctorView::sectionGreen(bool dark)
{
    // The lighter green is for the dark theme, the deep one for the light theme, so that the text
    // stands out from its panel in both.
    return dark ? QColor::fromRgbF(0.40f, 0.86f, 0.62f) : QColor::fromRgbF(0.01f, 0.39f, 0.26f);
}

DoctorView::DoctorView(std::shared_ptr<DoctorViewModel> model, AppState &state, QWidget *parent)
    : DoctorView(std::move(model), state, Services(), parent)
{
}

// The run count is taken over as it stands, so a run requested before this view existed does not
// look like a new one here. It is not lost: runOnDemand() looks at the count itself when the
// screen is shown.
DoctorView::DoctorView(std::shared_ptr<DoctorViewModel> model, AppState &state, Services services,
                       QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_state(state),
      m_services(withDefaults(std::move(services))), m_lastDoctorRun(state.doctorRun())
{
    setObjectName(QStringLiteral("doctor-view"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());

    // The scroll area with the waiting indicator over its centre.
    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("doctor-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The margins depend on the viewport's width, which can differ from the view's own, so its
    // resize events are watched in eventFilter().
    m_scroll->viewport()->installEventFilter(this);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("doctor-column"));
    m_column->setAutoFillBackground(false);
    m_cards = new QVBoxLayout(m_column);
    m_cards->setContentsMargins(kSidePadding, 0, kSidePadding, 20);
    m_cards->setSpacing(14);
    // The log box stays in the column for the life of the view. refresh() uses it as the mark
    // where the cards end, so it must be in the layout before the first refresh.
    m_logBox = buildLogBox();
    m_cards->addWidget(m_logBox);
    m_cards->addStretch(1);
    m_scroll->setWidget(m_column);
    // The scroll area paints its page by default; the column sits on the backdrop as it is.
    m_column->setAutoFillBackground(false);
    useSlimScrollBar(m_scroll);
    body->addWidget(m_scroll, 0, 0);

    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("doctor-waiting"));
    auto *waiting = new QHBoxLayout(m_waiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    waiting->addWidget(new ActivitySpinner(m_waiting));
    auto *waitingText = new ThemedLabel(QStringLiteral("Checking this Mac…"), TextStyle::body(),
                                        &ThemedLabel::secondaryInk, m_waiting);
    waitingText->setObjectName(QStringLiteral("doctor-waiting-text"));
    waiting->addWidget(waitingText);
    // Shares the grid cell of the scroll area. Being created later, it is stacked above it, and
    // the alignment keeps it at its own size in the centre.
    body->addWidget(m_waiting, 0, 0, Qt::AlignCenter);
    root->addLayout(body, 1);
    root->addWidget(buildFooter());

    // From here on the view reacts to signals. The widgets that the slots touch have been built
    // above, which the slots rely on, as they do not test the pointers.
    connect(m_model.get(), &DoctorViewModel::changed, this, &DoctorView::refresh);
    connect(&m_state.operationLog(), &OperationLogStore::changed, this, &DoctorView::refreshLog);
    connect(&AppActivation::shared(), &AppActivation::activeChanged, this, [this](bool active) {
        if (active) {
            activated();
        }
    });
    connect(&m_state.weather(), &WeatherService::changed, this, &DoctorView::authorizationChanged);
    connect(&m_state, &AppState::requestsChanged, this, [this] {
        // The signal alone does not say that a run was asked for, so the count decides. The new
        // count is stored even while the view is hidden; the run then follows from showEvent(), as
        // runOnDemand() probes for a count above 0.
        if (m_state.doctorRun() != m_lastDoctorRun) {
            m_lastDoctorRun = m_state.doctorRun();
            if (isVisible()) {
                runOnDemand();
            }
        }
    });
    // The signals tell only of later changes, so the state that is already there is drawn once by
    // hand.
    refresh();
    refreshLog();
}

DoctorView::~DoctorView() = default;

QWidget *DoctorView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("doctor-header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 13);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto *title = new ThemedLabel(QStringLiteral("Doctor"), Fonts::system(34, QFont::Bold),
                                  &ThemedLabel::ink, header);
    title->setObjectName(QStringLiteral("doctor-title"));
    auto *subtitle = new ThemedLabel(
        QStringLiteral("Check Mac and Kelvo status. Attach this report when reporting a problem."),
        TextStyle::body(), &ThemedLabel::secondaryInk, header);
    subtitle->setObjectName(QStringLiteral("doctor-subtitle"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    row->addStretch(0);

    auto *run = new RunButton(header);
    run->setObjectName(QStringLiteral("doctor-run"));
    // The click only raises the shared count. The probe starts from the requestsChanged
    // connection, so a count raised elsewhere takes the same path as this button.
    connect(run, &QAbstractButton::clicked, this,
            [this] { m_state.setDoctorRun(m_state.doctorRun() + 1); });
    auto *spinner = new ActivitySpinner(run);
    // The spinner is a child of the button without a layout, so it is centred by hand; one 16 wide
    // would sit at (30 - 16) / 2 = 7. This holds because the button's size is fixed.
    spinner->move((run->width() - spinner->width()) / 2, (run->height() - spinner->height()) / 2);
    spinner->hide();
    m_runButton = run;
    m_spinner = spinner;
    row->addWidget(run, 0, Qt::AlignTop);
    return header;
}

QWidget *DoctorView::buildFooter()
{
    auto *footer = new FooterBar(this);
    footer->setObjectName(QStringLiteral("doctor-footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    auto *reveal = new InkButton(
        QStringLiteral("folder"), QStringLiteral("Show Operations Log in Finder"),
        Fonts::system(12, QFont::Medium),
        [] { return ThemeContext::shared().palette().secondaryInk; }, footer);
    reveal->setObjectName(QStringLiteral("doctor-reveal"));
    connect(reveal, &QAbstractButton::clicked, this, &DoctorView::revealLog);
    row->addWidget(reveal, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *copy = new CapsuleButton(footer);
    copy->setObjectName(QStringLiteral("doctor-copy"));
    copy->setFont(Fonts::system(13, QFont::DemiBold));
    copy->setText(QStringLiteral("Copy Report"));
    copy->setToolTip(QStringLiteral(
        "Copies all six sections, including process names. Log entries stay private."));
    connect(copy, &QAbstractButton::clicked, this, &DoctorView::copyReport);
    m_copyButton = copy;
    row->addWidget(copy, 0, Qt::AlignVCenter);
    return footer;
}

QWidget *DoctorView::buildLogBox()
{
    // Made without a parent; adding it to the column's layout in the constructor gives it one. The
    // same goes for the cards from buildCard().
    auto *box = new RoundPanel(12, 0.76, false);
    box->setObjectName(QStringLiteral("doctor-log-box"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto *toggle = new Disclosure(QStringLiteral("Operations log (tail)"), box);
    toggle->setObjectName(QStringLiteral("doctor-log-toggle"));
    connect(toggle, &QAbstractButton::toggled, this, &DoctorView::setExpanded);
    m_logToggle = toggle;
    column->addWidget(toggle);

    m_logContent = new QWidget(box);
    m_logContent->setObjectName(QStringLiteral("doctor-log-content"));
    m_logLines = new QVBoxLayout(m_logContent);
    m_logLines->setContentsMargins(12, 12, 12, 12);
    m_logLines->setSpacing(8);
    // Matches the toggle, which starts unchecked and sends no toggled() for that state.
    m_logContent->hide();
    column->addWidget(m_logContent);
    return box;
}

// Turns one label and value into a line, then adds a button where the row is a permission not yet
// granted. The choice rests on the exact label and on the value being kGranted, so a label
// reworded in the model without a change here loses its button.
QWidget *DoctorView::buildRow(const DoctorSection::Row &row, QWidget *parent)
{
    const auto &[label, value] = row;
    const QFont font = Fonts::monospaced(12, QFont::Medium);
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("doctor-row"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *name = new ThemedLabel(label, font, &ThemedLabel::secondaryInk, line);
    name->setObjectName(QStringLiteral("doctor-label"));
    // 154 beside text of 12 points: kept in that proportion to the text as drawn here.
    const qreal em = QFontInfo(font).pointSizeF() * logicalDpiY() / 72.0;
    // The size in points becomes pixels, and the width follows it. Text of 12 points at 72 dpi is
    // 12 pixels, giving 154; at 96 dpi it is 16 pixels, giving 205.3, rounded up to 206.
    name->setFixedWidth(int(std::ceil(kLabelWidth / 12.0 * em)));
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(name, 0, Qt::AlignTop);
    auto *text = valueLabel(value, font, line);
    text->setObjectName(QStringLiteral("doctor-value"));
    // A screen reader would otherwise meet the value without knowing what it belongs to.
    text->setAccessibleName(label);
    layout->addWidget(text, 1, Qt::AlignTop);

    const bool granted = value == DoctorViewModel::kGranted;
    if (label == QLatin1String("Location (weather)") && !granted) {
        auto *action = new LocationPermissionAction(m_state.weather(), line);
        action->setObjectName(QStringLiteral("doctor-location-action"));
        layout->addWidget(action, 0, Qt::AlignTop);
    }
    // Capturing by reference is fine as the helper is called only within this function. The click
    // handler inside it outlives the call and therefore copies the anchor.
    const auto settingsButton = [&](const QString &anchor) {
        auto *open = new InkButton(QString(), QStringLiteral("Open Settings"), font, &green, line);
        open->setObjectName(QStringLiteral("doctor-open-settings"));
        open->setProperty("anchor", anchor);
        connect(open, &QAbstractButton::clicked, this,
                [this, anchor] { m_services.openPrivacy(anchor); });
        layout->addWidget(open, 0, Qt::AlignTop);
    };
    if (label == QLatin1String("Full Disk Access") && !granted) {
        settingsButton(QStringLiteral("AllFiles"));
    }
    if (label == QLatin1String("Accessibility") && !granted) {
        settingsButton(QStringLiteral("Accessibility"));
    }
    return line;
}

// Builds a whole card from one section and keeps no link to it; a changed section gets a new card
// through refresh().
QWidget *DoctorView::buildCard(const DoctorSection &section)
{
    auto *card = new RoundPanel(15, 0.86, true);
    card->setObjectName(QStringLiteral("doctor-card"));
    card->setProperty("title", section.title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(7);
    QFont titleFont = Fonts::system(12, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    // The colour function receives the palette, so the title can change between the two greens
    // without the card being rebuilt.
    auto *title = new SymbolLabel(
        section.symbol, section.title.toUpper(), titleFont,
        [](const KelvoThemePalette &p) { return sectionGreen(p.dark()); }, card);
    title->setObjectName(QStringLiteral("doctor-card-title"));
    column->addWidget(title);
    for (const DoctorSection::Row &row : section.rows) {
        column->addWidget(buildRow(row, card));
    }
    // The notification row is a widget added by the view and not one of the section's rows, so it
    // takes no part in the comparison that decides on a rebuild.
    if (section.title == DoctorViewModel::kPermissionsTitle) {
        auto *notifications = new NotificationPermissionRow(card);
        notifications->setObjectName(QStringLiteral("doctor-notification-row"));
        notifications->setFont(TextStyle::callout());
        column->addWidget(notifications);
    }
    return card;
}

// Brings the screen in line with the model and can be called at any time, as it works from the
// current state and not from what changed.
void DoctorView::refresh()
{
    const bool busy = m_model->busy();
    const QList<DoctorSection> &sections = m_model->sections();
    m_runButton->setEnabled(!busy);
    m_runButton->setToolTip(runHelp());
    m_spinner->setVisible(busy);
    // Only a check with nothing to show yet gets the large indicator. During a later check the old
    // cards stay, and the spinner in the run button is the sole sign of work.
    m_waiting->setVisible(sections.isEmpty() && busy);
    m_copyButton->setEnabled(!busy && !sections.isEmpty());
    m_logBox->setVisible(!sections.isEmpty());

    // Compares titles, symbols and rows in order. Without this test each change signal would
    // replace the cards, and text selected in a value would be lost. One differing value is enough
    // to rebuild them all.
    if (sections != m_shown) {
        // The cards stand before the log box; the old ones go, the new ones take their place.
        while (m_cards->count() > 0 && m_cards->itemAt(0)->widget() != m_logBox) {
            // takeAt() only takes the item out of the layout; the widget and the item must both be
            // deleted. The loop stops at the log box, which is kept.
            QLayoutItem *item = m_cards->takeAt(0);
            delete item->widget();
            delete item;
        }
        for (qsizetype i = 0; i < sections.size(); ++i) {
            // Each insertion pushes the log box down by one: with six sections the cards take
            // places 0 to 5, and the box moves to 6, before the stretch.
            m_cards->insertWidget(int(i), buildCard(sections.at(i)));
        }
        m_shown = sections;
    }
    const QString report = m_model->report();
    // "Copied" speaks of the report that was on show at the time, so a different report brings
    // back the plain label.
    if (report != m_lastReport) {
        m_lastReport = report;
        setCopied(false);
    }
}

// Rebuilds the log lines from nothing on each change of the store, even while the box is closed,
// so opening it has only to show them.
void DoctorView::refreshLog()
{
    // takeAt() returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_logLines->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    const QList<HistoryEntry> &entries = m_state.operationLog().entries();
    const QFont font = Fonts::monospaced(12);
    if (entries.isEmpty()) {
        auto *empty = new ThemedLabel(QStringLiteral("No operations recorded yet."), font,
                                      &ThemedLabel::ink, m_logContent);
        empty->setObjectName(QStringLiteral("doctor-log-empty"));
        m_logLines->addWidget(empty);
        return;
    }
    QFont bold = font;
    bold.setBold(true);
    // Takes entries from the front of the store's list, in its order, and no more than kLogTail of
    // them; a shorter list is shown in full.
    for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), kLogTail); ++i) {
        const HistoryEntry &entry = entries.at(i);
        auto *line = new QWidget(m_logContent);
        line->setObjectName(QStringLiteral("doctor-log-entry"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *stamp =
            new ThemedLabel(dateTimeText(entry.date()), font, &ThemedLabel::secondaryInk, line);
        stamp->setObjectName(QStringLiteral("doctor-log-stamp"));
        auto *kind = new ThemedLabel(entry.kind, bold, &ThemedLabel::ink, line);
        kind->setObjectName(QStringLiteral("doctor-log-kind"));
        // Only the summary goes through EngineDisplay before it is shown; the kind appears as it
        // was recorded.
        auto *summary = valueLabel(EngineDisplay::message(entry.summary), font, line);
        summary->setObjectName(QStringLiteral("doctor-log-summary"));
        row->addWidget(stamp, 0, Qt::AlignTop);
        row->addWidget(kind, 0, Qt::AlignTop);
        row->addWidget(summary, 1, Qt::AlignTop);
        m_logLines->addWidget(line);
    }
}

// The text is fixed when refresh() sets it as the tooltip, so the time in it is that of the last
// finished check the model knew at that point.
QString DoctorView::runHelp() const
{
    const std::optional<QDateTime> &checked = m_model->checked();
    return checked ? QStringLiteral("Refresh report · Checked ") + dateTimeText(*checked)
                   : QStringLiteral("Run Doctor");
}

void DoctorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Those are not a new visit to the screen and must not start another run.
    if (event->spontaneous()) {
        return;
    }
    centreColumn();
    // The keyed tasks start with the screen: the run, and the current authorisation.
    runOnDemand();
    // An empty value equals no authorisation, so the call below goes through and each visit reads
    // the permissions again, even if nothing has changed since the last one.
    m_lastAuthorization.reset();
    authorizationChanged();
}

void DoctorView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        ++m_recheckGeneration; // the re-check's waits end with the screen
    }
}

bool DoctorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        centreColumn();
    }
    // The filter only looks on: the resize still reaches the viewport.
    return QWidget::eventFilter(watched, event);
}

void DoctorView::centreColumn()
{
    // At most 1044 wide with 26 at either side, centred in the width there is.
    const int width = m_scroll->viewport()->width();
    // A viewport 1400 wide gives (1400 - 1044) / 2 = 178 at either side. At 1000 the sum is
    // negative, so the padding of 26 applies and the cards get 948.
    const int side = std::max(kSidePadding, (width - kColumnWidth) / 2);
    m_cards->setContentsMargins(side, 0, side, 20);
}

// Called when the screen is shown and when the count changes while it is visible. A model that has
// never checked is probed in any case; one that has is probed again only if a run was requested,
// so with a count of 0 a second visit shows the report at hand.
void DoctorView::runOnDemand()
{
    setCopied(false);
    if (!m_model->checked() || m_state.doctorRun() > 0) {
        // The check holds its model; it ends even when this screen goes first.
        m_model->probe();
    }
}

void DoctorView::activated()
{
    ++m_permissionRefresh;
    // The new number makes any earlier series of re-checks outdated, so switching to the app
    // repeatedly leaves one series running and not several.
    const quint64 generation = ++m_recheckGeneration;
    // Starts from the event loop, after the activation signal has been dealt with.
    QTimer::singleShot(0, this, [this, generation] { recheck(generation, 0); });
}

// Runs a series of permission checks, each scheduling the next with attempt + 1. It ends when the
// delays run out, when a newer generation has begun, or when Full Disk Access is found granted.
// With delays of 0 and 500 it checks at once and again 500 ms later. The other permissions are
// refreshed along the way but do not end the series.
void DoctorView::recheck(quint64 generation, int attempt)
{
    if (generation != m_recheckGeneration || attempt >= m_services.recheckDelaysMs.size()) {
        return;
    }
    const int wait = m_services.recheckDelaysMs.at(attempt);
    const auto step = [this, generation, attempt] {
        // Tested again here because the generation can move on during the wait, through
        // hideEvent() or a new activation.
        if (generation != m_recheckGeneration) {
            return; // cancelled
        }
        ++m_permissionRechecks;
        m_model->refreshPermissions();
        for (const DoctorSection &section : m_model->sections()) {
            if (section.title == DoctorViewModel::kPermissionsTitle) {
                // Points into the section's own row, or is null if there is no such row, hence the
                // test before it is read.
                const QString *access = section.value(QStringLiteral("Full Disk Access"));
                if (access && *access == DoctorViewModel::kGranted) {
                    return;
                }
                // A title occurs once in a report, so the remaining sections need no look.
                break;
            }
        }
        recheck(generation, attempt + 1);
    };
    if (wait > 0) {
        // With the view as context the timer does not fire once the view is gone, so the captured
        // pointer stays valid. The precise type avoids the slack that Qt's default coarse timers
        // allow.
        QTimer::singleShot(wait, Qt::PreciseTimer, this, step);
    } else {
        // A delay of 0 runs in place. Such calls nest, but no deeper than the list of delays is
        // long.
        step();
    }
}

void DoctorView::authorizationChanged()
{
    const int now = int(m_state.weather().authorization());
    // The weather service's signal does not say what changed, so only a different authorisation
    // gets past this point.
    if (m_lastAuthorization == now) {
        return;
    }
    m_lastAuthorization = now;
    // Put off until control is back in the event loop, outside the service's signal. New
    // permission values can make refresh() delete the cards, and the location action on one of
    // them works with that same service.
    QTimer::singleShot(0, this, [this] { m_model->refreshPermissions(); });
}

void DoctorView::copyReport()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString report = m_model->report();
    clipboard->clear();
    clipboard->setText(report);
    // Reads the clipboard back and says "Copied" only if the report is really there, so a write
    // that did not take leaves the label as "Copy Report".
    setCopied(clipboard->text() == report);
}

// Without a path nothing happens. A log file that does not exist yet cannot be revealed, so its
// folder is opened instead: for /a/b/ops.log that is /a/b.
void DoctorView::revealLog()
{
    const QString path = m_state.operationLog().url();
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo::exists(path)) {
        m_services.reveal(path);
    } else {
        m_services.openFolder(QFileInfo(path).absolutePath());
    }
}

void DoctorView::setCopied(bool copied)
{
    m_copied = copied;
    auto *button = static_cast<QAbstractButton *>(m_copyButton);
    button->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy Report"));
    // The capsule's width comes from its text, and "Copied" is shorter than "Copy Report", so the
    // layout has to ask for the size again.
    button->updateGeometry();
    button->update();
}

void DoctorView::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // Hiding the content keeps its lines, and the layout closes the space it took.
    m_logContent->setVisible(expanded);
}

} // namespace kelvo
