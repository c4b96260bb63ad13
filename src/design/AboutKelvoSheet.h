#pragma once

#include <QDialog>

namespace kelvo {

class AppState;

// The About sheet: Kelvo's version, what it is, the engine's version when known, and Close
// (also Return). Drawn in the system's label colours, not the weather palette. 420 by 280.
class AboutKelvoSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 280;

    explicit AboutKelvoSheet(QWidget *parent = nullptr);
    AboutKelvoSheet(AppState &state, QWidget *parent = nullptr);

    // Opens the sheet on `window` while AppState's showAbout is true, and clears the flag when
    // the sheet closes.
    static void presentWhileRequested(AppState &state, QWidget *window);

private:
    AppState &m_state;
};

} // namespace kelvo
