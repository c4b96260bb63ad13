#pragma once

#include "features/apps/AppsUpdatesList.h"
#include "features/apps/AppsView.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace kelvo {

class ActivitySpinner;
class BorderedButton;
class LinearProgressBar;
class PrimaryKelvoButton;
class ThemedLabel;

// The updates pane: the header (spinner, the recounted title, "App Store updates", "Check
// again", "Update All (n)"), the Homebrew set-up card while Homebrew is missing, the install
// banner or the last result, and the list of updates with the installed apps that have none.
// It shows the shared update checker; every action goes to the screen.
class AppsUpdatesPane : public QWidget
{
    Q_OBJECT
public:
    explicit AppsUpdatesPane(AppsView &view, QWidget *parent = nullptr);

    // Shows the checker and the screen's view state.
    void refresh();
    // The list's entries: the rows, the empty text (not while checking), and outside ignored
    // mode the installed apps' section.
    static QList<AppsUpdatesList::Entry> entries(const QList<AppUpdateItem> &shown,
                                                 const QList<AppUpdateItem> &all,
                                                 const QList<InstalledUpdates::App> &installed,
                                                 bool checking, bool showIgnored);

    AppsUpdatesList *list() const { return m_list; }

private:
    QWidget *buildHomebrewCard();

    AppsView &m_view;
    ActivitySpinner *m_spinner;
    ThemedLabel *m_title;
    BorderedButton *m_appStore;
    PrimaryKelvoButton *m_check;
    PrimaryKelvoButton *m_updateAll;
    QWidget *m_homebrew = nullptr;
    QWidget *m_banner;
    ThemedLabel *m_bannerResult;
    LinearProgressBar *m_bannerBar;
    ThemedLabel *m_bannerPhase;
    QWidget *m_bannerPercent;
    QScrollArea *m_resultBox;
    QLabel *m_resultText;
    AppsUpdatesList *m_list;
};

} // namespace kelvo
