#include "core/services/KelvoReleases.h"

#include "core/services/WebServiceAddress.h"

#include <utility>

namespace kelvo {

KelvoReleases &KelvoReleases::shared()
{
    static KelvoReleases *instance = new KelvoReleases;
    return *instance;
}

KelvoReleases::KelvoReleases(Clock clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock))
{
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(false); });
}

QDateTime KelvoReleases::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void KelvoReleases::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    check(false);
    m_timer.start();
}

void KelvoReleases::check(bool manual)
{
    if (manual) {
        m_manualPending = true;
    }
    if (m_checking) {
        return;
    }
    m_checking = true;
    ++m_checksStarted;
    m_lastAttempt = now();
    emit changed();
    QMetaObject::invokeMethod(this, &KelvoReleases::finishCheck, Qt::QueuedConnection);
}

void KelvoReleases::finishCheck()
{
    // No feed to ask: the check fails, and only someone who asked hears about it.
    m_checking = false;
    const bool manual = std::exchange(m_manualPending, false);
    emit changed();
    if (manual && m_alert) {
        m_alert(QString::fromUtf8(kCheckFailedMessage));
    }
}

void KelvoReleases::setDismissed(std::optional<int> build)
{
    if (build == m_dismissed) {
        return;
    }
    m_dismissed = build;
    emit changed();
}

bool KelvoReleases::silentCheckDue(const QDateTime &now) const
{
    if (!m_lastAttempt.isValid()) {
        return true;
    }
    return m_lastAttempt.msecsTo(now) > 30 * 1000;
}

std::optional<QUrl> KelvoReleases::feed()
{
    const std::optional<QUrl> host =
        WebServiceAddress::base(QLatin1String(kHostKey), QLatin1String(kHostDefault));
    if (!host) {
        return std::nullopt;
    }
    return WebServiceAddress::withPath(*host, QStringLiteral("/downloads/release.json"));
}

std::optional<QString> KelvoReleases::bundleVersion()
{
#ifdef KELVO_BUILD
    const QString build = QStringLiteral(KELVO_BUILD);
    return build.isEmpty() ? std::nullopt : std::optional<QString>(build);
#else
    return std::nullopt;
#endif
}

} // namespace kelvo
