#pragma once

#include "app/ContentView.h"

#include <QMainWindow>

class QMenuBar;

namespace kelvo {

// The main window "kelvo-main": 1180 by 760 at first, never smaller than its content's 960 by
// 640. Closing it only hides it; Kelvo keeps running and can show it again.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *kIdentifier = "kelvo-main";
    static constexpr int kDefaultWidth = 1180;
    static constexpr int kDefaultHeight = 760;

    // `appMenu` is shown in the header's leading corner; the window takes it over.
    explicit MainWindow(ContentView::Services services, QMenuBar *appMenu = nullptr);

    ContentView *content() const { return m_content; }

private:
    ContentView *m_content;
};

} // namespace kelvo
