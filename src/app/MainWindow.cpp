/*
 * Sets up the main window around a ContentView and, when given a menu bar, places that bar in the
 * content's header. The bar's style sheet is built from the current theme palette and built again
 * whenever the theme changes.
 */
#include "app/MainWindow.h"

#include "design/Fonts.h"
#include "design/ThemeContext.h"

#include <QMenuBar>

namespace kelvo {
namespace {

QString rgba(const QColor &color)
{
    // Alpha is written as a fraction with three decimals, so 0.78 becomes 0.780.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// The app menu as a chip that mirrors the theme menu across the header.
void styleAppMenu(QMenuBar *bar)
{
    const KelvoThemePalette p = ThemeContext::shared().palette();
    QColor fill = p.frostTint;
    fill.setAlphaF(0.78f);
    // Taken from the untouched tint, so it keeps the tint's own alpha and not the 0.78 of the
    // resting fill. A factor of 108 divides the brightness by 1.08.
    QColor pressed = p.frostTint.darker(108);
    bar->setStyleSheet(QStringLiteral("QMenuBar { background: transparent; border: none; }"
                                      "QMenuBar::item { background: %1; color: %2;"
                                      " border: 1px solid %3; border-radius: 15px;"
                                      " padding: 6px 14px; margin: 0px; }"
                                      "QMenuBar::item:selected, QMenuBar::item:pressed {"
                                      " background: %4; }")
                           .arg(rgba(fill), rgba(p.ink), rgba(p.frostEdge), rgba(pressed)));
}

} // namespace

MainWindow::MainWindow(ContentView::Services services, QMenuBar *appMenu) : QMainWindow(nullptr)
{
    setObjectName(QString::fromLatin1(kIdentifier));
    // The release notice's reveal looks for the window by this title.
    setWindowTitle(QStringLiteral("Kelvo"));
    m_content = new ContentView(std::move(services), this);
    setCentralWidget(m_content);
    resize(kDefaultWidth, kDefaultHeight);

    if (appMenu) {
        appMenu->setObjectName(QStringLiteral("app-menu-bar"));
        appMenu->setFont(Fonts::system(12, QFont::Medium));
        m_content->setLeadingHeaderWidget(appMenu);
        styleAppMenu(appMenu);
        // The menu bar is the connection's context, so the connection ends with it and the
        // captured pointer is not used afterwards.
        connect(&ThemeContext::shared(), &ThemeContext::changed, appMenu,
                [appMenu] { styleAppMenu(appMenu); });
    }
}

} // namespace kelvo
