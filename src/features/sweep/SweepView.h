#pragma once

#include "features/sweep/SweepViewModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMessageBox;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace kelvo {

class AppState;
class BorderedButton;
class EmptyEngineCard;
class InlineProgressBanner;
class LinearProgressBar;
class PrimaryKelvoButton;
class StaleInstallersCard;
class SweepCheckbox;
class SweepDisclosure;
class SweepReviewList;
class ThemedLabel;

// The Sweep tab: the engine set-up card while the engine is missing, the landing with its
// scan button while there is no preview, and otherwise the review: progress banner, summary,
// controls with the stale installers, and the review list. Every action goes to the model.
class SweepView : public QWidget
{
    Q_OBJECT
public:
    enum class Layout { EngineSetup, Landing, Review };
    using Confirm = SweepViewModel::Confirm;

    SweepView(std::shared_ptr<SweepViewModel> model, AppState &state, QWidget *parent = nullptr);
    ~SweepView() override;

    // Answers the screen's warning alerts; by default a modal message box. Tests answer here.
    void setConfirm(Confirm confirm);

    Layout layoutShown() const;
    const std::shared_ptr<SweepViewModel> &model() const { return m_model; }

    // The modal warning alert for a question: the message and informative text as plain text,
    // the buttons in the given order with the first ("Cancel") as the default, and the paths,
    // when given, in a read-only list of 440 by 155 under the text.
    static std::unique_ptr<QMessageBox> buildAlert(const SweepViewModel::Confirmation &question,
                                                   QWidget *parent);

    // The screen's byte rule: 999 and less as "<n> B", more through the file-size formatter.
    static QString byteText(qint64 bytes);

    // Redraws from the model at once (changes are otherwise gathered into one redraw).
    void refreshNow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildLanding();
    QWidget *buildReview();
    QWidget *buildSummary();
    QWidget *buildControlPanel();
    void scheduleRefresh();
    void showPage(QWidget *page);
    void refresh();
    void refreshInstallers();
    void handleAIRequest();
    void selectVisible(bool selected);
    void startScan();
    void startClean();
    bool ask(const SweepViewModel::Confirmation &question);

    std::shared_ptr<SweepViewModel> m_model;
    AppState &m_state;
    Confirm m_confirm;
    QTimer *m_refreshTimer;

    QStackedWidget *m_pages;
    EmptyEngineCard *m_engineCard = nullptr;
    QWidget *m_landing = nullptr;
    QWidget *m_review = nullptr;

    // Landing.
    PrimaryKelvoButton *m_scanButton = nullptr;
    QWidget *m_messagePanel = nullptr;
    ThemedLabel *m_message = nullptr;

    // Review.
    InlineProgressBanner *m_banner = nullptr;
    ThemedLabel *m_totalLabel = nullptr;
    ThemedLabel *m_totalValue = nullptr;
    ThemedLabel *m_selectedValue = nullptr;
    ThemedLabel *m_selectedCount = nullptr;
    LinearProgressBar *m_bar = nullptr;
    ThemedLabel *m_statusLine = nullptr;
    QWidget *m_controlsRow = nullptr;
    PrimaryKelvoButton *m_rescan = nullptr;
    PrimaryKelvoButton *m_sweep = nullptr;
    SweepCheckbox *m_aiOnly = nullptr;
    SweepCheckbox *m_paths = nullptr;
    BorderedButton *m_selectAll = nullptr;
    BorderedButton *m_clear = nullptr;
    BorderedButton *m_back = nullptr;
    ThemedLabel *m_help = nullptr;
    SweepDisclosure *m_installersToggle = nullptr;
    QScrollArea *m_installersArea = nullptr;
    StaleInstallersCard *m_installers = nullptr;
    SweepReviewList *m_list = nullptr;
};

} // namespace kelvo
