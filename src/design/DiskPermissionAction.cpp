/*
 * Shows whether Full Disk Access is granted, based on probes run on a worker pool. Showing the
 * widget or activating the app calls restart(), which begins a new series: step() waits, probe()
 * runs the check, and its result goes through apply() and may lead to the next step().
 * m_generation ties these stages together: each restart or hide raises it, and a stage carrying an
 * older number stops without touching the view.
 */
#include "design/DiskPermissionAction.h"

#include "core/Concurrency.h"
#include "design/BorderedButton.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "platform/AppActivation.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace kelvo {

DiskPermissionAction::DiskPermissionAction(const QString &context, bool showGranted,
                                           QWidget *parent)
    : QWidget(parent), m_contextText(context), m_showGranted(showGranted),
      m_probe([] { return PermissionsHelper::diskAccess(); }),
      m_open([](const QString &anchor) { return PermissionsHelper::openPrivacy(anchor); })
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_granted = new SymbolLabel(QStringLiteral("checkmark.circle.fill"),
                                QStringLiteral("Full Disk Access enabled"), TextStyle::body());
    m_granted->setObjectName(QStringLiteral("diskAccessGranted"));
    stack->addWidget(m_granted, 0, Qt::AlignLeft);

    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("diskAccessMissing"));
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    m_context = new ThemedLabel(context, TextStyle::callout(QFont::Bold));
    m_context->setObjectName(QStringLiteral("diskAccessContext"));
    auto *hint = new ThemedLabel(
        QStringLiteral("Privacy & Security → Full Disk Access → Kelvo. If already enabled, quit "
                       "and reopen Kelvo."),
        TextStyle::caption());
    hint->setObjectName(QStringLiteral("diskAccessHint"));
    hint->setWordWrap(true);
    lines->addWidget(m_context);
    lines->addWidget(hint);
    row->addLayout(lines, 1);
    m_button = new BorderedButton(QStringLiteral("Check Full Disk Access"));
    m_button->setObjectName(QStringLiteral("diskAccessButton"));
    // m_open is looked up at the click, so a function set later through setOpenPrivacy() takes
    // effect.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        const QString anchor = QStringLiteral("AllFiles");
        if (!m_open(anchor)) {
            WarningAlert::showNotice(
                WarningAlert::couldNotOpen(PermissionsHelper::privacyAddress(anchor)),
                QStringLiteral("Open System Settings → Privacy & Security → Full Disk Access "
                               "yourself."),
                this);
        }
    });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    stack->addWidget(m_row);

    // Only activations seen while visible are counted. The count goes up before restart() because
    // the probe's result handler reads it to decide whether to go on polling.
    connect(&AppActivation::shared(), &AppActivation::activeChanged, this, [this](bool active) {
        if (!active || !isVisible())
            return;
        ++m_refresh;
        restart();
    });
    // No result exists yet, so this hides both the confirmation and the row.
    apply();
}

void DiskPermissionAction::showEvent(QShowEvent *)
{
    restart();
}

void DiskPermissionAction::hideEvent(QHideEvent *)
{
    // Gone from the screen: whatever is still waiting or probing no longer counts.
    ++m_generation;
}

void DiskPermissionAction::restart()
{
    step(++m_generation, 0);
}

// Runs the probe at this index after its delay, or directly when the delay is 0. A list shorter
// than three delays ends the series early.
void DiskPermissionAction::step(quint64 generation, int index)
{
    if (generation != m_generation || index >= m_delaysMs.size())
        return;
    const int delay = m_delaysMs.at(index);
    if (delay > 0)
        QTimer::singleShot(delay, this, [this, generation, index] { probe(generation, index); });
    else
        probe(generation, index);
}

void DiskPermissionAction::probe(quint64 generation, int index)
{
    // Checked again because the widget may have been hidden or the series restarted while the
    // timer ran.
    if (generation != m_generation)
        return;
    ++m_probesStarted;
    // The pool gets its own copy of m_probe, so setProbe() affects later probes, not one already
    // running.
    whenFinished(this, QtConcurrent::run(pools::utility(), m_probe),
                 [this, generation, index](const QFuture<DiskAccess> &probed) {
                     // A failed probe leaves the last known access on display and ends the series.
                     if (!succeeded(probed) || generation != m_generation)
                         return;
                     const DiskAccess result = probed.result();
                     m_access = result;
                     apply();
                     // Until an activation has been counted, one probe is all that runs.
                     // Afterwards a series has up to three, also when a later show event starts
                     // it: with the default delays, the first at once, the second 500 ms after the
                     // first result, the third 1500 ms after the second. Index 2 is the last, as 2
                     // + 1 >= 3.
                     if (result == DiskAccess::Granted || m_refresh == 0 || index + 1 >= 3)
                         return;
                     step(generation, index + 1);
                 });
}

void DiskPermissionAction::apply()
{
    // An empty m_access is neither missing nor granted, so both parts stay hidden. Denied shows
    // the row with "Enable Full Disk Access"; any other result except Granted shows it with "Check
    // Full Disk Access".
    const bool missing = m_access && *m_access != DiskAccess::Granted;
    m_granted->setVisible(m_access == DiskAccess::Granted && m_showGranted);
    m_row->setVisible(missing);
    if (missing)
        m_button->setTitle(*m_access == DiskAccess::Denied
                               ? QStringLiteral("Enable Full Disk Access")
                               : QStringLiteral("Check Full Disk Access"));
    updateGeometry();
}

} // namespace kelvo
