#pragma once

#include "features/tune/TuneViewModel.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace kelvo {

class AppState;
class EmptyEngineCard;
class InlineProgressBanner;
class PrimaryKelvoButton;
class SweepDisclosure;
class ThemedLabel;

// The Tune tab: the engine set-up card while the engine is missing; otherwise the two actions
// with the status, the machine and summary line, the progress banner while busy, the
// collapsible engine report and one row per maintenance task. It previews by itself while it
// has no rows. Every action goes to its own view model.
class TuneView : public QWidget
{
    Q_OBJECT
public:
    using Confirm = TuneViewModel::Confirm;

    TuneView(std::shared_ptr<TuneViewModel> model, AppState &state, QWidget *parent = nullptr);
    ~TuneView() override;

    // Answers the run's alert instead of a message box (tests).
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    const std::shared_ptr<TuneViewModel> &model() const { return m_model; }
    bool showsEngineCard() const;
    // The rows on show, one per task.
    const QList<QWidget *> &rows() const { return m_rows; }

    // Engine text as the report shows it: display wording, one line feed per line.
    static QString reportText(const QString &log);
    // The colour and symbol of a task's state.
    static QColor stateColor(OptimizeTask::State state);
    static QString stateSymbol(OptimizeTask::State state);

    // Redraws from the model at once (changes are otherwise gathered into one redraw).
    void refreshNow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildPlan();
    void scheduleRefresh();
    void refresh();
    // Rebuilds the rows when the tasks changed; true when it did.
    bool showTasks(const QList<OptimizeTask> &tasks);
    void relayoutList();
    void previewIfNeeded();
    void startApply();

    std::shared_ptr<TuneViewModel> m_model;
    AppState &m_state;
    Confirm m_confirm;
    QTimer *m_refreshTimer;

    QStackedWidget *m_pages;
    EmptyEngineCard *m_engineCard = nullptr;
    QWidget *m_plan = nullptr;
    PrimaryKelvoButton *m_refresh = nullptr;
    PrimaryKelvoButton *m_apply = nullptr;
    ThemedLabel *m_status = nullptr;
    QWidget *m_infoRow = nullptr;
    ThemedLabel *m_system = nullptr;
    ThemedLabel *m_summary = nullptr;
    InlineProgressBanner *m_banner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_reportGroup = nullptr;
    SweepDisclosure *m_reportToggle = nullptr;
    QLabel *m_report = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<QWidget *> m_rows;
    QList<OptimizeTask> m_shownTasks;
};

} // namespace kelvo
