#pragma once

#include "core/models/AppUpdateItem.h"
#include "core/services/InstalledUpdates.h"
#include "design/HoverListView.h"

#include <optional>

namespace kelvo {

namespace AppsRows {
class EntryModel;
}

// The updates pane's list: one 64-point row per update (icon, name, version → latest, the
// Homebrew label, "Ignore updates" or "Restore", then the trailing control), the empty text,
// and the "Installed apps" section with a 62-point row per app ("Open"). One delegate paints it
// all; the one row that installs carries the live progress block over its trailing end.
class AppsUpdatesList : public HoverListView
{
    Q_OBJECT
public:
    static constexpr int kUpdateHeight = 64;
    static constexpr int kInstalledHeight = 62;
    static constexpr int kSpacing = 4;
    static constexpr int kProgressWidth = 185;

    struct Entry
    {
        enum class Kind { Update, Empty, Title, Installed };
        Kind kind = Kind::Update;
        AppUpdateItem update;
        InstalledUpdates::App app;
        QString text; // the empty text, or the title
        int count = 0;
        bool operator==(const Entry &) const = default;
    };
    enum class Trailing { None, Pinned, Progress, Update, OpenApp };
    enum class Part { None, Ignore, Trailing };

    // What the rows depend on beyond their entry.
    struct Context
    {
        bool showIgnored = false;
        bool busy = false;
        std::optional<QString> activeID;
        QString phase;
        std::optional<double> fraction;
        bool operator==(const Context &) const = default;
    };

    explicit AppsUpdatesList(QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries);
    const QList<Entry> &entries() const { return m_entries; }
    void setContext(const Context &context);

    static Trailing trailingFor(const AppUpdateItem &item, const Context &context);
    Trailing trailingFor(const AppUpdateItem &item) const { return trailingFor(item, m_context); }
    // "· Homebrew app", "· Homebrew package", or nothing for other sources.
    static QString sourceLabel(const AppUpdateItem &item);
    QString ignoreTitle() const;
    qreal fillOpacity(const Entry &entry) const;

    QRect partRect(int index, Part part) const;
    // The live progress block of the installing row, when one shows.
    QWidget *progressBlock() const { return m_progress; }

signals:
    void ignoreRequested(const kelvo::AppUpdateItem &item);
    void updateRequested(const kelvo::AppUpdateItem &item);
    void openRequested(const QString &path);

protected:
    std::optional<QString> hoverKey(int row) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class AppsUpdatesDelegate;
    struct Hit
    {
        int row = -1;
        Part part = Part::None;
    };
    Hit hitAt(const QPoint &pos) const;
    bool partEnabled(const Entry &entry, Part part) const;
    void placeProgress();

    AppsRows::EntryModel *m_model;
    QList<Entry> m_entries;
    Context m_context;
    Hit m_pressed;
    QWidget *m_progress = nullptr;
};

} // namespace kelvo
