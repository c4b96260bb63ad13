#pragma once

#include "features/apps/AppsStartupList.h"
#include "features/apps/AppsView.h"

#include <QWidget>

class QLabel;

namespace kelvo {

class ActivitySpinner;
class BorderedButton;

// The startup pane: the header (spinner, status, "Add app…", "Full scan…", "Login Items
// Settings") over the list of login items, background items and bundled helpers, filtered by
// the screen's search and state filter. Every action goes to the screen.
class AppsStartupPane : public QWidget
{
    Q_OBJECT
public:
    explicit AppsStartupPane(AppsView &view, QWidget *parent = nullptr);

    // Shows the screen's model and view state.
    void refresh();
    // The list's entries for these sections: titles with counts, the own row, the rows,
    // dividers, the helpers' caption, and the empty text when nothing shows and nothing runs.
    static QList<AppsStartupList::Entry> entries(const AppsView::StartupSections &sections,
                                                 bool busy);

    AppsStartupList *list() const { return m_list; }

private:
    AppsView &m_view;
    ActivitySpinner *m_spinner;
    QLabel *m_status;
    BorderedButton *m_add;
    BorderedButton *m_scan;
    BorderedButton *m_settings;
    AppsStartupList *m_list;
};

} // namespace kelvo
