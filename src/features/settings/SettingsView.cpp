/*
 * Lays out the settings as a scrolling column of cards and keeps them in step with the stores
 * behind them. A click calls a setter on the app state, the weather service or the whitelist;
 * their changed signals lead to refresh() or refreshPaths(), which write the stored values back
 * into the controls. The build methods therefore leave the changing labels empty, and the
 * constructor runs both refreshes only after the cards exist.
 */
#include "features/settings/SettingsView.h"

#include "core/models/MetricGraphStyle.h"
#include "core/permissions/PermissionsHelper.h"
#include "core/safety/WhitelistStore.h"
#include "core/services/WeatherService.h"
#include "core/services/WebServiceAddress.h"
#include "design/BorderedButton.h"
#include "design/DiskPermissionAction.h"
#include "design/Fonts.h"
#include "design/KelvoGlassCard.h"
#include "design/KelvoSwitch.h"
#include "design/LocationPermissionAction.h"
#include "design/NotificationPermissionRow.h"
#include "design/PrimaryKelvoButton.h"
#include "design/SectionHero.h"
#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/settings/SettingsPicker.h"
#include "features/sweep/SweepControls.h"
#include "platform/AppActivation.h"
#include "state/AppState.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// A hairline across the card.
class Divider : public QWidget
{
public:
    // The colour is read at paint time, so a theme change needs only a repaint. Being the
    // receiver, the divider drops the connection when it is deleted.
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Shapes::withOpacity(ThemeContext::shared().palette().ink, 0.12));
    }
};

// A card's content column with the given spacing.
QVBoxLayout *cardColumn(KelvoGlassCard *card, int spacing)
{
    // The builders fetch this widget again through card->content() as the parent of their
    // controls, so cardColumn() has to run first.
    auto *content = new QWidget(card);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    card->setContent(content);
    return column;
}

// Wraps its text; refreshPaths() turns that off again for paths.
ThemedLabel *caption(const QString &text, QWidget *parent,
                     ThemedLabel::ColorRole role = &ThemedLabel::ink)
{
    auto *label = new ThemedLabel(text, TextStyle::caption(), std::move(role), parent);
    label->setWordWrap(true);
    return label;
}

// Switches take their colours from the widget palette (sheets follow the system); here they sit
// on the weather's cards, so they follow the theme's ink and darkness.
KelvoSwitch *themedSwitch(const QString &title, QWidget *parent)
{
    auto *control = new KelvoSwitch(title, parent);
    // Starts from the switch's own palette and replaces just two roles, so the rest stays as it
    // was. It runs once now and again at each theme change, until the switch, the connection's
    // context, is deleted.
    const auto apply = [control] {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPalette colors = control->palette();
        colors.setColor(QPalette::WindowText, palette.ink);
        colors.setColor(QPalette::Window, palette.dark() ? QColor(Qt::black) : QColor(Qt::white));
        control->setPalette(colors);
    };
    apply();
    QObject::connect(&ThemeContext::shared(), &ThemeContext::changed, control, apply);
    return control;
}

// Raises the first letter and leaves the rest: "lineArea" becomes "LineArea". An empty string
// comes back as it is.
QString capitalised(const QString &raw)
{
    return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1);
}

// With no default case, a compiler that warns about enum switches can point out a theme without a
// symbol. The return after the switch is for a value outside the listed ones.
const char *themeSymbol(WeatherTheme theme)
{
    switch (theme) {
    case WeatherTheme::Clear:
        return "sun.max.fill";
    case WeatherTheme::Cloudy:
        return "cloud.fill";
    case WeatherTheme::Rain:
        return "cloud.rain.fill";
    case WeatherTheme::Winter:
        return "snowflake";
    case WeatherTheme::Autumn:
        return "leaf.fill";
    case WeatherTheme::Storm:
        return "cloud.bolt.rain.fill";
    }
    return "";
}

// Fills in each missing function on its own, so a caller may replace just one. Afterwards both can
// be called, and the click handlers do so without a check.
SettingsView::Services withDefaults(SettingsView::Services services)
{
    if (!services.openPrivacy) {
        services.openPrivacy = [](const QString &anchor) {
            PermissionsHelper::openPrivacy(anchor);
        };
    }
    if (!services.showMainWindow) {
        services.showMainWindow = [] { AppActivation::shared().showMainWindow(); };
    }
    return services;
}

} // namespace

// Takes the host from the configured address if base() gives one, otherwise from the built-in
// default. Only the host part is shown, without scheme or path.
QString SettingsView::ipWeatherCaption()
{
    const std::optional<QUrl> service =
        WebServiceAddress::base(QLatin1String(WeatherService::kGeolocationAddressKey),
                                QLatin1String(WeatherService::kGeolocationAddressDefault));
    const QString host =
        service ? service->host()
                : QUrl(QLatin1String(WeatherService::kGeolocationAddressDefault)).host();
    return QStringLiteral("Optional. ") + host +
           QStringLiteral(" estimates your city from your IP. Open-Meteo receives rounded "
                          "coordinates.");
}

// Passes empty Services on, which withDefaults() then fills with the real functions.
SettingsView::SettingsView(AppState &state, QWidget *parent)
    : SettingsView(state, Services(), parent)
{
}

SettingsView::SettingsView(AppState &state, Services services, QWidget *parent)
    : QWidget(parent), m_state(state), m_services(withDefaults(std::move(services)))
{
    setObjectName(QStringLiteral("settings-view"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so with no horizontal bar the wrapped captions
    // break to fit.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll);
    root->addWidget(scroll);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settings-column"));
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 20);
    stack->setSpacing(14);
    stack->addWidget(new SectionHero(QStringLiteral("Settings"),
                                     QStringLiteral("Kelvo engine, safety, themes, and access."),
                                     column));
    stack->addWidget(buildPermissions());
    stack->addWidget(buildEngine());
    stack->addWidget(buildBehaviour());
    stack->addWidget(buildTheme());
    stack->addWidget(buildProtectedPaths());
    stack->addWidget(buildGraphAndDoctor());
    stack->addStretch(1);
    // The layout is in place by now, as the scroll area needs it to size the page.
    scroll->setWidget(column);
    // The scroll area paints its page by default; the column sits on the backdrop as it is.
    column->setAutoFillBackground(false);

    connect(&m_state, &AppState::changed, this, &SettingsView::refresh);
    connect(&m_state.weather(), &WeatherService::changed, this, &SettingsView::refresh);
    // The path list is kept apart from refresh(), so a change elsewhere doesn't rebuild its rows.
    connect(&m_state.whitelist(), &WhitelistStore::changed, this, &SettingsView::refreshPaths);
    // The signals report later changes only, so the first values are written here. Both calls use
    // pointers set by the build methods.
    refresh();
    refreshPaths();
}

// No member keeps a pointer into this card and refresh() doesn't touch it; what changes here is up
// to the permission widgets themselves.
QWidget *SettingsView::buildPermissions()
{
    auto *card = new KelvoGlassCard(16, this);
    card->setObjectName(QStringLiteral("settings-permissions"));
    QVBoxLayout *column = cardColumn(card, 12);
    QWidget *content = card->content();
    column->addWidget(new SymbolLabel(QStringLiteral("lock.shield"), QStringLiteral("Permissions"),
                                      TextStyle::headline(), &ThemedLabel::ink, content));
    auto *disk = new DiskPermissionAction(
        QStringLiteral("Scan protected folders and app leftovers"), true, content);
    disk->setObjectName(QStringLiteral("settings-disk-access"));
    column->addWidget(disk);
    column->addWidget(new Divider(content));
    auto *notifications = new NotificationPermissionRow(content);
    notifications->setObjectName(QStringLiteral("settings-notifications"));
    column->addWidget(notifications);
    column->addWidget(new Divider(content));

    auto *weatherRow = new QHBoxLayout;
    weatherRow->addWidget(new SymbolLabel(QStringLiteral("cloud.sun"),
                                          QStringLiteral("Automatic weather themes"),
                                          TextStyle::body(), &ThemedLabel::ink, content));
    weatherRow->addStretch(1);
    auto *location = new LocationPermissionAction(m_state.weather(), content);
    location->setObjectName(QStringLiteral("settings-location-action"));
    weatherRow->addWidget(location);
    column->addLayout(weatherRow);
    column->addWidget(
        caption(QStringLiteral("Weather uses rounded coordinates with Open-Meteo."), content));
    column->addWidget(new Divider(content));

    auto *appsRow = new QHBoxLayout;
    appsRow->addWidget(new SymbolLabel(QStringLiteral("app.badge"),
                                       QStringLiteral("App updates and removal"), TextStyle::body(),
                                       &ThemedLabel::ink, content));
    appsRow->addStretch(1);
    auto *management = new BorderedButton(QStringLiteral("Open App Management"), content);
    management->setObjectName(QStringLiteral("settings-app-management"));
    connect(management, &QAbstractButton::clicked, this,
            [this] { m_services.openPrivacy(QStringLiteral("AppBundles")); });
    appsRow->addWidget(management);
    column->addLayout(appsRow);
    column->addWidget(
        caption(QStringLiteral("Only needed if macOS blocks a change to another app."), content));
    return card;
}

QWidget *SettingsView::buildEngine()
{
    auto *card = new KelvoGlassCard(16, this);
    card->setObjectName(QStringLiteral("settings-engine"));
    QVBoxLayout *column = cardColumn(card, 8);
    QWidget *content = card->content();
    column->addWidget(new ThemedLabel(QStringLiteral("Kelvo engine"), TextStyle::headline(),
                                      &ThemedLabel::ink, content));
    m_engineState =
        new ThemedLabel(QString(), Fonts::monospaced(12), &ThemedLabel::secondaryInk, content);
    m_engineState->setObjectName(QStringLiteral("settings-engine-state"));
    column->addWidget(m_engineState);
    m_engineVersion = caption(QString(), content, &ThemedLabel::secondaryInk);
    m_engineVersion->setObjectName(QStringLiteral("settings-engine-version"));
    column->addWidget(m_engineVersion);
    // Only asks the state to look again. The labels change through refresh() once the state sends
    // changed.
    auto *recheck = new PrimaryKelvoButton(
        QStringLiteral("Recheck"), QStringLiteral("arrow.clockwise"), true,
        [this] { m_state.refreshMole(); }, content);
    recheck->setObjectName(QStringLiteral("settings-recheck"));
    column->addWidget(recheck, 0, Qt::AlignLeft);
    return card;
}

QWidget *SettingsView::buildBehaviour()
{
    auto *card = new KelvoGlassCard(16, this);
    card->setObjectName(QStringLiteral("settings-behaviour"));
    QVBoxLayout *column = cardColumn(card, 8);
    QWidget *content = card->content();
    column->addWidget(
        caption(QStringLiteral("Sweep, Tune and uninstall always require confirmation."), content));

    m_hideDock = themedSwitch(QStringLiteral("Hide Dock icon"), content);
    m_hideDock->setObjectName(QStringLiteral("settings-hide-dock"));
    connect(m_hideDock, &QAbstractButton::clicked, this, [this](bool on) {
        // applyActivationPolicy() takes no argument, so the new value has to be in the state
        // before it is called.
        m_state.setHideDockIcon(on);
        // At once: accessory without the Dock icon, regular with it.
        m_state.applyActivationPolicy();
    });
    column->addWidget(m_hideDock);

    m_stayInMenuBar = themedSwitch(QStringLiteral("Stay in menu bar after window close"), content);
    m_stayInMenuBar->setObjectName(QStringLiteral("settings-stay-in-menu-bar"));
    connect(m_stayInMenuBar, &QAbstractButton::clicked, this,
            [this](bool on) { m_state.setStayInMenuBar(on); });
    column->addWidget(m_stayInMenuBar);

    // The third text is the stored value and the first what the user reads. No option has a
    // symbol, so the menu has no icons. A stored value that is none of the three shows as Cool,
    // the first.
    m_fan = new SettingsPicker(QStringLiteral("Fan preference"),
                               {{QStringLiteral("Cool"), QString(), QStringLiteral("cool")},
                                {QStringLiteral("Max"), QString(), QStringLiteral("max")},
                                {QStringLiteral("Auto"), QString(), QStringLiteral("auto")}},
                               content);
    m_fan->setObjectName(QStringLiteral("settings-fan"));
    connect(m_fan, &SettingsPicker::chosen, this,
            [this](const QString &value) { m_state.setFanPreference(value); });
    column->addWidget(m_fan);
    auto *note = new ThemedLabel(
        QStringLiteral("Fan preference is stored for UI consistency; SMC control isn’t available "
                       "on Apple Silicon without privileged helpers."),
        Fonts::system(10), &ThemedLabel::secondaryInk, content);
    note->setWordWrap(true);
    column->addWidget(note);
    return card;
}

QWidget *SettingsView::buildTheme()
{
    auto *card = new KelvoGlassCard(16, this);
    card->setObjectName(QStringLiteral("settings-theme"));
    QVBoxLayout *column = cardColumn(card, 8);
    QWidget *content = card->content();
    column->addWidget(new ThemedLabel(QStringLiteral("Theme"), TextStyle::headline(),
                                      &ThemedLabel::ink, content));
    auto *automatic = new BorderedButton(QStringLiteral("Auto (live weather)"), content);
    automatic->setObjectName(QStringLiteral("settings-theme-auto"));
    connect(automatic, &QAbstractButton::clicked, this, [this] { m_state.setAutoTheme(); });
    column->addWidget(automatic, 0, Qt::AlignLeft);

    // Three to a line, so the list fits the Settings window's narrowest width.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int index = 0;
    for (const WeatherTheme theme : WeatherThemes::allCases) {
        auto *button = new BorderedButton(
            WeatherThemes::displayName(theme), QString::fromLatin1(themeSymbol(theme)),
            BorderedButton::Style::Bordered, BorderedButton::ControlSize::Regular, content);
        button->setObjectName(QStringLiteral("settings-theme-") + WeatherThemes::rawValue(theme));
        // The theme is copied into the lambda, as the loop variable is gone by the time of the
        // click.
        connect(button, &QAbstractButton::clicked, this,
                [this, theme] { m_state.setManualTheme(theme); });
        // Row and column come from the running index: button 4 goes to row 4 / 3 = 1, column 4 % 3
        // = 1, the middle of the second line.
        grid->addWidget(button, index / 3, index % 3, Qt::AlignLeft);
        ++index;
    }
    // Column 3 holds no button and takes the spare width, which keeps the three used columns
    // together at the left.
    grid->setColumnStretch(3, 1);
    column->addLayout(grid);

    m_approximate = themedSwitch(
        QStringLiteral("Use approximate IP weather if location is unavailable"), content);
    m_approximate->setObjectName(QStringLiteral("settings-approximate"));
    connect(m_approximate, &QAbstractButton::clicked, this,
            [this](bool on) { m_state.weather().setApproximate(on); });
    column->addWidget(m_approximate);
    // Worked out once, when the card is built; refresh() doesn't renew it.
    auto *ipCaption = caption(ipWeatherCaption(), content);
    ipCaption->setObjectName(QStringLiteral("settings-ip-caption"));
    column->addWidget(ipCaption);
    m_summary = caption(QString(), content, &ThemedLabel::secondaryInk);
    m_summary->setObjectName(QStringLiteral("settings-weather-summary"));
    column->addWidget(m_summary);

    // The label and the button share this place: refreshLocation() shows the one that fits the
    // authorization and hides the other.
    m_locationLabel =
        new SymbolLabel(QString(), QString(), TextStyle::body(), &ThemedLabel::ink, content);
    m_locationLabel->setObjectName(QStringLiteral("settings-location-label"));
    column->addWidget(m_locationLabel);
    // One action serves both titles the button can have, so requestLocationPermission() is called
    // for a denied permission as well as for an undecided one.
    m_locationButton = new PrimaryKelvoButton(
        QString(), QStringLiteral("location"), true,
        [this] { m_state.weather().requestLocationPermission(); }, content);
    m_locationButton->setObjectName(QStringLiteral("settings-location-button"));
    column->addWidget(m_locationButton, 0, Qt::AlignLeft);
    return card;
}

QWidget *SettingsView::buildProtectedPaths()
{
    auto *card = new KelvoGlassCard(16, this);
    card->setObjectName(QStringLiteral("settings-protected-paths"));
    QVBoxLayout *column = cardColumn(card, 8);
    QWidget *content = card->content();
    column->addWidget(new ThemedLabel(QStringLiteral("Protected paths"), TextStyle::headline(),
                                      &ThemedLabel::ink, content));
    // The colour function ignores the palette, so an error is red under every theme.
    m_pathError = new ThemedLabel(
        QString(), TextStyle::body(), [](const KelvoThemePalette &) { return QColor(Qt::red); },
        content);
    m_pathError->setObjectName(QStringLiteral("settings-path-error"));
    m_pathError->setWordWrap(true);
    column->addWidget(m_pathError);
    // The rows have a layout to themselves, so refreshPaths() can empty it without touching the
    // heading, the error or the input line.
    m_pathRows = new QVBoxLayout;
    m_pathRows->setSpacing(8);
    column->addLayout(m_pathRows);

    auto *addRow = new QHBoxLayout;
    // refreshPaths() finds the parent for its rows through this field's parent, so the field has
    // to stay a direct child of the content widget.
    m_newPath = new QLineEdit(content);
    m_newPath->setObjectName(QStringLiteral("settings-path-field"));
    m_newPath->setPlaceholderText(QStringLiteral("Path"));
    // Works like the colours in themedSwitch(), for the roles a text field uses. The pointer is
    // captured by value, and the field as context ends the connection with itself.
    const auto themeField = [field = m_newPath] {
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        QPalette colors = field->palette();
        colors.setColor(QPalette::Base, palette.dark() ? QColor(0x1E, 0x1E, 0x24) : Qt::white);
        colors.setColor(QPalette::Text, palette.ink);
        colors.setColor(QPalette::PlaceholderText, palette.secondaryInk);
        field->setPalette(colors);
    };
    themeField();
    connect(&ThemeContext::shared(), &ThemeContext::changed, m_newPath, themeField);
    addRow->addWidget(m_newPath, 1);
    auto *add = new BorderedButton(QStringLiteral("Add"), content);
    add->setObjectName(QStringLiteral("settings-path-add"));
    connect(add, &QAbstractButton::clicked, this, &SettingsView::addPath);
    addRow->addWidget(add);
    column->addLayout(addRow);
    return card;
}

QWidget *SettingsView::buildGraphAndDoctor()
{
    auto *card = new KelvoGlassCard(16, this);
    card->setObjectName(QStringLiteral("settings-graph-doctor"));
    QVBoxLayout *column = cardColumn(card, 8);
    QWidget *content = card->content();
    auto *doctor = new PrimaryKelvoButton(
        QStringLiteral("Open Doctor"), QStringLiteral("stethoscope"), true,
        [this] {
            // The tab is chosen first, so the window comes forward with Doctor already selected.
            m_state.setSelectedTab(AppState::Tab::Doctor);
            m_services.showMainWindow();
        },
        content);
    doctor->setObjectName(QStringLiteral("settings-open-doctor"));
    column->addWidget(doctor, 0, Qt::AlignLeft);

    QList<SettingsPicker::Option> styles;
    for (const MetricGraphStyle style : MetricGraphStyle::allCases()) {
        // Title and value come from the same raw value: the title is capitalised for reading,
        // while the value must stay as it is for fromRawValue() to find it again.
        styles.append({capitalised(style.rawValue()), style.symbol(), style.rawValue()});
    }
    m_graphStyle = new SettingsPicker(QStringLiteral("Pulse graph style"), styles, content);
    m_graphStyle->setObjectName(QStringLiteral("settings-graph-style"));
    connect(m_graphStyle, &SettingsPicker::chosen, this, [this](const QString &value) {
        // A value that names no style gives an empty optional and is ignored, leaving the stored
        // style alone.
        if (const std::optional<MetricGraphStyle> style = MetricGraphStyle::fromRawValue(value)) {
            m_state.setGraphStyle(*style);
        }
    });
    column->addWidget(m_graphStyle);
    return card;
}

// Rewrites the controls except the path list, whichever of its two signals called it. setChecked()
// doesn't send clicked and setCurrent() doesn't send chosen, so no write comes back as a new
// setting.
void SettingsView::refresh()
{
    m_engineState->setText(m_state.moleAvailable() ? QStringLiteral("Installed")
                                                   : QStringLiteral("Not found"));
    const std::optional<QString> &version = m_state.moleVersion();
    // Without a version the text is emptied and the label hidden, so it leaves no gap on the card.
    m_engineVersion->setText(version.value_or(QString()));
    m_engineVersion->setVisible(version.has_value());
    m_hideDock->setChecked(m_state.hideDockIcon());
    m_stayInMenuBar->setChecked(m_state.stayInMenuBar());
    m_fan->setCurrent(m_state.fanPreference());
    m_approximate->setChecked(m_state.weather().approximate());
    m_summary->setText(m_state.weatherSummary());
    m_graphStyle->setCurrent(m_state.graphStyle().rawValue());
    refreshLocation();
}

// Authorized and restricted show the label, since the button has nothing to offer there; denied
// and undecided show the button. The switch sets the text of the one to be shown, and the hidden
// one keeps its old text until its turn.
void SettingsView::refreshLocation()
{
    switch (m_state.weather().authorization()) {
    case LocationAuthorization::Authorized:
        m_locationLabel->setSymbol(QStringLiteral("location.fill"));
        m_locationLabel->setText(QStringLiteral("Location enabled"));
        break;
    case LocationAuthorization::Restricted:
        m_locationLabel->setSymbol(QStringLiteral("location.slash"));
        m_locationLabel->setText(QStringLiteral("Location restricted"));
        break;
    case LocationAuthorization::Denied:
        m_locationButton->setText(QStringLiteral("Open Location Settings"));
        break;
    case LocationAuthorization::NotDetermined:
        m_locationButton->setText(QStringLiteral("Enable Location"));
        break;
    }
    const LocationAuthorization now = m_state.weather().authorization();
    const bool label =
        now == LocationAuthorization::Authorized || now == LocationAuthorization::Restricted;
    m_locationLabel->setVisible(label);
    m_locationButton->setVisible(!label);
    // Its title may have changed length above, so the layout is told to ask for its size again.
    m_locationButton->updateGeometry();
}

// Rebuilds the list from scratch instead of comparing it, so the rows follow the order of
// entries().
void SettingsView::refreshPaths()
{
    // takeAt() hands over the layout item, but the widget belongs to its parent, so each needs its
    // own delete. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_pathRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    WhitelistStore &whitelist = m_state.whitelist();
    // value_or() clears an old message once the store has no error, and the empty label is then
    // hidden.
    m_pathError->setText(whitelist.error().value_or(QString()));
    m_pathError->setVisible(whitelist.error().has_value());
    QWidget *content = m_newPath->parentWidget();
    for (const QString &path : whitelist.entries()) {
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("settings-path-row"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *text = caption(path, row);
        text->setObjectName(QStringLiteral("settings-path"));
        // A path stays on one line, unlike the other captions.
        text->setWordWrap(false);
        layout->addWidget(text, 1);
        auto *remove = new BorderedButton(QStringLiteral("Remove"), row);
        remove->setObjectName(QStringLiteral("settings-path-remove"));
        // The path is copied into the lambda, so the button knows its entry by text and not by
        // position.
        connect(remove, &QAbstractButton::clicked, this,
                [this, path] { m_state.whitelist().remove(path); });
        layout->addWidget(remove);
        m_pathRows->addWidget(row);
    }
}

// Hands the text over as typed and shows nothing itself: a new row and any error come through
// refreshPaths() when the store sends changed.
void SettingsView::addPath()
{
    m_state.whitelist().add(m_newPath->text());
    m_newPath->clear();
}

} // namespace kelvo
