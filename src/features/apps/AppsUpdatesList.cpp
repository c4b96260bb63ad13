/*
 * Paints pending updates and installed apps as rows of one list and turns clicks on their painted
 * buttons into signals. The entries say which rows exist and the context says how they behave; the
 * delegate reads both from the list while painting. Painting and hit testing go through the same
 * size helpers and layoutRow(), so a button takes clicks where it is drawn, and a change to one
 * side has to be made on the other. A press is remembered in m_pressed and acted on at release.
 * The installing row's progress is a real widget laid over the painted row, so placeProgress() has
 * to run whenever rows, context, scroll position or size change.
 */
#include "features/apps/AppsUpdatesList.h"

#include "core/models/TextLines.h"
#include "core/services/UpdateChecker.h"
#include "design/BorderedButton.h"
#include "design/LinearProgressBar.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/apps/AppsControls.h"
#include "features/apps/AppsRows.h"
#include "features/apps/AppsView.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>

namespace kelvo {

using Shapes::withOpacity;
using Entry = AppsUpdatesList::Entry;
using Kind = AppsUpdatesList::Entry::Kind;
using Trailing = AppsUpdatesList::Trailing;

namespace {

// Used for measuring as well as painting the Update button, so that its width fits what is drawn.
const QString kUpdateSymbol = QStringLiteral("arrow.down.circle");

using Small = BorderedButton::ControlSize;
using Bordered = BorderedButton::Style;

// Measures each control with the title and style that paintUpdate() draws it with. None returns a
// default QSizeF, which is invalid in Qt; layoutRow() gets the same for the secondary control that
// an installed row lacks.
QSizeF trailingSize(Trailing trailing)
{
    switch (trailing) {
    case Trailing::Pinned:
        return {QFontMetricsF(TextStyle::body()).horizontalAdvance(QStringLiteral("Pinned")) + 2,
                QFontMetricsF(TextStyle::body()).height()};
    case Trailing::Progress:
        return {AppsUpdatesList::kProgressWidth, 34};
    case Trailing::Update:
        return PrimaryKelvoButton::sizeFor(QStringLiteral("Update"), kUpdateSymbol);
    case Trailing::OpenApp:
        return BorderedButton::sizeFor(QStringLiteral("Open app"), QString(), Bordered::Bordered,
                                       Small::Regular);
    case Trailing::None:
        break;
    }
    return {};
}

// An update row's secondary control is its "Ignore updates" or "Restore" button.
using AppsRows::layoutRow;
using RowLayout = AppsRows::RowLayout;

// The width depends on the title, so the button is wider for "Ignore updates" than for "Restore",
// and painting and hit testing both have to pass the current title.
QSizeF ignoreSize(const QString &title)
{
    return BorderedButton::sizeFor(title, QString(), Bordered::Bordered, Small::Small);
}

QSizeF openSize()
{
    return BorderedButton::sizeFor(QStringLiteral("Open"), QString(), Bordered::Bordered,
                                   Small::Regular);
}

// The installing row's block: the phase and the percentage over the bar.
class ProgressBlock : public QWidget
{
public:
    explicit ProgressBlock(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("apps-update-progress"));
        // The block covers part of a row, and this lets the list beneath go on getting the mouse.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        phase = new ThemedLabel(QString(), TextStyle::caption());
        phase->setObjectName(QStringLiteral("apps-update-phase"));
        // The phase gives way first in a narrow block, so the percentage keeps its full width
        // beside it.
        phase->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        phase->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        percent = new AppsPercentText(TextStyle::caption());
        percent->setObjectName(QStringLiteral("apps-update-percent"));
        line->addWidget(phase, 1);
        line->addWidget(percent);
        column->addLayout(line);
        bar = new LinearProgressBar;
        column->addWidget(bar);
    }
    // Fills the block but does not make it visible: it hides QWidget::show() by name, and
    // placeProgress() calls setVisible() itself. A fraction of 0.42 sets the bar to 0.42 and shows
    // the percentage; without a fraction the percentage is hidden and the bar runs as
    // indeterminate.
    void show(const QString &text, std::optional<double> fraction)
    {
        phase->setText(TextLines::singleLine(text));
        percent->setVisible(fraction.has_value());
        percent->setText(fraction ? AppsView::percentText(*fraction) : QString());
        // A value ends the sweep, so the sweep is set after it.
        bar->setValue(fraction.value_or(0));
        bar->setIndeterminate(!fraction);
        // The percentage came or went: lay the line out again at once.
        layout()->activate();
    }

    ThemedLabel *phase;
    AppsPercentText *percent;
    LinearProgressBar *bar;
};

// A row's text for the screen reader and the display role.
QVariant entryText(const Entry &entry, int role)
{
    // Other roles get no value, as the delegate paints straight from the entries and does not ask
    // the model for fonts, icons or colours.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    switch (entry.kind) {
    case Kind::Update:
        return TextLines::singleLine(UpdateChecker::label(entry.update));
    case Kind::Installed:
        return TextLines::singleLine(entry.app.name);
    case Kind::Title:
        // A title "Updates" with a count of 4 reads "Updates 4".
        return entry.text + QLatin1Char(' ') + QString::number(entry.count);
    case Kind::Empty:
        return entry.text;
    }
    return {};
}

} // namespace

// Holds no state beyond the list pointer and reads the list's private members on each call. A
// change to m_pressed or m_context therefore needs a viewport update to be seen.
class AppsUpdatesDelegate : public QStyledItemDelegate
{
public:
    explicit AppsUpdatesDelegate(AppsUpdatesList *list) : QStyledItemDelegate(list), m_list(list) {}

    // The height depends on the entry's kind alone, never on the context, which is why
    // setContext() can repaint without a new layout. The spacing is part of the item, so the gap
    // under a row belongs to that row's index.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        int height = 0;
        switch (m_list->m_entries.at(index.row()).kind) {
        case Kind::Update:
            height = AppsUpdatesList::kUpdateHeight;
            break;
        case Kind::Installed:
            height = AppsUpdatesList::kInstalledHeight;
            break;
        case Kind::Title:
            height = AppsRows::sectionTitleHeight();
            break;
        case Kind::Empty:
            height = int(std::ceil(QFontMetricsF(TextStyle::body()).height())) + 32;
            break;
        }
        return QSize(option.rect.width(), height + AppsUpdatesList::kSpacing);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const Entry &entry = m_list->m_entries.at(index.row());
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Takes the spacing that sizeHint() added off again, as partRect() does.
        const QRectF box(option.rect.x(), option.rect.y(), option.rect.width(),
                         option.rect.height() - AppsUpdatesList::kSpacing);
        switch (entry.kind) {
        case Kind::Update:
            paintUpdate(*painter, box, index.row(), entry, palette);
            break;
        case Kind::Installed:
            paintInstalled(*painter, box, index.row(), entry);
            break;
        case Kind::Title:
            AppsRows::paintSectionTitle(*painter, box, entry.text, entry.count);
            break;
        case Kind::Empty:
            painter->setFont(TextStyle::body());
            painter->setPen(palette.ink);
            painter->drawText(box.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              entry.text);
            break;
        }
        painter->restore();
    }

private:
    // The row has to match as well as the part, or the same button would look pressed in every
    // row.
    bool down(int row, AppsUpdatesList::Part part) const
    {
        return m_list->m_pressed.row == row && m_list->m_pressed.part == part;
    }

    void paintUpdate(QPainter &p, const QRectF &row, int index, const Entry &entry,
                     const KelvoThemePalette &palette) const
    {
        const AppUpdateItem &item = entry.update;
        // Painted first, so that the icon, text and buttons lie on top of the fill.
        if (const qreal opacity = m_list->fillOpacity(entry); opacity > 0) {
            p.fillPath(Shapes::continuousRoundedRect(row, 12), withOpacity(palette.ink, opacity));
        }
        const Trailing trailing = m_list->trailingFor(item);
        const QString ignore = m_list->ignoreTitle();
        const RowLayout layout = layoutRow(row, trailingSize(trailing), ignoreSize(ignore));
        AppsRows::paintIcon(p, layout.icon, AppsView::icon(item.appPath));
        AppsRows::paintNameBlock(
            p, layout.text, UpdateChecker::label(item), [&](const QRectF &line) {
                // version → latest · label, 6 points apart.
                qreal x = line.left();
                // Draws one text and moves x past it, eliding to what is left of the line. On a
                // line from 0 to 200, a version 40 wide moves x to 46, a 10 wide arrow moves it to
                // 62, and the latest version then has 138. Once x is past the end, the room is
                // held at 0.
                const auto piece = [&](const QString &text, const QFont &font,
                                       const QColor &color) {
                    const QFontMetricsF fm(font);
                    const qreal room = std::max<qreal>(0, line.right() - x);
                    const QString shown =
                        fm.elidedText(TextLines::singleLine(text), Qt::ElideRight, room);
                    p.setFont(font);
                    p.setPen(color);
                    p.drawText(QRectF(x, line.top(), room, line.height()),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
                    x += fm.horizontalAdvance(shown) + 6;
                };
                piece(item.version, TextStyle::body(), palette.secondaryInk);
                const qreal arrow = Symbols::width(QStringLiteral("arrow.right"), 10);
                Symbols::paint(p, QRectF(x, line.top(), arrow, line.height()),
                               QStringLiteral("arrow.right"), palette.secondaryInk, 10);
                x += arrow + 6;
                piece(item.latest, TextStyle::body(QFont::Bold), palette.accent);
                const QString label = AppsUpdatesList::sourceLabel(item);
                if (!label.isEmpty()) {
                    piece(label, TextStyle::body(), palette.secondaryInk);
                }
            });

        BorderedButton::State ignoreState;
        // The enabled looks here and below mirror partEnabled(), which decides whether a click
        // counts; the two have to change together.
        ignoreState.enabled = !m_list->m_context.busy;
        ignoreState.down = down(index, AppsUpdatesList::Part::Ignore);
        BorderedButton::paint(p, layout.secondary, ignore, QString(), Bordered::Bordered,
                              Small::Small, ignoreState);
        const bool trailingDown = down(index, AppsUpdatesList::Part::Trailing);
        switch (trailing) {
        case Trailing::Pinned:
            p.setFont(TextStyle::body());
            p.setPen(palette.secondaryInk);
            p.drawText(layout.trailing, Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("Pinned"));
            break;
        case Trailing::Update:
            PrimaryKelvoButton::paint(p, layout.trailing, QStringLiteral("Update"), kUpdateSymbol,
                                      !m_list->m_context.busy, trailingDown);
            break;
        // Stays enabled while busy, since partEnabled() lets an app be opened at any time.
        case Trailing::OpenApp: {
            BorderedButton::State state;
            state.down = trailingDown;
            BorderedButton::paint(p, layout.trailing, QStringLiteral("Open app"), QString(),
                                  Bordered::Bordered, Small::Regular, state);
            break;
        }
        case Trailing::Progress: // the live block lies over it
        case Trailing::None:
            break;
        }
    }

    void paintInstalled(QPainter &p, const QRectF &row, int index, const Entry &entry) const
    {
        const InstalledUpdates::App &app = entry.app;
        // An installed row has no secondary control, and partRect() passes the same empty size to
        // get the same button place.
        const RowLayout layout = layoutRow(row, openSize(), {});
        AppsRows::paintIcon(p, layout.icon, AppsView::icon(app.path));
        AppsRows::paintNameBlock(p, layout.text, app.name,
                                 TextLines::singleLine(app.version) + AppsView::installedMark(app));
        BorderedButton::State state;
        state.down = down(index, AppsUpdatesList::Part::Trailing);
        BorderedButton::paint(p, layout.trailing, QStringLiteral("Open"), QString(),
                              Bordered::Bordered, Small::Regular, state);
    }

    AppsUpdatesList *m_list;
};

// The model keeps no entries of its own: its two callbacks read m_entries when asked. Whoever
// replaces m_entries has to reset the model, as setEntries() does.
AppsUpdatesList::AppsUpdatesList(QWidget *parent)
    : HoverListView(parent),
      m_model(new AppsRows::EntryModel(
          this, [this] { return int(m_entries.size()); },
          [this](int row, int role) { return entryText(m_entries.at(row), role); }))
{
    setObjectName(QStringLiteral("apps-updates-list"));
    setModel(m_model);
    setItemDelegate(new AppsUpdatesDelegate(this));
    // A child of the viewport, because partRect() gives its place in viewport coordinates.
    m_progress = new ProgressBlock(viewport());
    m_progress->hide();
    // The block's place comes from the row's visual rectangle, which moves with the scroll
    // position.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &AppsUpdatesList::placeProgress);
    connect(&ThemeContext::shared(), &ThemeContext::changed, viewport(),
            qOverload<>(&QWidget::update));
}

// An equal list returns early, so a refresh without changes does not cancel a press in progress.
// Otherwise the press is dropped, because its row number refers to the old entries.
void AppsUpdatesList::setEntries(const QList<Entry> &entries)
{
    if (entries == m_entries) {
        return;
    }
    m_entries = entries;
    m_pressed = {};
    m_model->reset();
    // A model reset leaves the item layout for later. It is done now so that placeProgress()
    // measures the new rows.
    executeDelayedItemsLayout();
    placeProgress();
}

void AppsUpdatesList::setContext(const Context &context)
{
    if (context == m_context) {
        return;
    }
    m_context = context;
    viewport()->update();
    placeProgress();
}

// The order of the tests is the rule. The ignored list shows no trailing control at all, and a
// pinned item stays "Pinned" even if its id is the active one. An item that is neither from
// Homebrew nor direct gets "Open app" if it has a path, else nothing.
Trailing AppsUpdatesList::trailingFor(const AppUpdateItem &item, const Context &context)
{
    if (context.showIgnored) {
        return Trailing::None;
    }
    if (item.pinned) {
        return Trailing::Pinned;
    }
    if (context.activeID == item.id) {
        return Trailing::Progress;
    }
    if (item.source == UpdateSource::Homebrew || UpdateChecker::direct(item)) {
        return Trailing::Update;
    }
    return item.appPath ? Trailing::OpenApp : Trailing::None;
}

// The separating dot is part of the label, so it goes away together with an empty one.
QString AppsUpdatesList::sourceLabel(const AppUpdateItem &item)
{
    if (item.source != UpdateSource::Homebrew) {
        return QString();
    }
    return item.isCask ? QStringLiteral("· Homebrew app") : QStringLiteral("· Homebrew package");
}

QString AppsUpdatesList::ignoreTitle() const
{
    return m_context.showIgnored ? QStringLiteral("Restore") : QStringLiteral("Ignore updates");
}

// The hover is compared by the update's id and not by row number, so the fill stays with the item
// when the rows move.
qreal AppsUpdatesList::fillOpacity(const Entry &entry) const
{
    return entry.kind == Kind::Update && hover() == entry.update.id ? 0.09 : 0;
}

// Gives an empty rectangle for a bad index, for Part::None, for titles and the empty text, and for
// the Ignore part of an installed row. toAlignedRect() rounds outwards, so a control from 10.4 to
// 20.6 takes clicks from 10 to 21.
QRect AppsUpdatesList::partRect(int index, Part part) const
{
    if (index < 0 || index >= m_entries.size() || part == Part::None) {
        return {};
    }
    const Entry &entry = m_entries.at(index);
    const QRect visual = visualRect(m_model->index(index));
    const QRectF row(visual.x(), visual.y(), visual.width(), visual.height() - kSpacing);
    if (entry.kind == Kind::Installed) {
        return part == Part::Trailing ? layoutRow(row, openSize(), {}).trailing.toAlignedRect()
                                      : QRect();
    }
    if (entry.kind != Kind::Update) {
        return {};
    }
    const RowLayout layout =
        layoutRow(row, trailingSize(trailingFor(entry.update)), ignoreSize(ignoreTitle()));
    return (part == Part::Ignore ? layout.secondary : layout.trailing).toAlignedRect();
}

// Part::None is not tested for here: on an update row it gets the trailing control's answer. The
// release handler rules that part out before it acts.
bool AppsUpdatesList::partEnabled(const Entry &entry, Part part) const
{
    if (entry.kind == Kind::Installed) {
        return part == Part::Trailing;
    }
    if (part == Part::Ignore) {
        return !m_context.busy;
    }
    switch (trailingFor(entry.update)) {
    case Trailing::Update:
        return !m_context.busy;
    case Trailing::OpenApp:
        return true;
    // Pinned and Progress are painted in the trailing place but take no click.
    default:
        return false;
    }
}

// A point inside a row but on no control, the gap below it included, gives the row with
// Part::None. A point on no row gives row -1.
AppsUpdatesList::Hit AppsUpdatesList::hitAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        return {};
    }
    for (const Part part : {Part::Ignore, Part::Trailing}) {
        const QRect rect = partRect(index.row(), part);
        if (!rect.isEmpty() && rect.contains(pos)) {
            return {index.row(), part};
        }
    }
    return {index.row(), Part::None};
}

// Places the block on the first row whose trailing control is Progress and stops there, as there
// is a single block. It is hidden when no row qualifies, for instance after the active item has
// left the entries or while the ignored list is shown.
void AppsUpdatesList::placeProgress()
{
    auto *block = static_cast<ProgressBlock *>(m_progress);
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.kind == Kind::Update && trailingFor(entry.update) == Trailing::Progress) {
            block->show(m_context.phase, m_context.fraction);
            block->setGeometry(partRect(i, Part::Trailing));
            block->setVisible(true);
            return;
        }
    }
    block->hide();
}

void AppsUpdatesList::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    // A press on a disabled control is forgotten, so it gets no pressed look and its release does
    // nothing.
    if (m_pressed.row >= 0 && !partEnabled(m_entries.at(m_pressed.row), m_pressed.part)) {
        m_pressed = {};
    }
    viewport()->update();
    QListView::mousePressEvent(event);
}

void AppsUpdatesList::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared before the base class runs, so the pressed look ends however this release
    // turns out.
    const Hit pressed = m_pressed;
    m_pressed = {};
    viewport()->update();
    QListView::mouseReleaseEvent(event);
    // The control under the pointer is looked up again, and it has to be the pressed one in the
    // same row. Sliding off the button before letting go cancels the click.
    const Hit released = hitAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || pressed.part == Part::None ||
        pressed.row != released.row || pressed.part != released.part ||
        released.row >= m_entries.size()) {
        return;
    }
    // A copy: a handler may refill the list.
    const Entry entry = m_entries.at(released.row);
    // Tested again because the context can change between press and release, for example when a
    // job starts and disables Update.
    if (!partEnabled(entry, released.part)) {
        return;
    }
    if (entry.kind == Kind::Installed) {
        emit openRequested(entry.app.path);
    } else if (released.part == Part::Ignore) {
        emit ignoreRequested(entry.update);
    } else if (trailingFor(entry.update) == Trailing::Update) {
        emit updateRequested(entry.update);
    } else {
        // What is left here is OpenApp, as partEnabled() let nothing else but Update through.
        // trailingFor() gives OpenApp just for items with a path, so the empty fallback is not
        // reached.
        emit openRequested(entry.update.appPath.value_or(QString()));
    }
}

// Installed rows, titles and the empty text have no key, so they neither count as hovered nor get
// the fill.
std::optional<QString> AppsUpdatesList::hoverKey(int row) const
{
    const Entry &entry = m_entries.at(row);
    return entry.kind == Kind::Update ? std::optional(entry.update.id) : std::nullopt;
}

bool AppsUpdatesList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        const bool handled = HoverListView::viewportEvent(event);
        // Placed after the base class has handled the resize, because the trailing control's place
        // follows the width of the row.
        placeProgress();
        return handled;
    }
    return HoverListView::viewportEvent(event);
}

} // namespace kelvo
