#pragma once

#include "app/menubar/MenuBarLayout.h"
#include "core/models/MetricGraphStyle.h"
#include "core/models/ProcessBlock.h"
#include "design/KelvoThemePalette.h"
#include "design/MetricSparkline.h"
#include "platform/ThermalState.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class AppState;
class AtmosphereBackground;
class ClampedLabel;
class KelvoReleases;
class KelvoRenderGate;
class LiveHostMetrics;
class MetricCard;
class OperationLogStore;
class PanelChip;
class PanelCounter;
class PanelGlass;
class PanelIconButton;
class PanelProcessList;
class PanelSymbol;
class PanelTextButton;
class PanelUpdateBanner;
class ShrinkingLabel;

namespace ScreenKeepAlive {
class Observer;
}

// The content of the floating menu-bar panel: a dashboard of the live sampler over the weather
// backdrop. Header with the score and hardware chips, the update banner and error line when
// they apply, six metric cards, the battery strip, the process section and the footer, in
// fixed heights that follow the height the panel offers (MenuBarLayout). Built anew at every
// opening; every redraw reads the sampler, the theme and the release checker again.
class MenuBarView : public QWidget
{
    Q_OBJECT
public:
    // What the panel reads and acts on; the defaults are the shared objects.
    struct Services
    {
        AppState *state = nullptr;
        KelvoRenderGate *gate = nullptr;
        KelvoReleases *releases = nullptr;
        LiveHostMetrics *metrics = nullptr;
        OperationLogStore *log = nullptr;
        ScreenKeepAlive::Observer *awake = nullptr;
        std::function<void()> showMainWindow;
        std::function<ThermalState::Level()> thermalState;
        std::function<QDateTime()> now;
    };
    static Services sharedServices();

    // `dismiss` closes the panel.
    MenuBarView(Services services, std::function<void()> dismiss, QWidget *parent = nullptr);

    void dismiss() const;

    // The panel's own colours (not Pulse's).
    static QColor ink(const KelvoThemePalette &palette) { return palette.ink; }
    static QColor green(const KelvoThemePalette &palette);
    static QColor orange(const KelvoThemePalette &palette);

    // The history graph input of one series: the last 40 samples, the temperature series
    // limited to the current sensor.
    MetricSparkline::Series chart(int series) const;

    const MenuBarLayout &layoutNow() const { return m_layout; }
    bool memorySort() const { return m_memorySort; }
    const std::optional<QList<ProcessBlock>> &heldRows() const { return m_heldRows; }
    // The process rows as shown now.
    QList<ProcessBlock> rows() const;
    // Opens the Privacy & Security pane `anchor` ("Camera", "Microphone", "ScreenCapture"),
    // closing the panel first.
    void privacy(const QString &anchor);
    QMenu *graphStyleMenu();
    // Reads everything again and updates every section.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QWidget *buildHeader();
    QWidget *buildGrid();
    QWidget *buildBattery();
    QWidget *buildProcesses();
    QWidget *buildFooter();
    void hover(bool inside);
    void openTab(int tab);
    void appear();
    void applyLayout();
    void fitChips();
    void applyScene();
    void openPulse();
    void openUpdate();

    Services m_services;
    // The services as watched pointers: a panel waiting for its deletion may outlive them.
    QPointer<AppState> m_appState;
    QPointer<KelvoRenderGate> m_gate;
    QPointer<KelvoReleases> m_releases;
    QPointer<LiveHostMetrics> m_metrics;
    QPointer<OperationLogStore> m_log;
    QPointer<ScreenKeepAlive::Observer> m_awake;
    std::function<void()> m_dismiss;
    MenuBarLayout m_layout;
    bool m_appeared = false;
    bool m_memorySort = false;
    std::optional<QList<ProcessBlock>> m_heldRows;

    AtmosphereBackground *m_backdrop = nullptr;
    QWidget *m_tint = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_dashboard = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_border = nullptr;

    PanelSymbol *m_scene = nullptr;
    ShrinkingLabel *m_score = nullptr;
    ShrinkingLabel *m_stateText = nullptr;
    MetricSparkline *m_scoreGraph = nullptr;
    QList<PanelChip *> m_chips;
    PanelIconButton *m_graphStyleButton = nullptr;
    QMenu *m_graphStyleMenu = nullptr;

    PanelUpdateBanner *m_banner = nullptr;
    ClampedLabel *m_error = nullptr;

    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<MetricCard *> m_cards;

    PanelGlass *m_battery = nullptr;
    ShrinkingLabel *m_cycles = nullptr;
    PanelChip *m_health = nullptr;
    ShrinkingLabel *m_charge = nullptr;
    ShrinkingLabel *m_batteryStatus = nullptr;
    MetricSparkline *m_batteryGraph = nullptr;
    ShrinkingLabel *m_power = nullptr;

    PanelGlass *m_processes = nullptr;
    ShrinkingLabel *m_processTitle = nullptr;
    PanelTextButton *m_memButton = nullptr;
    PanelTextButton *m_cpuButton = nullptr;
    PanelProcessList *m_processList = nullptr;

    PanelGlass *m_footer = nullptr;
    PanelIconButton *m_keepAwake = nullptr;
    QList<PanelCounter *> m_counters;
};

} // namespace kelvo
