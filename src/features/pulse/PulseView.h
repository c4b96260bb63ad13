#pragma once

#include "features/pulse/PulseFrame.h"
#include "features/pulse/PulseProcessSheet.h"
#include "features/pulse/PulseViewModel.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QStackedWidget;
class QTimer;

namespace kelvo {

class AppState;
class EmptyEngineCard;
class KelvoSwitch;
class PulseDashboard;
class PulseGraphPicker;
class PulseHealthStrip;
class PulseNetworkExtras;
class PulseProcessTable;
class PulseVisibility;
class ShrinkingLabel;
class ThemedLabel;

// The Pulse tab: a header (live or paused, the newest reading's time, the graph style and the
// Live switch), then the dashboard of cards, a one-line error and the process table, or the
// engine set-up card while the engine is missing. It never samples by itself: it tells the
// render gate whether it shows live data and asks the shared sampler for a pass. With Live off
// every part shows one frozen copy of the sampler's state.
class PulseView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1060;
    static constexpr int kSpacing = 13;
    static constexpr qreal kFontSize = 11;

    PulseView(std::shared_ptr<PulseViewModel> model, AppState &state, QWidget *parent = nullptr);
    ~PulseView() override;

    const std::shared_ptr<PulseViewModel> &model() const { return m_model; }

    // The view state.
    const QString &search() const { return m_search; }
    bool live() const { return m_live; }
    // The Live switch: off freezes the screen on a copy of the sampler's state, on drops it.
    void setLive(bool live);
    const std::optional<PulseFrame> &frozen() const { return m_frozen; }
    bool extras() const { return m_extras; }
    bool hardware() const { return m_hardware; }
    bool temps() const { return m_temps; }
    // The popovers' flags: each shows or closes its popover.
    void setExtras(bool shown);
    void setHardware(bool shown);
    void setTemps(bool shown);
    const QString &order() const { return m_order; }
    bool descending() const { return m_descending; }
    bool visible() const { return m_visible; }

    // What every part shows: the frozen frame, else the sampler as it is now.
    PulseFrame shownFrame() const;
    // The dashboard's snapshot: the sampler's while live, else the frozen frame's.
    std::optional<StatusSnapshot> s() const;
    bool dark() const;
    QColor ink() const;

    // The process table's rows: the shown frame's processes whose name contains `search` (case
    // ignored) or whose pid's digits do; in the source order for "% CPU" descending, else
    // stably sorted by "NAME", "MEM", "PID" or CPU, the operands swapped when descending.
    QList<ProcessBlock> rows() const;
    static QList<ProcessBlock> rows(const QList<ProcessBlock> &source, const QString &search,
                                    const QString &order, bool descending);
    // A column's title with " ↓" or " ↑" while it is the sort column.
    static QString columnTitle(const QString &title, const QString &order, bool descending);
    // The sort after a tap on `title`: the same column turns around; a new one starts
    // descending for "MEM" and "% CPU", ascending for "NAME" and "PID".
    static std::pair<QString, bool> nextSort(const QString &title, const QString &order,
                                             bool descending);
    void setSearch(const QString &search);
    void tapColumn(const QString &title);
    // Takes the process's identity first, then shows it in the detail sheet.
    void tapRow(const ProcessBlock &process);
    PulseProcessTable *processTable() const { return m_table; }
    PulseHealthStrip *health() const { return m_health; }
    PulseNetworkExtras *networkExtras() const { return m_networkExtras; }
    PulseProcessSheet *sheet() const { return m_sheet; }

    // Tells the render gate whether Pulse shows live data and, when it does, starts the sampler
    // and asks for a pass at once.
    void updateSampling();

    // The header's texts.
    QString headerTitle() const;
    // The newest sample's time in the locale's short format; empty without samples.
    QString headerTime() const;
    static QString timeText(const QDateTime &date);
    bool showsEngineCard() const;
    PulseVisibility *visibility() const { return m_visibility; }
    PulseDashboard *dashboard() const { return m_dashboard; }

    // Redraws at once (changes are otherwise gathered into one redraw).
    void refreshNow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    void scheduleRefresh();
    void refresh();
    void reportVisible(bool visible);
    void engineChanged();
    void presentSheet();
    void openSettings();

    std::shared_ptr<PulseViewModel> m_model;
    AppState &m_state;
    QTimer *m_refreshTimer;

    QString m_search;
    bool m_live = true;
    std::optional<PulseFrame> m_frozen;
    bool m_extras = false;
    bool m_hardware = false;
    bool m_temps = false;
    QString m_order = QStringLiteral("% CPU");
    bool m_descending = true;
    bool m_visible = true;

    bool m_shown = false;
    bool m_stale = false; // a change came while hidden
    bool m_moleAvailable = false;
    PulseVisibility *m_visibility = nullptr;

    ThemedLabel *m_title = nullptr;
    ThemedLabel *m_time = nullptr;
    PulseGraphPicker *m_picker = nullptr;
    KelvoSwitch *m_liveSwitch = nullptr;
    QStackedWidget *m_pages = nullptr;
    EmptyEngineCard *m_engineCard = nullptr;
    QWidget *m_content = nullptr;
    PulseDashboard *m_dashboard = nullptr;
    ShrinkingLabel *m_error = nullptr;
    PulseProcessTable *m_table = nullptr;
    PulseNetworkExtras *m_networkExtras = nullptr;
    PulseHealthStrip *m_health = nullptr;
    QPointer<PulseProcessSheet> m_sheet;
};

} // namespace kelvo
