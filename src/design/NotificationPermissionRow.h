#pragma once

#include "core/permissions/NotificationPermission.h"

#include <QWidget>

#include <functional>

namespace kelvo {

class BorderedButton;
class SymbolLabel;
class ThemedLabel;
class Workspace;

// "Update notifications" with what can be done about them: checking, a request button, a link
// to the notification settings, or a confirmation. Read on appearing and after every activation.
class NotificationPermissionRow : public QWidget
{
    Q_OBJECT
public:
    using State = NotificationPermissionState;
    static constexpr const char *kSettingsAddress =
        "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=app.kelvo.mac";
    static constexpr const char *kFailureTitle =
        "Open System Settings → Notifications → Kelvo to allow alerts.";

    // Shows the alert and calls `dismissed` when the user closes it.
    using AlertPresenter =
        std::function<void(const QString &title, std::function<void()> dismissed)>;

    explicit NotificationPermissionRow(QWidget *parent = nullptr);
    NotificationPermissionRow(NotificationCenter &center, Workspace &workspace,
                              QWidget *parent = nullptr);

    void setAlertPresenter(AlertPresenter presenter) { m_presenter = std::move(presenter); }

    State state() const { return m_state; }
    int refresh() const { return m_refresh; }
    bool failed() const { return m_failed; }

    ThemedLabel *checkingLabel() const { return m_checking; }
    BorderedButton *actionButton() const { return m_button; }
    SymbolLabel *enabledLabel() const { return m_enabled; }

protected:
    void showEvent(QShowEvent *) override;

private:
    void read();
    void setState(State state);
    void act();
    void setFailed(bool failed);

    NotificationCenter &m_center;
    Workspace &m_workspace;
    State m_state = State::Checking;
    int m_refresh = 0;
    bool m_failed = false;
    bool m_appeared = false;
    quint64 m_generation = 0;
    AlertPresenter m_presenter;

    ThemedLabel *m_checking;
    BorderedButton *m_button;
    SymbolLabel *m_enabled;
};

} // namespace kelvo
