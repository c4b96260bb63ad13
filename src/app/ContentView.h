#pragma once

#include "design/LocationWeatherBanner.h"
#include "state/AppState.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class AtmosphereBackground;
class KelvoReleases;
class TabPillBar;
class ThemeMenuChip;
class WhatsNewStore;

// The main window's content: the weather backdrop behind one column of the header (tab pills
// and theme menu), the update banner, the location banner, the Full Disk Access notice and the
// screen of the selected tab, built anew for every visit. It presents the About and What's New
// sheets, and each time it appears it hands the release notifier a way to reopen the window.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget *(AppState::Tab, AppState &, QWidget *parent)>;

    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 640;
    static constexpr int kHeaderTop = 16;
    static constexpr int kHeaderBottom = 10;
    static constexpr int kChipTrailing = 24;
    static constexpr int kScreenTop = 12;
    static constexpr int kThemeFadeMs = 550;
    static constexpr const char *kDiskNoticeContext =
        "Protected folders may be skipped during scans.";

    struct Services
    {
        AppState *state = nullptr;
        KelvoReleases *releases = nullptr;
        WhatsNewStore *whatsNew = nullptr;
        // Builds the screen of a tab (the app's screens by default).
        ScreenFactory buildScreen;
        // Opens the main window again, recreating it when it was closed.
        std::function<void()> openWindow;
        std::function<QDateTime()> clock;
    };
    static Services sharedServices();

    explicit ContentView(Services services = sharedServices(), QWidget *parent = nullptr);
    ~ContentView() override;

    // The header's leading corner, across from the theme menu (the app menu sits there).
    void setLeadingHeaderWidget(QWidget *widget);

    // True when the palette of the theme in effect is light.
    static bool daylight(WeatherTheme theme, bool isDay);
    bool daylight() const;
    // Automatic theme, banner not dismissed, location permission never asked.
    bool shouldShowLocationBanner() const;
    // Where the Full Disk Access notice shows: disk, sweep and tune.
    static bool showsDiskNotice(AppState::Tab tab);
    // The screen's padding: doctor none but on top, disk 13 and 10, every other tab 36 and 20.
    static QMargins screenPadding(AppState::Tab tab);

    TabPillBar *pillNav() const { return m_pills; }
    ThemeMenuChip *topBar() const { return m_chip; }
    QWidget *tabBody() const { return m_screen; }
    QWidget *screenArea() const { return m_screenArea; }
    // Scrolls the screen when it needs more height than the window leaves it.
    QScrollArea *screenScroll() const { return m_screenScroll; }
    QWidget *releaseBanner() const { return m_releaseBanner; }
    LocationWeatherBanner *locationBanner() const { return m_locationBanner; }
    QWidget *diskNotice() const { return m_diskNotice; }
    AtmosphereBackground *backdrop() const { return m_backdrop; }
    QDialog *aboutSheet() const { return m_aboutSheet; }
    QDialog *whatsNewSheet() const { return m_whatsNewSheet; }
    bool isFadingTheme() const;

    // Runs each time the content appears: the open-window action, the postponed release
    // cleared, and a silent release check when the last one is more than 30 seconds old.
    void appear();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class ThemeFade;
    friend class ThemeFade;

    void buildScreenFor(AppState::Tab tab);
    void refreshBanners();
    void applyScene();
    void presentSheets();
    QDateTime now() const;

    Services m_services;
    AppState &m_state;
    AtmosphereBackground *m_backdrop = nullptr;
    ThemeFade *m_fade = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_leadingSlot = nullptr;
    TabPillBar *m_pills = nullptr;
    ThemeMenuChip *m_chip = nullptr;
    QWidget *m_releaseBanner = nullptr;
    LocationWeatherBanner *m_locationBanner = nullptr;
    QWidget *m_locationSlot = nullptr;
    QWidget *m_diskNotice = nullptr;
    QScrollArea *m_screenScroll = nullptr;
    QWidget *m_screenArea = nullptr;
    QVBoxLayout *m_screenLayout = nullptr;
    QPointer<QWidget> m_screen;
    AppState::Tab m_screenTab = AppState::Tab::Pulse;
    QPointer<QDialog> m_aboutSheet;
    QPointer<QDialog> m_whatsNewSheet;
    WeatherTheme m_sceneTheme = WeatherTheme::Clear;
    bool m_sceneIsDay = true;
    bool m_sceneSet = false;
};

} // namespace kelvo
