#pragma once

#include "features/disk/DiskViewModel.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace kelvo {

class ActivitySpinner;
class AppState;
class BorderedButton;
class DiskIconTile;
class DiskModeTab;
class DiskRowList;
class DiskSelectToggle;
class DiskSymbolButton;
class DiskTreemap;
class EmptyEngineCard;
class LinearProgressBar;
class ThemedLabel;

// The Disk tab: the engine set-up card while the engine is missing, else the sidebar (header,
// mode tabs, growth since the last scan, the list, the selection bar) beside the map pane
// (navigation, title, capacity, status line and the treemap). Every action goes to the model;
// the screen keeps only the path under the pointer, shared by rows and tiles.
class DiskView : public QWidget
{
    Q_OBJECT
public:
    using Confirm = DiskViewModel::Confirm;

    DiskView(std::shared_ptr<DiskViewModel> model, AppState &state, QWidget *parent = nullptr);
    ~DiskView() override;

    // Answers the move's warning alert; by default a modal message box. Tests answer here.
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    const std::shared_ptr<DiskViewModel> &model() const { return m_model; }

    // min(340, max(265, W × 0.24)).
    static int sidebarWidth(int availableWidth);
    // The growth list's change text and colour for a change (none: no change known).
    static QString changeText(std::optional<qint64> change);
    static QColor changeColor(std::optional<qint64> change);
    // "Files … · Used … / …", or "… used" when the long one does not fit `room`.
    static QString capacityText(qint64 total, qint64 used, qint64 capacity, int room);

    bool showsEngineCard() const;
    const std::optional<QString> &hover() const { return m_hover; }
    void setHover(const std::optional<QString> &path);

    // Redraws from the model at once (changes are otherwise gathered into one redraw).
    void refreshNow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildMapPane();
    void scheduleRefresh();
    void refresh();
    void refreshGrowth();
    void scanIfNeeded();
    void scan(const std::optional<QString> &path);
    void toggleSelecting();
    bool ask(const DiskViewModel::Confirmation &question);

    std::shared_ptr<DiskViewModel> m_model;
    AppState &m_state;
    Confirm m_confirm;
    QTimer *m_refreshTimer;
    std::optional<QString> m_hover;
    // Set when the screen goes: its start-up scan then drops its result.
    std::shared_ptr<bool> m_gone = std::make_shared<bool>(false);
    QString m_shownFolder;

    QStackedWidget *m_pages;
    EmptyEngineCard *m_engineCard = nullptr;
    QWidget *m_split = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_pane = nullptr;

    // Sidebar.
    ThemedLabel *m_countLine = nullptr;
    ThemedLabel *m_titleLine = nullptr;
    DiskModeTab *m_folderTab = nullptr;
    DiskModeTab *m_largestTab = nullptr;
    QWidget *m_section = nullptr;
    QVBoxLayout *m_sectionLayout = nullptr;
    DiskRowList *m_list = nullptr;
    DiskSelectToggle *m_sidebarSelect = nullptr;
    ThemedLabel *m_selectedCount = nullptr;
    DiskSymbolButton *m_trash = nullptr;

    // Map pane.
    DiskIconTile *m_back = nullptr;
    DiskSymbolButton *m_wholeDisk = nullptr;
    ThemedLabel *m_title = nullptr;
    QWidget *m_capacity = nullptr;
    LinearProgressBar *m_capacityBar = nullptr;
    ThemedLabel *m_capacityText = nullptr;
    DiskSelectToggle *m_paneSelect = nullptr;
    DiskIconTile *m_refresh = nullptr;
    QLabel *m_status = nullptr;
    QStackedWidget *m_mapPages = nullptr;
    QWidget *m_progressPage = nullptr;
    ThemedLabel *m_progressText = nullptr;
    BorderedButton *m_cancel = nullptr;
    DiskTreemap *m_treemap = nullptr;
    ThemedLabel *m_empty = nullptr;
};

} // namespace kelvo
