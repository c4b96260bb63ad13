#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class ActivitySpinner;
class AppsAppList;
class AppsView;
class BorderedButton;
class SweepCheckbox;
class SweepDisclosure;
class ThemedLabel;

// The uninstall pane: the app list (at most 1050 wide and centred while nothing is selected)
// with the preview panel beside it while apps are selected, and under both the footer with the
// removal options and buttons. It only shows the screen's state; every action goes to the
// screen.
class AppsUninstallPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListCap = 1050;
    static constexpr int kGap = 12;

    explicit AppsUninstallPane(AppsView &view, QWidget *parent = nullptr);

    // Shows the screen's model and view state.
    void refresh();

    AppsAppList *list() const { return m_list; }
    QWidget *listPanel() const { return m_listPanel; }
    QWidget *preview() const { return m_preview; }
    ThemedLabel *emptyText() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildListPanel();
    QWidget *buildPreview();
    QWidget *buildFooter();
    void placeRegion();
    void refreshPreview();

    AppsView &m_view;
    QWidget *m_region;
    QWidget *m_listPanel = nullptr;
    AppsAppList *m_list = nullptr;
    ThemedLabel *m_empty = nullptr;

    // Preview panel.
    QWidget *m_preview = nullptr;
    BorderedButton *m_clear = nullptr;
    ThemedLabel *m_totals = nullptr;
    ThemedLabel *m_hint = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_entries = nullptr;
    QVBoxLayout *m_deselectLayout = nullptr;
    QStringList m_shownKeys;
    QWidget *m_preparing = nullptr;
    ThemedLabel *m_error = nullptr;
    QLabel *m_dryRun = nullptr;
    SweepDisclosure *m_related = nullptr;
    QLabel *m_relatedPaths = nullptr;

    // Footer.
    QWidget *m_footer = nullptr;
    SweepCheckbox *m_permanent = nullptr;
    SweepCheckbox *m_withData = nullptr;
    ThemedLabel *m_caption = nullptr;
    BorderedButton *m_refreshPreview = nullptr;
    BorderedButton *m_remove = nullptr;
};

} // namespace kelvo
