/*
 * Shows the processes as a list under a header of sort buttons and a filter field. `display` is
 * the way in: it takes rows, search text and sort order from the owner and neither filters nor
 * sorts. Clicks and typing go out as signals, and the owner is expected to call `display` again.
 * Painting is cached at two levels, icons in the model and finished row pictures in the delegate,
 * so that frequent repaints stay cheap.
 */
#include "features/pulse/PulseProcessTable.h"

#include "design/Fonts.h"
#include "design/ScreenScroll.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/pulse/PulseRow.h"
#include "features/pulse/PulseSymbol.h"
#include "features/pulse/PulseView.h"
#include "platform/RunningApplications.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <cmath>

namespace kelvo {

// The visible rows, with each row's icon looked up once per pid and command.
class PulseProcessModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: a row has no children, so a valid parent counts none.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size()) {
            return {};
        }
        const ProcessBlock &process = m_rows[index.row()];
        // The delegate draws the row without asking for roles; the name here serves accessibility
        // and the view's own needs.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            return process.name.value_or(QStringLiteral("Process"));
        }
        return {};
    }

    const QList<ProcessBlock> &rows() const { return m_rows; }
    // Does not check the row; callers compare it with `rowCount` first. The reference holds until
    // the next `setRows`.
    const ProcessBlock &at(int row) const { return m_rows[row]; }

    // Keeps the scroll position: rows are changed in place, added or removed at the end.
    void setRows(const QList<ProcessBlock> &rows)
    {
        // Compares the counts alone, not the processes. Going from 5 rows to 3 removes rows 3 and
        // 4, and going from 3 to 5 inserts rows 3 and 4, whatever moved in between.
        const int before = int(m_rows.size());
        const int after = int(rows.size());
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            // The list has to change between the begin and end calls, since views may ask for the
            // count as soon as the end call runs.
            m_rows = rows;
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows({}, before, after - 1);
            m_rows = rows;
            endInsertRows();
        } else {
            m_rows = rows;
        }
        // The rows that existed before and still do may now hold other processes, so they are all
        // announced as changed. With none in common there is no valid index to name.
        if (std::min(before, after) > 0) {
            emit dataChanged(index(0), index(std::min(before, after) - 1));
        }
        // Icons belong to a pid and its command; forget the ones no longer shown.
        QHash<QString, QImage> kept;
        for (const ProcessBlock &process : m_rows) {
            const QString key = iconKey(process);
            if (m_icons.contains(key)) {
                kept.insert(key, m_icons.value(key));
            }
        }
        m_icons = kept;
    }

    // Looks the icon up at the first paint of a row and not in `setRows`, so rows never scrolled
    // into view cost nothing.
    QImage icon(const ProcessBlock &process) const
    {
        const QString key = iconKey(process);
        auto found = m_icons.constFind(key);
        if (found == m_icons.constEnd()) {
            QImage image = RunningApplications::icon(process.pid);
            if (!image.isNull()) {
                // Twice the nominal size in pixels, which keeps the icon sharp at a device ratio
                // of 2.
                image = image.scaled(PulseRow::kIcon * 2, PulseRow::kIcon * 2, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            }
            // A null image is stored too, so a process without an icon is not looked up again at
            // every repaint.
            found = m_icons.insert(key, image);
        }
        return *found;
    }

private:
    // The command is part of the key because the system reuses pids: a new program under an old
    // pid must not inherit its icon.
    static QString iconKey(const ProcessBlock &process)
    {
        return QString::number(process.pid) + QLatin1Char('\n') +
               process.command.value_or(QString());
    }

    QList<ProcessBlock> m_rows;
    // Mutable because `icon` is const and fills the cache during painting.
    mutable QHash<QString, QImage> m_icons;
};

namespace {

constexpr int kPaddingX = 14;
constexpr int kPaddingTop = 12;
constexpr int kPaddingBottom = 4;
constexpr qreal kTextSize = 11;

// Paints a row into a picture once and copies that picture until something it shows changes.
class RowDelegate : public QStyledItemDelegate
{
public:
    RowDelegate(PulseProcessModel *model, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The same height for every row, which the list's uniform item sizes rely on.
        return {option.rect.width(), PulseRow::kHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!index.isValid() || index.row() >= m_model->rowCount()) {
            return;
        }
        const ProcessBlock &process = m_model->at(index.row());
        const QImage icon = m_model->icon(process);
        const KelvoThemePalette &palette = ThemeContext::shared().palette();
        // Taken from the device at each paint, so a window moved to a screen with another ratio
        // gets new pictures.
        const qreal dpr = painter->device()->devicePixelRatioF();
        // A row of 400 by 20 at a ratio of 2 needs a picture of 800 by 40 pixels.
        const QSize pixels = (QSizeF(option.rect.size()) * dpr).toSize();
        PulseRow::Cells cells = PulseRow::cells(process);
        // Must stay ahead of the lookup below: clearing the hash afterwards would leave `picture`
        // dangling.
        if (m_pictures.size() > kMaxPictures) {
            m_pictures.clear();
        }
        // A new pid gets an empty entry, whose image has no size, so the comparison fails and the
        // row is painted.
        RowPicture &picture = m_pictures[process.pid];
        // Lists everything the picture depends on. Anything new that `PulseRow::paint` draws from
        // must be added here and to `RowPicture`, or rows would keep showing an old picture.
        if (picture.image.size() != pixels || picture.image.devicePixelRatio() != dpr ||
            picture.cells != cells || picture.icon != icon.cacheKey() ||
            picture.ink != palette.ink || picture.secondaryInk != palette.secondaryInk ||
            picture.dark != palette.dark()) {
            // The values follow the order of the fields in `RowPicture`. `cells` may be moved, as
            // it is not read again.
            picture = {std::move(cells), icon.cacheKey(),
                       palette.ink,      palette.secondaryInk,
                       palette.dark(),   QImage(pixels, QImage::Format_ARGB32_Premultiplied)};
            // Set before the painter is opened, so that the row is drawn in the same logical units
            // as on screen.
            picture.image.setDevicePixelRatio(dpr);
            // A new QImage holds undefined pixels; clearing it lets the panel show through between
            // the texts.
            picture.image.fill(Qt::transparent);
            QPainter p(&picture.image);
            PulseRow::paint(p, QRectF(QPointF(), QSizeF(option.rect.size())), process, icon,
                            palette);
        }
        painter->drawImage(option.rect.topLeft(), picture.image);
    }

private:
    // A row as a picture and what it shows: the backdrop moving behind the table repaints the
    // rows at its frame rate, while a row changes with the two-second sample.
    struct RowPicture
    {
        PulseRow::Cells cells;
        // The icon's `cacheKey`, which is cheaper to compare than pixels; 0 stands for no image.
        qint64 icon = 0;
        QColor ink;
        QColor secondaryInk;
        bool dark = false;
        QImage image;
    };
    // Processes come and go: the pictures start afresh beyond a few screenfuls.
    static constexpr qsizetype kMaxPictures = 256;

    PulseProcessModel *m_model;
    mutable QHash<qint64, RowPicture> m_pictures; // by pid
};

// A column title: bold while it is the sort column, with the direction arrow.
class ColumnButton : public QAbstractButton
{
public:
    // The title does three jobs: it is the first caption, the end of the object name and the value
    // compared with the sort order.
    ColumnButton(const QString &title, int width, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_title(title)
    {
        setObjectName(QStringLiteral("pulse-column-") + title);
        setFixedWidth(width);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setText(title);
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

    void setSort(const QString &order, bool descending)
    {
        // Built from the stored title and not from the present caption, so an earlier arrow is
        // never carried over.
        setText(PulseView::columnTitle(m_title, order, descending));
        m_current = m_title == order;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        return {width(), int(std::ceil(QFontMetricsF(font()).height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = Fonts::system(kTextSize, m_current ? QFont::Bold : QFont::Normal);
        p.setFont(f);
        p.setPen(ThemeContext::shared().palette().ink);
        if (isDown()) {
            p.setOpacity(0.6);
        }
        // Names start at the left; the other columns hold figures and line up at the right.
        const Qt::Alignment along =
            m_title == QStringLiteral("NAME") ? Qt::AlignLeft : Qt::AlignRight;
        p.drawText(rect(), int(along | Qt::AlignVCenter) | Qt::TextSingleLine,
                   QFontMetricsF(f).elidedText(text(), Qt::ElideRight, width()));
    }

private:
    QString m_title;
    bool m_current = false;
};

// Plain text, so that nothing in a caption is read as markup.
QLabel *plainLabel(const QString &text, const QFont &font, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

PulseProcessTable::PulseProcessTable(QWidget *parent)
    : QWidget(parent), m_model(new PulseProcessModel(this)), m_list(new QListView),
      m_empty(plainLabel(QString(), Fonts::system(kTextSize, QFont::Medium), "pulse-empty"))
{
    setObjectName(QStringLiteral("pulse-processes"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingX, kPaddingTop, kPaddingX, kPaddingBottom);
    column->setSpacing(4);
    // Has to run before `recolour` and `display`, which use the count label and filter field it
    // creates.
    column->addWidget(buildHeader());

    m_list->setObjectName(QStringLiteral("pulse-rows"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new RowDelegate(m_model, m_list));
    // Lets the view measure one row and work out the rest, instead of asking for each size.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list, its viewport and the style sheet all leave the background out, so the panel
    // painted by `paintEvent` shows behind the rows.
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setCursor(Qt::PointingHandCursor);
    useSlimScrollBar(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->rowCount()) {
            emit rowTapped(m_model->at(index.row()));
        }
    });
    column->addWidget(m_list, 1);

    // A child of the table but not part of its layout, so it can lie over the list; `placeEmpty`
    // positions it.
    m_empty->setParent(this);
    m_empty->setAlignment(Qt::AlignCenter);
    // Clicks and wheel turns pass through the message to the list beneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The column buttons read the theme as they paint, but the stock Qt widgets draw from their
    // palette, which has to be set again at each change of theme.
    const auto recolour = [this] {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        for (QWidget *w : std::initializer_list<QWidget *>{m_count, m_filter, m_empty}) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, palette.ink);
            pal.setColor(QPalette::Text, palette.ink);
            pal.setColor(QPalette::PlaceholderText, Shapes::withOpacity(palette.ink, 0.5));
            pal.setColor(QPalette::Base, Qt::transparent);
            w->setPalette(pal);
        }
        // No member holds this label, so it is found by its object name.
        for (QLabel *label : findChildren<QLabel *>(QStringLiteral("pulse-column-PWR"))) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, palette.ink);
            label->setPalette(pal);
        }
        update();
    };
    // The signal reports later changes only; the first colours need this call.
    recolour();
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, recolour);
    // Sets up the state before any sample: "(0)", "No process data" and a descending sort by "%
    // CPU".
    display({}, {}, QStringLiteral("% CPU"), true);
}

QWidget *PulseProcessTable::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("pulse-table-header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(PulseRow::kSpacing);
    const auto column = [&](const char *title, int width, const char *help) {
        auto *button = new ColumnButton(QString::fromUtf8(title), width);
        if (help) {
            button->setToolTip(QString::fromUtf8(help));
        }
        // Drops the 13 characters of "pulse-column-", so "pulse-column-MEM" emits "MEM". The
        // caption would not do, because the sort column's carries an arrow.
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { emit columnTapped(button->objectName().mid(13)); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    };
    column("NAME", 49, nullptr);
    m_count = plainLabel(QString(), Fonts::system(kTextSize, QFont::Bold), "pulse-count");
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    auto *glass = new PulseSymbol(QStringLiteral("magnifyingglass"), kTextSize, &ThemedLabel::ink);
    row->addWidget(glass, 0, Qt::AlignVCenter);
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("pulse-filter"));
    m_filter->setPlaceholderText(QString::fromUtf8(kPlaceholder));
    m_filter->setFrame(false);
    m_filter->setFont(Fonts::system(kTextSize, QFont::Medium));
    // `textEdited` is sent for typing and not for `setText`, so the text written by `display` does
    // not come back as a new search.
    connect(m_filter, &QLineEdit::textEdited, this, &PulseProcessTable::searchEdited);
    row->addWidget(m_filter, 1, Qt::AlignVCenter);
    // The figure columns take their widths from `PulseRow`, as the rows do, so titles and values
    // stay aligned.
    column("MEM", PulseRow::kMemoryWidth, "Resident memory");
    column("% CPU", PulseRow::kCpuWidth, "100% per logical core");
    // A label and not a button, so this column cannot be chosen for sorting.
    QLabel *power = plainLabel(QStringLiteral("PWR"), Fonts::system(kTextSize), "pulse-column-PWR");
    power->setFixedWidth(PulseRow::kPowerWidth);
    power->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    power->setToolTip(QStringLiteral("Per-process power unavailable"));
    row->addWidget(power, 0, Qt::AlignVCenter);
    column("PID", PulseRow::kPidWidth, nullptr);
    row->addSpacing(PulseRow::kTrailingWidth);
    return header;
}

void PulseProcessTable::display(const QList<ProcessBlock> &rows, const QString &search,
                                const QString &order, bool descending)
{
    m_model->setRows(rows);
    // Setting even the same text would move the cursor to the end, which would disturb typing at
    // every sample.
    if (m_filter->text() != search) {
        m_filter->setText(search);
    }
    m_count->setText(QStringLiteral("(") + QString::number(rows.size()) + QStringLiteral(")"));
    for (ColumnButton *button : findChildren<ColumnButton *>()) {
        button->setSort(order, descending);
    }
    // Tells an empty table without a search from a search that matched nothing; with rows the text
    // is cleared as well, so `emptyText` returns an empty string.
    m_empty->setText(rows.isEmpty() ? (search.isEmpty() ? QStringLiteral("No process data")
                                                        : QStringLiteral("No matching processes"))
                                    : QString());
    m_empty->setVisible(rows.isEmpty());
    placeEmpty();
}

const QList<ProcessBlock> &PulseProcessTable::rows() const
{
    return m_model->rows();
}

QString PulseProcessTable::emptyText() const
{
    return m_empty->text();
}

QString PulseProcessTable::countText() const
{
    return m_count->text();
}

void PulseProcessTable::placeEmpty()
{
    // Follows the list's present geometry, so it has to run after each resize and each `display`.
    m_empty->setGeometry(m_list->geometry());
    m_empty->raise();
}

void PulseProcessTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeEmpty();
}

void PulseProcessTable::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // Keeps the background inside the rounded corners.
    p.setClipPath(Shapes::continuousRoundedRect(frame, kCornerRadius));
    // Passes on the region to be repainted, so the background need not be redrawn in full for a
    // small update.
    KelvoFrostPanelBackground::paint(p, frame, ThemeContext::shared().palette(),
                                     KelvoFrostPanelBackground::solid(), &m_shadow,
                                     event->region());
}

} // namespace kelvo
