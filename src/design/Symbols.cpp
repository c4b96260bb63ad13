/*
 * Turns a symbol name into one character of the icon font and draws or measures it as text.
 * Lookups by name go through glyph(), which asks load() for the font and then kTable for the code
 * point. An empty string from it makes has() false, width() 0, paint() do nothing and icon() null.
 * load() keeps its one answer in a process-wide State, so its first call must come after the
 * QGuiApplication is created. Icons store only a name and a colour and go back through paint()
 * when they are drawn.
 */
#include "design/Symbols.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>

namespace kelvo::Symbols {

namespace {

// Must equal the family name the font reports about itself: load() searches the database for it
// and font() selects by it.
constexpr auto kFamily = "Material Icons";
constexpr auto kFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// Material glyphs fill most of their em square; SF symbols sit near the cap height.
constexpr qreal kScale = 1.1;

// The outcome of the single load attempt; usable means something only once tried is true.
struct State
{
    bool tried = false;
    bool usable = false;
};

State &state()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static State s;
    return s;
}

// Each symbol name with the Material icon closest in meaning (name in the comment).
const QHash<QString, char32_t> kTable = {
    {QStringLiteral("app"), 0xe5c3},                       // apps
    {QStringLiteral("app.badge"), 0xe62a},                 // system_update
    {QStringLiteral("arrow.clockwise"), 0xe5d5},           // refresh
    {QStringLiteral("arrow.down.circle"), 0xf181},         // arrow_circle_down
    {QStringLiteral("arrow.down.circle.fill"), 0xf181},    // arrow_circle_down
    {QStringLiteral("arrow.right"), 0xe5c8},               // arrow_forward
    {QStringLiteral("arrow.up.right"), 0xf1e1},            // north_east
    {QStringLiteral("arrow.up.right.square"), 0xe89e},     // open_in_new
    {QStringLiteral("arrow.uturn.backward"), 0xe166},      // undo
    {QStringLiteral("battery.100"), 0xe1a4},               // battery_full
    {QStringLiteral("battery.75"), 0xebd2},                // battery_6_bar
    {QStringLiteral("bell"), 0xe7f5},                      // notifications_none
    {QStringLiteral("bell.slash.fill"), 0xe7f6},           // notifications_off
    {QStringLiteral("camera"), 0xe412},                    // photo_camera
    {QStringLiteral("chart.bar.fill"), 0xe26b},            // bar_chart
    {QStringLiteral("chart.bar.xaxis"), 0xe24b},           // insert_chart
    {QStringLiteral("chart.dots.scatter"), 0xe268},        // scatter_plot
    {QStringLiteral("chart.line.uptrend.xyaxis"), 0xe8e5}, // trending_up
    {QStringLiteral("chart.xyaxis.line"), 0xe6e1},         // show_chart
    {QStringLiteral("checkmark"), 0xe5ca},                 // check
    {QStringLiteral("checkmark.circle.fill"), 0xe86c},     // check_circle
    {QStringLiteral("checkmark.seal.fill"), 0xef76},       // verified
    {QStringLiteral("checkmark.shield"), 0xe8e8},          // verified_user
    {QStringLiteral("chevron.down"), 0xe5cf},              // expand_more
    {QStringLiteral("chevron.left"), 0xe5cb},              // chevron_left
    {QStringLiteral("chevron.right"), 0xe5cc},             // chevron_right
    {QStringLiteral("chevron.up.chevron.down"), 0xe5d7},   // unfold_more
    {QStringLiteral("circle"), 0xe836},                    // radio_button_unchecked
    {QStringLiteral("circle.circle"), 0xe837},             // radio_button_checked
    {QStringLiteral("cloud.bolt.rain.fill"), 0xebdb},      // thunderstorm
    {QStringLiteral("cloud.fill"), 0xe2bd},                // cloud
    {QStringLiteral("cloud.fog.fill"), 0xe818},            // foggy
    {QStringLiteral("cloud.moon.fill"), 0xea46},           // nights_stay
    {QStringLiteral("cloud.rain.fill"), 0xf1ad},           // umbrella
    {QStringLiteral("cloud.sun"), 0xe3dd},                 // filter_drama
    {QStringLiteral("cpu"), 0xe30d},                       // developer_board
    {QStringLiteral("cup.and.saucer"), 0xeb44},            // free_breakfast
    {QStringLiteral("cup.and.saucer.fill"), 0xe541},       // local_cafe
    {QStringLiteral("doc.fill"), 0xe873},                  // description
    {QStringLiteral("doc.on.doc"), 0xe14d},                // content_copy
    {QStringLiteral("dock.rectangle"), 0xe30e},            // dock
    {QStringLiteral("ellipsis"), 0xe5d3},                  // more_horiz
    {QStringLiteral("exclamationmark.triangle"), 0xf083},  // warning_amber
    {QStringLiteral("externaldrive"), 0xe1db},             // storage
    {QStringLiteral("eye"), 0xe8f4},                       // visibility
    {QStringLiteral("folder"), 0xe2c8},                    // folder_open
    {QStringLiteral("folder.fill"), 0xe2c7},               // folder
    {QStringLiteral("forward.fill"), 0xe01f},              // fast_forward
    {QStringLiteral("gauge.with.needle"), 0xe9e4},         // speed
    {QStringLiteral("gearshape"), 0xe8b8},                 // settings
    {QStringLiteral("gearshape.2.fill"), 0xf05e},          // settings_suggest
    {QStringLiteral("hand.raised.fill"), 0xe764},          // back_hand
    {QStringLiteral("heart.fill"), 0xe87d},                // favorite
    {QStringLiteral("info.circle.fill"), 0xe88e},          // info
    {QStringLiteral("internaldrive"), 0xe1db},             // storage
    {QStringLiteral("keyboard.fill"), 0xe312},             // keyboard
    {QStringLiteral("laptopcomputer"), 0xe320},            // laptop_mac
    {QStringLiteral("leaf.fill"), 0xea35},                 // eco
    {QStringLiteral("location"), 0xe569},                  // near_me
    {QStringLiteral("location.fill"), 0xe569},             // near_me
    {QStringLiteral("location.slash"), 0xf1ef},            // near_me_disabled
    {QStringLiteral("lock.fill"), 0xe897},                 // lock
    {QStringLiteral("lock.shield"), 0xef3d},               // admin_panel_settings
    {QStringLiteral("magnifyingglass"), 0xe8b6},           // search
    {QStringLiteral("map.fill"), 0xe55b},                  // map
    {QStringLiteral("memorychip"), 0xe322},                // memory
    {QStringLiteral("mic"), 0xe029},                       // mic
    {QStringLiteral("moon.stars.fill"), 0xef44},           // bedtime
    {QStringLiteral("mountain.2.fill"), 0xe564},           // terrain
    {QStringLiteral("network"), 0xeb2f},                   // lan
    {QStringLiteral("rectangle.dashed"), 0xe3c2},          // crop_free
    {QStringLiteral("rectangle.fill"), 0xeb54},            // rectangle
    {QStringLiteral("shippingbox"), 0xe1a1},               // inventory_2
    {QStringLiteral("slider.horizontal.3"), 0xe429},       // tune
    {QStringLiteral("snowflake"), 0xeb3b},                 // ac_unit
    {QStringLiteral("sparkles"), 0xe65f},                  // auto_awesome
    {QStringLiteral("square.grid.2x2.fill"), 0xe9b0},      // grid_view
    {QStringLiteral("square.stack.3d.up"), 0xe53b},        // layers
    {QStringLiteral("stethoscope"), 0xf109},               // medical_services
    {QStringLiteral("sun.max.fill"), 0xe430},              // wb_sunny
    {QStringLiteral("switch.2"), 0xe9f6},                  // toggle_on
    {QStringLiteral("terminal"), 0xeb8e},                  // terminal
    {QStringLiteral("terminal.fill"), 0xeb8e},             // terminal
    {QStringLiteral("thermometer.medium"), 0xf076},        // thermostat
    {QStringLiteral("thermometer.sun.fill"), 0xe1ff},      // device_thermostat
    {QStringLiteral("trash"), 0xe92e},                     // delete_outline
    {QStringLiteral("waveform"), 0xe1b8},                  // graphic_eq
    {QStringLiteral("waveform.path.ecg"), 0xeaa2},         // monitor_heart
    {QStringLiteral("wifi"), 0xe63e},                      // wifi
    {QStringLiteral("xmark.circle"), 0xe888},              // highlight_off
    {QStringLiteral("xmark.circle.fill"), 0xe5c9},         // cancel
};

// Paints the glyph at whatever size the icon is asked for, so menus stay sharp on any screen.
class GlyphIconEngine : public QIconEngine
{
public:
    // Takes any name without checking it; icon() checks first, and an unknown name would paint
    // nothing.
    GlyphIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    // Called with the target rectangle for each drawing, so the glyph is laid out afresh at that
    // size instead of being scaled from a bitmap.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // Multiplies the colour's own alpha, so a colour already at 0.5 drops to 0.2 when
        // disabled. Other modes, such as active and selected, use the plain colour.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        // Icon sizes are pixels; turn them back into points for the font.
        const qreal pt = rect.height() * 72.0 / 96.0 / kScale;
        // The division by kScale above cancels the factor font() applies: a 16 pixel box gives 12
        // / 1.1 = 10.9 points here and 12 points in the font, which is 16 pixels at 96 dpi. The
        // namespace prefix is needed because the member paint() hides the free function.
        Symbols::paint(*painter, rect, m_name, color, pt);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap holds undefined pixels, so it is cleared before the glyph goes on top.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // QIcon calls this when a shared icon must be detached; the copy belongs to the caller and
    // shares nothing with this engine.
    QIconEngine *clone() const override { return new GlyphIconEngine(m_name, m_color); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

bool load()
{
    State &s = state();
    if (s.tried)
        return s.usable;
    // Set before the attempt, so a failure is remembered too and the file and font database are
    // not searched again at each paint.
    s.tried = true;
    // The font database needs a running GUI application. A first call made before there is one
    // settles the answer as false for the rest of the process.
    if (!QGuiApplication::instance())
        return false;
    // A font already installed on the system is used as it is; the file is registered only when
    // the family is absent.
    if (!QFontDatabase::families().contains(QLatin1String(kFamily))) {
        if (QFile::exists(QLatin1String(kFontFile)))
            QFontDatabase::addApplicationFont(QLatin1String(kFontFile));
    }
    // The family list is asked again instead of relying on the registration's result, so a missing
    // file, an unreadable one and one with another family name all end as unusable.
    s.usable = QFontDatabase::families().contains(QLatin1String(kFamily));
    return s.usable;
}

bool available()
{
    return load();
}

QString family()
{
    return QLatin1String(kFamily);
}

// The reference stays valid for the whole process and does not depend on the font being loaded.
// Several names share a code point, as "terminal" and "terminal.fill" do, so the table cannot be
// turned round into a unique name per glyph.
const QHash<QString, char32_t> &table()
{
    return kTable;
}

QString glyph(const QString &name)
{
    // Without the font the code point would come out as a box or a foreign character, so even a
    // known name gives an empty string.
    if (!available())
        return {};
    const auto it = kTable.constFind(name);
    if (it == kTable.constEnd())
        return {};
    // A local copy gives fromUcs4() an address to read its one character from. The result is a
    // QString because a code point above 0xFFFF would take two QChars.
    const char32_t cp = it.value();
    return QString::fromUcs4(&cp, 1);
}

// Depends on the font as well as the table: without the font it is false for every name.
bool has(const QString &name)
{
    return !glyph(name).isEmpty();
}

QFont font(qreal pointSize)
{
    QFont f(family());
    // Text of 10 points gets a symbol font of 11. Callers pass the size of the neighbouring text
    // and must not apply kScale themselves.
    f.setPointSizeF(pointSize * kScale);
    // Keeps Qt from filling a glyph the font lacks with one from another family.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &color,
           qreal pointSize)
{
    const QString text = glyph(name);
    // Checked before the painter is touched, so a call that draws nothing leaves no trace on it.
    if (text.isEmpty() || box.isEmpty())
        return;
    // Font, pen and render hint are put back afterwards, so callers can go on drawing with their
    // own settings.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pointSize));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

// Measures with the same font() that paint() uses, so a box of this width holds the glyph's
// advance exactly. Callers also read 0 as a sign that there is no symbol and leave out the gap
// beside it.
qreal width(const QString &name, qreal pointSize)
{
    const QString text = glyph(name);
    if (text.isEmpty())
        return 0;
    return QFontMetricsF(font(pointSize)).horizontalAdvance(text);
}

QIcon icon(const QString &name, const QColor &color)
{
    if (!has(name))
        return {};
    // The QIcon takes ownership of the engine and deletes it with its last copy.
    return QIcon(new GlyphIconEngine(name, color));
}

} // namespace kelvo::Symbols
