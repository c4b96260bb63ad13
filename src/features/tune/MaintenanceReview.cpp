/*
 * Builds a modal sheet that shows the maintenance report and lets the user refresh it, close the
 * sheet or run the routine. Showing the sheet starts a scan on the shared model; each changed
 * signal from the model then leads to refresh(), which copies status, log and busy state into the
 * widgets. The buttons never touch the widgets directly: they start work on the model or ask the
 * dialog to close. While the model is busy, done() refuses to end the dialog.
 */
#include "features/tune/MaintenanceReview.h"

#include "design/ActivitySpinner.h"
#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/SheetControls.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/WarningAlert.h"
#include "features/sweep/SweepControls.h"
#include "features/tune/TuneView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kelvo {
namespace {

constexpr int kReportInset = 12;
constexpr qreal kReportRadius = 12;

// The report's rounded fill: the window text at the strength of the system's quaternary fill.
class ReportFill : public QWidget
{
public:
    explicit ReportFill(QWidget *content, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("maintenance-report-fill"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kReportInset, kReportInset, kReportInset, kReportInset);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), kReportRadius),
                   Shapes::withOpacity(palette().color(QPalette::WindowText), 0.07));
    }
};

// Builds the sheet's labels as plain text, so characters such as "<" in a status message show as
// they are instead of being read as rich text.
QLabel *plainLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

} // namespace

MaintenanceReview::MaintenanceReview(std::shared_ptr<TuneViewModel> model, QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_spinner(new ActivitySpinner),
      m_status(plainLabel(QString(), TextStyle::body())), m_report(new QPlainTextEdit),
      m_buttons(new QWidget), m_refresh(new QPushButton(QStringLiteral("Refresh preview"))),
      m_close(new QPushButton(QStringLiteral("Close"))),
      // "&&": a single ampersand would mark a shortcut letter.
      m_run(SheetControls::defaultButton(QStringLiteral("Review && run")))
{
    setObjectName(QStringLiteral("maintenance-review"));
    setWindowTitle(QStringLiteral("Kelvo maintenance"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    // A run in flight keeps the model; it asks only while the sheet is there to answer.
    QPointer<MaintenanceReview> self(this);
    m_model->setConfirm([self](const TuneViewModel::Confirmation &question) {
        if (!self) {
            return false;
        }
        // Looked up when the question is asked, so a handler given to the sheet after construction
        // still counts; with none set, the warning alert asks.
        if (self->m_confirm) {
            return self->m_confirm(question);
        }
        return WarningAlert::ask(question.message, question.informativeText, question.buttons,
                                 self);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    const QFont titleFont = TextStyle::title2(QFont::Bold);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("maintenance-symbol"));
    // The symbol is as tall as a line of the title font, so the two stay matched if the font's
    // size changes.
    const int iconSize = QFontMetrics(titleFont).height();
    icon->setPixmap(
        Symbols::icon(QStringLiteral("waveform.path.ecg"), palette().color(QPalette::WindowText))
            .pixmap(iconSize, iconSize));
    heading->addWidget(icon);
    QLabel *title = plainLabel(QStringLiteral("Kelvo maintenance"), titleFont);
    title->setObjectName(QStringLiteral("maintenance-title"));
    // Undoes the wrapping that plainLabel() turns on; the heading stays on one line.
    title->setWordWrap(false);
    heading->addWidget(title);
    heading->addStretch(1);
    column->addLayout(heading);

    QLabel *intro = plainLabel(
        QStringLiteral("Review the full maintenance routine. Protected steps may be skipped."),
        TextStyle::body());
    intro->setObjectName(QStringLiteral("maintenance-intro"));
    column->addWidget(intro);

    m_spinner->setObjectName(QStringLiteral("maintenance-spinner"));
    column->addWidget(m_spinner);

    m_status->setObjectName(QStringLiteral("maintenance-status"));
    SheetControls::useSecondaryText(m_status);
    column->addWidget(m_status);

    m_report->setObjectName(QStringLiteral("maintenance-report"));
    m_report->setReadOnly(true);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Focus (and its caret) only when clicked; the buttons come first.
    m_report->setFocusPolicy(Qt::ClickFocus);
    m_report->setFont(Fonts::monospaced(TextStyle::callout().pointSizeF()));
    m_report->setFrameShape(QFrame::NoFrame);
    m_report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The fill behind it shows through.
    m_report->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_report->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(m_report);
    // The only item in the column with a stretch factor: in the fixed-size sheet the report takes
    // the height the others leave and scrolls when it needs more.
    column->addWidget(new ReportFill(m_report), 1);

    m_buttons->setObjectName(QStringLiteral("maintenance-buttons"));
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    m_refresh->setObjectName(QStringLiteral("maintenance-refresh"));
    m_close->setObjectName(QStringLiteral("maintenance-close"));
    m_run->setObjectName(QStringLiteral("maintenance-run"));
    for (QPushButton *button : {m_refresh, m_close}) {
        button->setFont(TextStyle::body());
        // Push buttons in a dialog are auto-default unless told otherwise, and one with focus
        // would then take Return away from the run button.
        button->setAutoDefault(false);
    }
    row->addWidget(m_refresh);
    row->addStretch(1);
    row->addWidget(m_close);
    row->addWidget(m_run);
    column->addWidget(m_buttons);

    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model->scan(); });
    // QDialog::reject ends in done(), so this button meets the same busy check as Escape.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_run, &QPushButton::clicked, this, [this] {
        // From the event loop, not from inside the click: the alert runs its own loop.
        std::shared_ptr<TuneViewModel> model = m_model;
        // The queued call holds its own reference to the model, so the model is still there when
        // the call is delivered, even if the sheet has been deleted by then.
        QMetaObject::invokeMethod(
            model.get(), [model] { model->apply(); }, Qt::QueuedConnection);
    });
    connect(m_model.get(), &TuneViewModel::changed, this, &MaintenanceReview::refresh);
    // The signal reports later changes only; this call fills the widgets with the model's present
    // state.
    refresh();
}

MaintenanceReview::~MaintenanceReview()
{
    // A run in flight goes on without this sheet.
    m_model->setConfirm({});
}

// Reads everything afresh from the model and keeps no state of its own, so it may run at any time
// and any number of times.
void MaintenanceReview::refresh()
{
    const TuneViewModel &vm = *m_model;
    m_spinner->setVisible(vm.busy());
    m_status->setText(vm.status());
    const QString report = TuneView::reportText(vm.log());
    // Setting the text again would lose the user's selection and scroll position, so an unchanged
    // report is left alone. The editor returns line breaks as "\n", which is why the comparison
    // relies on reportText() having turned "\r\n" and "\r" into the same.
    if (m_report->toPlainText() != report) {
        m_report->setPlainText(report);
    }
    // Disabling the container disables all three buttons, so the run button works only when the
    // model is idle and canApply() also holds.
    m_buttons->setEnabled(!vm.busy());
    m_run->setEnabled(vm.canApply());
}

// A refused request is dropped, not remembered: once the work ends, the sheet stays open until the
// user closes it again.
void MaintenanceReview::done(int result)
{
    // A preview or run always ends inside the open sheet.
    if (m_model->busy()) {
        return;
    }
    QDialog::done(result);
}

void MaintenanceReview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; it keeps the report already there.
    if (!event->spontaneous()) {
        m_model->scan();
    }
}

} // namespace kelvo
