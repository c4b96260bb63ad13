/*
 * Shows startup items as a list of titles, captions, dividers and rows, and turns clicks on a
 * row's controls into signals. The controls are painted by the delegate, not real widgets, so the
 * list itself finds which part a click hit. Painting and hit testing go through the same layoutRow
 * and the same choice of control, which keeps what is seen and what reacts in step. setEntries
 * brings the rows, while setContext brings the state they are drawn with. A click changes no entry
 * here: it only emits a signal, and the new state shows once the owner passes it back in.
 */
#include "features/apps/AppsStartupList.h"

#include "core/models/TextLines.h"
#include "design/BorderedButton.h"
#include "design/KelvoSwitch.h"
#include "design/PlainToolTip.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "features/apps/AppsRows.h"
#include "features/apps/AppsView.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace kelvo {

using Shapes::withOpacity;
using Entry = AppsStartupList::Entry;
using Kind = AppsStartupList::Entry::Kind;

namespace {

// The caption is measured and painted with this same side padding; if the two differed, its lines
// would wrap differently from the height reserved for them.
constexpr qreal kPadding = 14;
constexpr qreal kRevealBox = 26; // the folder symbol with 6 points around it
constexpr QSizeF kSwitch(32, 18);
const QString kCaption =
    QStringLiteral("These apps include helpers. Use Full scan to check macOS registrations.");

// Only these two kinds have an icon, a name block and controls.
bool isRow(const Entry &entry)
{
    return entry.kind == Kind::Item || entry.kind == Kind::OwnRow;
}

QSizeF controlSize(AppsStartupList::Control control)
{
    // None yields an invalid size, which counts as empty, so AppsRows::layoutRow reserves no room
    // for it.
    if (control == AppsStartupList::Control::None) {
        return {};
    }
    if (control == AppsStartupList::Control::Switch) {
        return kSwitch;
    }
    // The title, style and control size must match those passed to BorderedButton::paint in
    // paintRow, or the button would be drawn in a rect measured for another one.
    return BorderedButton::sizeFor(AppsStartupList::controlTitle(control), QString(),
                                   BorderedButton::Style::Bordered,
                                   BorderedButton::ControlSize::Regular);
}

// The row's control at the right end, the reveal button before it.
AppsRows::RowLayout layoutRow(const QRectF &row, bool hasReveal, AppsStartupList::Control control)
{
    // Both paintRow and partRect come through here, so a change of position moves the drawing and
    // its click area together.
    return AppsRows::layoutRow(row, controlSize(control),
                               hasReveal ? QSizeF(kRevealBox, kRevealBox) : QSizeF());
}

qreal captionHeight(qreal width)
{
    // Lays the text out only to add up its line heights. A width of 300 leaves 300 - 28 = 272 for
    // each line.
    QTextLayout text(kCaption, TextStyle::caption());
    text.beginLayout();
    qreal height = 0;
    for (QTextLine line = text.createLine(); line.isValid(); line = text.createLine()) {
        // The width has to be set before the height is read, since it decides how much text the
        // line takes. The minimum of 40 keeps the width positive while the viewport is still very
        // narrow.
        line.setLineWidth(std::max<qreal>(40, width - 2 * kPadding));
        height += line.height();
    }
    text.endLayout();
    return std::ceil(height);
}

// A row's text for the screen reader and the display role.
QVariant entryText(const AppsStartupList &list, const Entry &entry, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (entry.kind) {
        case Kind::Title:
            // A title "Helpers" with a count of 3 reads "Helpers 3", joining what is painted as
            // two texts.
            return entry.text + QLatin1Char(' ') + QString::number(entry.count);
        case Kind::OwnRow:
            return QStringLiteral("Kelvo");
        case Kind::Item:
            return TextLines::singleLine(entry.item.name);
        case Kind::Caption:
            return kCaption;
        case Kind::Empty:
            return QStringLiteral("No matching items.");
        case Kind::Divider:
            return QString();
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        if (entry.kind == Kind::Item) {
            return list.statusLine(entry.item);
        }
        return entry.kind == Kind::OwnRow ? QStringLiteral("Open at login") : QVariant();
    default:
        return {};
    }
}

} // namespace

// Sizes and paints the entries straight from the list's private fields, using the model index only
// for its row number. It keeps no state besides the list pointer, so repainting the viewport is
// enough to show a change that leaves the heights alone.
class AppsStartupDelegate : public QStyledItemDelegate
{
public:
    explicit AppsStartupDelegate(AppsStartupList *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row number goes unchecked into m_entries, so the entries and the model's rows must
        // agree; setEntries resets the model right after replacing them for this reason.
        return QSize(option.rect.width(), m_list->height(m_list->m_entries.at(index.row())));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const Entry &entry = m_list->m_entries.at(index.row());
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The height reported for an entry includes the gap below it. Taking it off here keeps the
        // hover fill and the centring within the visible row.
        const QRectF box(option.rect.x(), option.rect.y(), option.rect.width(),
                         option.rect.height() - AppsStartupList::kRowSpacing);
        switch (entry.kind) {
        case Kind::Title:
            AppsRows::paintSectionTitle(*painter, box, entry.text, entry.count);
            break;
        case Kind::Divider:
            painter->fillRect(QRectF(box.left(), box.center().y(), box.width(), 1),
                              withOpacity(palette.ink, 0.15));
            break;
        case Kind::Caption:
            painter->setFont(TextStyle::caption());
            painter->setPen(palette.ink);
            painter->drawText(box.adjusted(kPadding, 0, -kPadding, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, kCaption);
            break;
        case Kind::Empty:
            painter->setFont(TextStyle::body());
            painter->setPen(palette.ink);
            painter->drawText(box.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("No matching items."));
            break;
        case Kind::OwnRow:
        case Kind::Item:
            paintRow(*painter, box, index.row(), entry, palette);
            break;
        }
        painter->restore();
    }

private:
    void paintRow(QPainter &p, const QRectF &row, int index, const Entry &entry,
                  const KelvoThemePalette &palette) const
    {
        const bool own = entry.kind == Kind::OwnRow;
        if (const qreal opacity = m_list->fillOpacity(entry); opacity > 0) {
            p.fillPath(Shapes::continuousRoundedRect(row, 12), withOpacity(palette.ink, opacity));
        }
        // The own row has no startup item behind it, so its control follows the login status alone
        // and it gets no reveal button.
        const AppsStartupList::Control control =
            own ? AppsStartupList::ownControl(m_list->m_kelvoLogin)
                : AppsStartupList::controlFor(entry.item);
        const bool reveal = !own && entry.item.path.has_value();
        const AppsRows::RowLayout layout = layoutRow(row, reveal, control);
        AppsRows::paintIcon(
            p, layout.icon,
            AppsView::icon(own ? std::optional(QCoreApplication::applicationFilePath())
                               : entry.item.path));

        AppsRows::paintNameBlock(p, layout.text, own ? QStringLiteral("Kelvo") : entry.item.name,
                                 own ? QStringLiteral("Open at login")
                                     : TextLines::singleLine(m_list->statusLine(entry.item)));

        // Pressed feedback is matched by row number and part, so pressing one control leaves the
        // others in the row as they were.
        const bool pressed = m_list->m_pressed.row == index;
        if (reveal) {
            // Without this save and restore the lowered opacity would carry over to the control
            // painted next.
            p.save();
            if (pressed && m_list->m_pressed.part == AppsStartupList::Part::Reveal) {
                p.setOpacity(0.6);
            }
            Symbols::paint(p, layout.secondary, QStringLiteral("folder"), palette.ink, 13);
            p.restore();
        }
        const bool down = pressed && m_list->m_pressed.part == AppsStartupList::Part::Control;
        const bool enabled = m_list->controlEnabled(entry);
        if (control == AppsStartupList::Control::Switch) {
            p.save();
            if (!enabled) {
                p.setOpacity(0.45);
            }
            KelvoSwitch::paintTrack(p, layout.trailing, m_list->switchOn(entry), down,
                                    palette.dark());
            p.restore();
        } else if (control != AppsStartupList::Control::None) {
            BorderedButton::State state;
            state.enabled = enabled;
            state.down = down;
            BorderedButton::paint(p, layout.trailing, AppsStartupList::controlTitle(control),
                                  QString(), BorderedButton::Style::Bordered,
                                  BorderedButton::ControlSize::Regular, state);
        }
    }

    AppsStartupList *m_list;
};

AppsStartupList::AppsStartupList(QWidget *parent)
    : HoverListView(parent),
      m_model(new AppsRows::EntryModel(
          this, [this] { return int(m_entries.size()); },
          [this](int row, int role) { return entryText(*this, m_entries.at(row), role); }))
{
    setObjectName(QStringLiteral("apps-startup-list"));
    setModel(m_model);
    setItemDelegate(new AppsStartupDelegate(this));
    connect(&ThemeContext::shared(), &ThemeContext::changed, viewport(),
            qOverload<>(&QWidget::update));
}

void AppsStartupList::setEntries(const QList<Entry> &entries)
{
    // An equal list returns early, so a refresh without changes neither resets the view nor drops
    // a press in progress.
    if (entries == m_entries) {
        return;
    }
    m_entries = entries;
    // The press is remembered by row number, which could name another entry after the change;
    // clearing it keeps the coming release from acting on the wrong one.
    m_pressed = {};
    m_model->reset();
}

void AppsStartupList::setContext(const QList<StartupItem> &all, bool busy,
                                 LoginItemService::Status kelvoLogin)
{
    // A repaint is enough, without a model reset, because row heights depend on none of these
    // three values. The full item list is kept for the status lines, which are worked out from it.
    if (all != m_all || busy != m_busy || kelvoLogin != m_kelvoLogin) {
        m_all = all;
        m_busy = busy;
        m_kelvoLogin = kelvoLogin;
        viewport()->update();
    }
}

AppsStartupList::Control AppsStartupList::controlFor(const StartupItem &item)
{
    // The order matters: an editable item gets a switch even when it is a helper with a path. A
    // helper that is not editable gets "Open app" if it has a path and "System Settings" if it has
    // none.
    if (item.editable()) {
        return Control::Switch;
    }
    if (item.path && item.kind == StartupItem::Kind::Helper) {
        return Control::OpenApp;
    }
    return Control::SystemSettings;
}

AppsStartupList::Control AppsStartupList::ownControl(LoginItemService::Status status)
{
    // While approval is pending the switch gives way to a button; every other status keeps the
    // switch.
    return status == LoginItemService::Status::RequiresApproval ? Control::Approve
                                                                : Control::Switch;
}

QString AppsStartupList::controlTitle(Control control)
{
    switch (control) {
    case Control::OpenApp:
        return QStringLiteral("Open app");
    case Control::SystemSettings:
        return QStringLiteral("System Settings");
    case Control::Approve:
        return QStringLiteral("Approve in Settings");
    case Control::None:
    case Control::Switch:
        break;
    }
    return QString();
}

bool AppsStartupList::switchOn(const Entry &entry) const
{
    if (entry.kind == Kind::OwnRow) {
        // Only Enabled reads as on.
        return m_kelvoLogin == LoginItemService::Status::Enabled;
    }
    return entry.item.allowed == true;
}

bool AppsStartupList::controlEnabled(const Entry &entry) const
{
    // Drawing and activate both ask here, so a dimmed switch also ignores clicks. While busy, a
    // switch gives false and "Open app" still gives true.
    const Control control =
        entry.kind == Kind::OwnRow ? ownControl(m_kelvoLogin) : controlFor(entry.item);
    // Only the switches wait for a running operation.
    return control != Control::Switch || !m_busy;
}

QString AppsStartupList::switchName(const Entry &entry)
{
    return entry.kind == Kind::OwnRow ? QStringLiteral("Open Kelvo at login")
                                      : TextLines::singleLine(entry.item.name);
}

QString AppsStartupList::statusLine(const StartupItem &item) const
{
    return AppsView::statusLine(item, m_all);
}

qreal AppsStartupList::fillOpacity(const Entry &entry) const
{
    // Hover is compared by item id, the key hoverKey hands out, so the highlight belongs to the
    // item and not to a row number. Zero makes paintRow skip the fill.
    return entry.kind == Kind::Item && hover() == entry.item.id ? 0.09 : 0;
}

QString AppsStartupList::toolTipFor(const StartupItem &item)
{
    return item.bundleID.value_or(item.name);
}

int AppsStartupList::height(const Entry &entry) const
{
    int content = 0;
    switch (entry.kind) {
    case Kind::Title:
        content = AppsRows::sectionTitleHeight();
        break;
    case Kind::Divider:
        content = 11;
        break;
    case Kind::Caption:
        content = int(captionHeight(viewport()->width()));
        break;
    case Kind::Empty:
        // The 32 extra points put 16 above and 16 below the centred text, matching its side
        // padding.
        content = int(std::ceil(QFontMetricsF(TextStyle::body()).height())) + 32;
        break;
    case Kind::OwnRow:
    case Kind::Item:
        content = kRowHeight;
        break;
    }
    // Whoever turns an item's rect back into the visible row must take this spacing off again, as
    // the delegate's paint and partRect do.
    return content + kRowSpacing;
}

QRect AppsStartupList::partRect(int index, Part part) const
{
    // An empty rect is the answer for a bad index, for entries without controls and for a part the
    // row lacks; hitAt relies on this to skip them.
    if (index < 0 || index >= m_entries.size() || part == Part::None) {
        return {};
    }
    const Entry &entry = m_entries.at(index);
    if (!isRow(entry)) {
        return {};
    }
    const QRect visual = visualRect(m_model->index(index));
    const QRectF row(visual.x(), visual.y(), visual.width(), visual.height() - kRowSpacing);
    const bool own = entry.kind == Kind::OwnRow;
    const Control control = own ? ownControl(m_kelvoLogin) : controlFor(entry.item);
    const AppsRows::RowLayout layout = layoutRow(row, !own && entry.item.path.has_value(), control);
    // The result is in viewport coordinates and grown outwards to whole pixels, so it covers the
    // painted control fully.
    return (part == Part::Reveal ? layout.secondary : layout.trailing).toAlignedRect();
}

AppsStartupList::Hit AppsStartupList::hitAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        return {};
    }
    for (const Part part : {Part::Reveal, Part::Control}) {
        const QRect rect = partRect(index.row(), part);
        // Two pixels of slack on each side let a 32 × 18 switch react within 36 × 22. The parts
        // are 14 points apart, so the widened areas do not meet and the order of the loop does not
        // matter.
        if (!rect.isEmpty() && rect.adjusted(-2, -2, 2, 2).contains(pos)) {
            return {index.row(), part};
        }
    }
    return {index.row(), Part::None};
}

void AppsStartupList::activate(const Entry &entry, Part part)
{
    // Revealing is handled before the enabled check, so it also works while an operation is
    // running.
    if (part == Part::Reveal) {
        if (entry.item.path) {
            emit revealRequested(*entry.item.path);
        }
        return;
    }
    if (part != Part::Control || !controlEnabled(entry)) {
        return;
    }
    const bool own = entry.kind == Kind::OwnRow;
    switch (own ? ownControl(m_kelvoLogin) : controlFor(entry.item)) {
    case Control::Switch:
        // Sends the wanted state, not the current one: a switch that is on emits false. An empty
        // item tells the receiver that the app's own login entry is meant.
        emit switchToggled(!switchOn(entry), own ? std::nullopt : std::optional(entry.item));
        break;
    case Control::OpenApp:
        emit openAppRequested(entry.item.path.value_or(QString()));
        break;
    case Control::SystemSettings:
    case Control::Approve:
        emit settingsRequested();
        break;
    case Control::None:
        break;
    }
}

void AppsStartupList::mousePressEvent(QMouseEvent *event)
{
    // Another button clears the remembered press, so its release cannot activate anything.
    m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    viewport()->update();
    QListView::mousePressEvent(event);
}

void AppsStartupList::mouseReleaseEvent(QMouseEvent *event)
{
    // Copied and cleared before the base class runs, so the pressed look ends even when nothing is
    // activated.
    const Hit pressed = m_pressed;
    m_pressed = {};
    viewport()->update();
    QListView::mouseReleaseEvent(event);
    const Hit released = hitAt(event->position().toPoint());
    // Press and release must land on the same part of the same row: pressing the folder and
    // letting go on the switch does nothing. The bounds check protects the lookup below.
    if (event->button() == Qt::LeftButton && pressed.part != Part::None &&
        pressed.row == released.row && pressed.part == released.part &&
        released.row < m_entries.size()) {
        // A copy: the signal's handler may refill the list.
        const Entry entry = m_entries.at(released.row);
        activate(entry, released.part);
    }
}

void AppsStartupList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The caption's height follows the width.
    scheduleDelayedItemsLayout();
}

std::optional<QString> AppsStartupList::hoverKey(int row) const
{
    const Entry &entry = m_entries.at(row);
    // Titles, captions, dividers and the own row have no key, so they take no hover highlight.
    return entry.kind == Kind::Item ? std::optional(entry.item.id) : std::nullopt;
}

bool AppsStartupList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        // The own row and entries that are not items get no tooltip, and one still showing from
        // another row is hidden.
        if (hit.row >= 0 && m_entries.at(hit.row).kind == Kind::Item) {
            const QString text = hit.part == Part::Reveal ? QStringLiteral("Reveal in Finder")
                                                          : toolTipFor(m_entries.at(hit.row).item);
            // The row's rect is passed along so that the tooltip goes away once the pointer leaves
            // the row.
            QToolTip::showText(help->globalPos(), plainToolTip(text), viewport(),
                               visualRect(m_model->index(hit.row)));
        } else {
            QToolTip::hideText();
        }
        // Tooltip events end here in both cases, so the base class does not handle them a second
        // time.
        return true;
    }
    return HoverListView::viewportEvent(event);
}

} // namespace kelvo
