#pragma once

#include "core/models/StartupItem.h"
#include "design/HoverListView.h"
#include "platform/LoginItemService.h"

#include <optional>

namespace kelvo {

namespace AppsRows {
class EntryModel;
}

// The startup pane's list: section titles, Kelvo's own login row, the item rows (62 points:
// icon, name over status line, the reveal button, then a switch or a button), dividers, the
// helpers' caption and the empty text. One delegate paints every entry and its controls, so a
// long scan costs only the rows in view; clicks on a control go out as signals.
class AppsStartupList : public HoverListView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 62;
    static constexpr int kRowSpacing = 3;

    struct Entry
    {
        enum class Kind { Title, OwnRow, Item, Divider, Caption, Empty };
        Kind kind = Kind::Item;
        QString text; // a title's or the caption's text
        int count = 0;
        StartupItem item;
        bool operator==(const Entry &) const = default;
    };
    // The trailing control of a row.
    enum class Control { None, Switch, OpenApp, SystemSettings, Approve };
    // The parts of a row that take clicks.
    enum class Part { None, Reveal, Control };

    explicit AppsStartupList(QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries);
    const QList<Entry> &entries() const { return m_entries; }
    // The whole list (the status line counts names over all of it), the busy flag that turns
    // the switches off, and Kelvo's own login state.
    void setContext(const QList<StartupItem> &all, bool busy, LoginItemService::Status kelvoLogin);

    // The row's control, by the item's kind and state; for the own row by its login state.
    static Control controlFor(const StartupItem &item);
    static Control ownControl(LoginItemService::Status status);
    static QString controlTitle(Control control);
    // Whether the switch is on; the listed state, never the asked one.
    bool switchOn(const Entry &entry) const;
    bool controlEnabled(const Entry &entry) const;
    // The switch's accessible name: "Open Kelvo at login" for the own row, else the name.
    static QString switchName(const Entry &entry);
    QString statusLine(const StartupItem &item) const;
    // The row's fill of ink: 0.09 under the pointer (item rows only), else none.
    qreal fillOpacity(const Entry &entry) const;
    static QString toolTipFor(const StartupItem &item);

    // Where a part of the row at `index` lies, in viewport coordinates (empty when none).
    QRect partRect(int index, Part part) const;
    int height(const Entry &entry) const;

signals:
    void switchToggled(bool on, const std::optional<kelvo::StartupItem> &item);
    void revealRequested(const QString &path);
    void openAppRequested(const QString &path);
    void settingsRequested();

protected:
    std::optional<QString> hoverKey(int row) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class AppsStartupDelegate;
    struct Hit
    {
        int row = -1;
        Part part = Part::None;
    };
    Hit hitAt(const QPoint &pos) const;
    void activate(const Entry &entry, Part part);

    AppsRows::EntryModel *m_model;
    QList<Entry> m_entries;
    QList<StartupItem> m_all;
    bool m_busy = false;
    LoginItemService::Status m_kelvoLogin = LoginItemService::Status::NotRegistered;
    Hit m_pressed;
};

} // namespace kelvo
