#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

// Keeping the display awake: the system's "no display sleep" assertion. Here that is the
// session's org.freedesktop.ScreenSaver inhibition over D-Bus; without a session bus or without
// the service the request is refused.
class DisplaySleep
{
public:
    virtual ~DisplaySleep() = default;

    // The assertion's id when granted, nothing when refused.
    using Answer = std::function<void(std::optional<quint32>)>;

    // Asks the system to keep the display awake without waiting for it: `answer` is called on
    // the calling thread once the system has replied (possibly before this returns).
    virtual void preventSleep(const QString &name, Answer answer) = 0;
    // Lets the display sleep again; returns at once.
    virtual void allowSleep(quint32 id) = 0;

    static DisplaySleep &shared();
    // Replaces the shared facility until called again with nullptr (tests only).
    static void setSharedForTesting(DisplaySleep *facility);
};

class ScreenSaverDisplaySleep final : public DisplaySleep
{
public:
    static constexpr const char *kService = "org.freedesktop.ScreenSaver";
    static constexpr const char *kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char *kInterface = "org.freedesktop.ScreenSaver";

    // No bus: the session bus, looked up at the first request.
    explicit ScreenSaverDisplaySleep(std::optional<QDBusConnection> bus = std::nullopt);

    void preventSleep(const QString &name, Answer answer) override;
    void allowSleep(quint32 id) override;

private:
    QDBusConnection bus() const;
    std::optional<QDBusConnection> m_bus;
};

} // namespace kelvo
