#pragma once

#include "features/tune/TuneViewModel.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kelvo {

class ActivitySpinner;

// The Optimize screen's maintenance sheet: the engine's full maintenance routine as a report,
// previewed each time the sheet is shown, and run through its own view model exactly as the
// Tune screen runs it. 650 by 510. While a preview or run is under way neither Close, Escape
// nor the window's close ends it.
class MaintenanceReview : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 650;
    static constexpr int kHeight = 510;

    explicit MaintenanceReview(std::shared_ptr<TuneViewModel> model, QWidget *parent = nullptr);
    ~MaintenanceReview() override;

    // Answers the run's alert instead of a message box (tests).
    void setConfirm(TuneViewModel::Confirm confirm) { m_confirm = std::move(confirm); }

    const std::shared_ptr<TuneViewModel> &model() const { return m_model; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    std::shared_ptr<TuneViewModel> m_model;
    TuneViewModel::Confirm m_confirm;
    ActivitySpinner *m_spinner;
    QLabel *m_status;
    QPlainTextEdit *m_report;
    QWidget *m_buttons;
    QPushButton *m_refresh;
    QPushButton *m_close;
    QPushButton *m_run;
};

} // namespace kelvo
