#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class AppState;
class BorderedButton;
class KelvoSwitch;
class PrimaryKelvoButton;
class SettingsPicker;
class SymbolLabel;
class ThemedLabel;
class WhitelistStore;

// Every setting in one scrolling column: permissions, the engine, behaviour, the theme, the
// protected paths and the graph style. Works on the shared state and stores directly; every
// change takes effect at once. The same view serves the settings tab and the Settings window.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    // What the screen acts on outside itself; each one left empty is the real one.
    struct Services
    {
        std::function<void(const QString &anchor)> openPrivacy;
        // Brings the main window forward with the regular activation policy.
        std::function<void()> showMainWindow;
    };

    explicit SettingsView(AppState &state, QWidget *parent = nullptr);
    SettingsView(AppState &state, Services services, QWidget *parent = nullptr);

    // "Optional. " + the IP service's host + " estimates your city from your IP. …"
    static QString ipWeatherCaption();

private:
    QWidget *buildPermissions();
    QWidget *buildEngine();
    QWidget *buildBehaviour();
    QWidget *buildTheme();
    QWidget *buildProtectedPaths();
    QWidget *buildGraphAndDoctor();
    void refresh();
    void refreshPaths();
    void refreshLocation();
    void addPath();

    AppState &m_state;
    Services m_services;

    ThemedLabel *m_engineState = nullptr;
    ThemedLabel *m_engineVersion = nullptr;
    KelvoSwitch *m_hideDock = nullptr;
    KelvoSwitch *m_stayInMenuBar = nullptr;
    SettingsPicker *m_fan = nullptr;
    KelvoSwitch *m_approximate = nullptr;
    ThemedLabel *m_summary = nullptr;
    SymbolLabel *m_locationLabel = nullptr;
    PrimaryKelvoButton *m_locationButton = nullptr;
    ThemedLabel *m_pathError = nullptr;
    QVBoxLayout *m_pathRows = nullptr;
    QLineEdit *m_newPath = nullptr;
    SettingsPicker *m_graphStyle = nullptr;
};

} // namespace kelvo
