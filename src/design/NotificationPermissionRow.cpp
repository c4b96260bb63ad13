/*
 * Matches the three widgets at the row's end to a permission state that is read asynchronously. A
 * read starts on the first show, on activation while the row is visible and after an authorization
 * request; setState() then turns its result into what can be seen. Clicks go to act(), which picks
 * its action from the state last set. Failures pass through setFailed(), which presents an alert
 * only when no failure is already recorded.
 */
#include "design/NotificationPermissionRow.h"
#include "core/Concurrency.h"

#include "design/BorderedButton.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "platform/AppActivation.h"
#include "platform/Workspace.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace kelvo {

namespace {

void showAlert(QWidget *parent, const QString &title, std::function<void()> dismissed)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kelvo"), title,
                                QMessageBox::Ok, parent ? parent->window() : nullptr);
    WarningAlert::polish(*box, WarningAlert::Kind::Warning);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Runs for every way the box can close, not just its OK button.
    QObject::connect(box, &QMessageBox::finished, box, [dismissed] { dismissed(); });
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    box->open();
}

} // namespace

NotificationPermissionRow::NotificationPermissionRow(QWidget *parent)
    : NotificationPermissionRow(NotificationCenter::shared(), Workspace::shared(), parent)
{
}

NotificationPermissionRow::NotificationPermissionRow(NotificationCenter &center,
                                                     Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_center(center), m_workspace(workspace)
{
    // The default presenter. setFailed() looks m_presenter up at the time of a failure, so a
    // replacement set later takes effect.
    m_presenter = [this](const QString &title, std::function<void()> dismissed) {
        showAlert(this, title, std::move(dismissed));
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new SymbolLabel(QStringLiteral("bell"), QStringLiteral("Update notifications"),
                                  TextStyle::body());
    label->setObjectName(QStringLiteral("notificationLabel"));
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_checking = new ThemedLabel(QStringLiteral("Checking…"), TextStyle::body());
    m_checking->setObjectName(QStringLiteral("notificationChecking"));
    m_button = new BorderedButton(QStringLiteral("Enable Notifications"));
    m_button->setObjectName(QStringLiteral("notificationButton"));
    m_enabled = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Enabled"),
                                TextStyle::body());
    m_enabled->setObjectName(QStringLiteral("notificationEnabled"));
    row->addWidget(m_checking, 0, Qt::AlignVCenter);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addWidget(m_enabled, 0, Qt::AlignVCenter);
    connect(m_button, &QAbstractButton::clicked, this, &NotificationPermissionRow::act);
    connect(&AppActivation::shared(), &AppActivation::activeChanged, this, [this](bool active) {
        if (!active || !isVisible())
            return;
        ++m_refresh;
        read();
    });
    // Hides the button and the confirmation, which would otherwise show beside the checking label
    // until the first read ends.
    setState(State::Checking);
}

void NotificationPermissionRow::showEvent(QShowEvent *)
{
    // Later shows don't read again; from then on the state follows activations and requests.
    if (m_appeared)
        return;
    m_appeared = true;
    read();
}

void NotificationPermissionRow::read()
{
    // Reads can overlap, and only the newest may set the state. If read 1 ends after read 2 has
    // started, its captured 1 no longer equals m_generation 2 and its result is dropped.
    const quint64 generation = ++m_generation;
    // Nothing read (a failure) leaves the row as it is.
    whenFinished(this, NotificationPermission::read(m_center),
                 [this, generation](const QFuture<State> &read) {
                     if (succeeded(read) && generation == m_generation)
                         setState(read.result());
                 });
}

void NotificationPermissionRow::setState(State state)
{
    m_state = state;
    m_checking->setVisible(state == State::Checking);
    m_button->setVisible(state == State::Request || state == State::Settings);
    m_enabled->setVisible(state == State::Enabled);
    if (state == State::Request)
        m_button->setTitle(QStringLiteral("Enable Notifications"));
    else if (state == State::Settings)
        m_button->setTitle(QStringLiteral("Open Notification Settings"));
}

void NotificationPermissionRow::act()
{
    if (m_state == State::Request) {
        // Hides the button while the request is pending, so it can't be clicked twice.
        setState(State::Checking);
        whenFinished(this, m_center.requestAuthorization(), [this](const QFuture<bool> &asked) {
            // Only a request that itself failed raises the alert. A refusal is an ordinary result,
            // and the read that follows picks up the new state.
            if (!succeeded(asked))
                setFailed(true);
            read();
        });
        return;
    }
    if (m_state == State::Settings) {
        const QUrl url(QString::fromUtf8(kSettingsAddress));
        if (!url.isValid())
            return;
        setFailed(!m_workspace.openUrl(url));
    }
}

void NotificationPermissionRow::setFailed(bool failed)
{
    // While a failure stands, another one changes nothing, so it adds no second alert.
    if (failed == m_failed)
        return;
    m_failed = failed;
    // The alert belongs to the window and can outlive the row, hence the guarded pointer.
    // Dismissing it clears the flag, so the next failure is shown again.
    if (failed)
        m_presenter(QString::fromUtf8(kFailureTitle), [self = QPointer(this)] {
            if (self)
                self->m_failed = false;
        });
}

} // namespace kelvo
