/*
 * Looks for a newer Kelvo in the maker's feed, remembers and announces what it finds, and drives
 * the self-update. start() restores the cached release and queues loopTurn, which checks and
 * rearms the timer. A check passes through check, runFeedCheck and finishFeedCheck, where the
 * answer becomes m_available, the cached bytes and perhaps an alert; notify and postNotice then
 * take a found release through the permission question to a desktop notice. m_running, m_notifying
 * and m_stage limit checks, announcements and self-updates to one at a time, and a set m_stage
 * also blocks new checks. Queued calls and replies need a running event loop.
 */
#include "core/services/KelvoReleases.h"

#include "core/Concurrency.h"
#include "core/cli/FailureText.h"
#include "core/models/JsonError.h"
#include "core/services/WebServiceAddress.h"
#include "platform/AppActivation.h"
#include "platform/MainBundle.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemLog.h"
#include "platform/UrlError.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QThread>

#include <algorithm>
#include <cmath>

#include <memory>
#include <utility>

namespace kelvo {
namespace {

// Version 1.2 with build 34 gives "1.2-34", so a new build under the same version counts as
// another release to announce.
QString identity(const WebsiteRelease &release)
{
    return release.version + QLatin1Char('-') + QString::number(release.build);
}

// A value that is not a number shows as 0.
double clampedFraction(double fraction)
{
    // NaN is handled first because its comparisons are false and std::clamp would let it through.
    // 1.7 becomes 1 and -0.2 becomes 0.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

// The first characters (whole graphemes) of a failure. The one text that names where the
// previous copy lies is kept whole: cut, it would hide the only way back.
QString failureText(const QString &description)
{
    if (description.startsWith(QLatin1String(AppUpdateInstaller::kRestartFailedPrefix))) {
        return description;
    }
    // Counting graphemes keeps an accented letter or a joined emoji in one piece, where a cut by
    // UTF-16 units could split it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, description);
    // toNextBoundary() gives -1 once the end is passed, so a text of fewer than kFailureLength
    // graphemes returns whole. With exactly that many the loop stops at the end and left() still
    // keeps everything.
    for (int count = 0; count < KelvoReleases::kFailureLength; ++count) {
        if (graphemes.toNextBoundary() < 0) {
            return description;
        }
    }
    return description.left(graphemes.position());
}

// Returned by reference so the setter and makerUrl work on the same value. Empty means no
// override.
QString &makerDefaultOverride()
{
    static QString address;
    return address;
}

} // namespace

KelvoReleases &KelvoReleases::shared()
{
    // Not deleted, so its timer and network manager are not torn down by static destruction after
    // the application object is gone.
    static KelvoReleases *instance = new KelvoReleases;
    return *instance;
}

KelvoReleases::KelvoReleases(Clock clock, QObject *parent)
    : KelvoReleases(
          [&clock] {
              Environment environment;
              environment.clock = std::move(clock);
              return environment;
          }(),
          parent)
{
}

KelvoReleases::KelvoReleases(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    // Without a jar the manager keeps no cookies between checks.
    m_network.setCookieJar(nullptr);
    connect(&m_loop, &ContinuousTimer::timeout, this, &KelvoReleases::loopTurn);
}

std::optional<QUrl> KelvoReleases::makerUrl(const QString &path)
{
    const QString fallback = makerDefaultOverride().isEmpty() ? QString::fromLatin1(kHostDefault)
                                                              : makerDefaultOverride();
    const std::optional<QUrl> base = WebServiceAddress::base(QLatin1String(kHostKey), fallback);
    if (!base) {
        return std::nullopt;
    }
    return WebServiceAddress::withPath(*base, path);
}

void KelvoReleases::setMakerAddressDefaultForTesting(const QString &address)
{
    makerDefaultOverride() = address;
}

std::optional<QUrl> KelvoReleases::feed()
{
    return makerUrl(QString::fromLatin1(kFeedPath));
}

QString KelvoReleases::installedVersion()
{
    const QVariant value = MainBundle::infoValue(QStringLiteral("CFBundleShortVersionString"));
    // Only a string is accepted; a missing or differently typed value gives an empty version.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

qint64 KelvoReleases::installedBuild()
{
    return WebsiteRelease::buildNumber(MainBundle::infoValue(QStringLiteral("CFBundleVersion")));
}

std::optional<QString> KelvoReleases::bundleVersion()
{
    const QVariant value = MainBundle::infoValue(QStringLiteral("CFBundleVersion"));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

NotificationCenter &KelvoReleases::notifications() const
{
    return m_environment.notifications ? *m_environment.notifications
                                       : NotificationCenter::shared();
}

QDateTime KelvoReleases::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTimeUtc();
}

void KelvoReleases::start()
{
    // A second call would install the click handler again and queue another first check.
    if (m_started) {
        return;
    }
    m_started = true;

    // The handler is held by the notification centre, which can outlive this object; the QPointer
    // then reads as null.
    const QPointer<KelvoReleases> self(this);
    notifications().setClickHandler([self](const QString &identifier) {
        if (self && identifier == QLatin1String(kNoticeID)) {
            self->reveal();
        }
    });

    // The cache holds the feed's raw bytes, so it passes through the same decoding as a fresh
    // answer.
    const QByteArray cached = QSettings().value(QLatin1String(kCacheKey)).toByteArray();
    if (!cached.isEmpty()) {
        try {
            const WebsiteRelease release = WebsiteRelease::decodeDocument(cached);
            // Compared again with the running copy, so a release installed since it was cached is
            // not offered once more.
            if (release.newer(installedVersion(), installedBuild())) {
                m_available = release;
                emit changed();
            }
        } catch (const QException &) {
            // Unreadable or no longer valid: as if nothing were cached.
        }
    }
    // A notice from an earlier launch may still be showing although there is nothing left to
    // offer.
    if (!m_available) {
        notifications().withdraw(QString::fromLatin1(kNoticeID));
    }

    // Queued, so start() returns before the first check begins.
    QMetaObject::invokeMethod(this, &KelvoReleases::loopTurn, Qt::QueuedConnection);
}

void KelvoReleases::loopTurn()
{
    check(false);
    // The interval counts from this turn; manual checks do not move it.
    m_loop.start(m_environment.loopInterval);
}

void KelvoReleases::check(bool manual)
{
    if (m_stage) {
        if (manual) {
            reveal();
        }
        return;
    }
    // Requests add up: if a silent check is running and the user asks, the flag makes that check
    // answer with the alert, and a later silent request does not clear it.
    m_manualRequested = m_manualRequested || manual;
    if (m_running) {
        return;
    }
    m_running = true;
    ++m_checksStarted;
    m_lastAttempt = now();
    emit changed();
    // m_running is already set, so a second call before the queued one runs starts nothing.
    // Queuing also means a check does not finish inside check(), even when the feed address is
    // unusable.
    QMetaObject::invokeMethod(this, &KelvoReleases::runFeedCheck, Qt::QueuedConnection);
}

void KelvoReleases::runFeedCheck()
{
    const std::optional<QUrl> feedAddress = feed();
    if (!feedAddress) {
        finishFeedCheck(Outcome::Failed, std::nullopt, {});
        return;
    }
    const QUrl address = *feedAddress;

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A redirect is not followed; its 3xx status fails the test for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Cache-Control", "no-cache");
    // The longest the transfer may go without data.
    request.setTransferTimeout(kFeedTimeoutMs);

    QNetworkReply *reply = m_network.get(request);
    // Shared between the two handlers, which run after this function has returned.
    auto body = std::make_shared<QByteArray>();
    auto tooLong = std::make_shared<bool>(false);
    // Counted as the bytes arrive, so a hostile server cannot make Kelvo buffer more.
    const auto take = [reply, body, tooLong] {
        const QByteArray chunk = reply->readAll();
        if (*tooLong) {
            return;
        }
        // A body of exactly kFeedLimit bytes is accepted; one byte more ends the transfer.
        if (body->size() + chunk.size() > kFeedLimit) {
            *tooLong = true;
            // The flag must be set before this call: abort() emits finished() at once, and that
            // handler calls take again and then reads the flag.
            reply->abort();
            return;
        }
        body->append(chunk);
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, tooLong, take, address] {
        // Collects bytes that are still unread when the reply ends.
        take();
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*tooLong || reply->error() != QNetworkReply::NoError || !status.isValid() ||
            status.toInt() != 200 || reply->url() != address) {
            finishFeedCheck(Outcome::Failed, std::nullopt, {});
            return;
        }
        try {
            const WebsiteRelease release = WebsiteRelease::decodeDocument(*body);
            const bool newer = release.newer(installedVersion(), installedBuild());
            // The raw body goes along because it is what gets cached.
            finishFeedCheck(newer ? Outcome::Newer : Outcome::NotNewer, release, *body);
        } catch (const JsonError &) {
            finishFeedCheck(Outcome::Failed, std::nullopt, {});
        } catch (const UrlError &) {
            finishFeedCheck(Outcome::Failed, std::nullopt, {});
        }
    });
}

void KelvoReleases::finishFeedCheck(Outcome outcome, const std::optional<WebsiteRelease> &release,
                                    const QByteArray &bytes)
{
    // A failed outcome needs no such stop: it leaves m_available and the cache alone, and can
    // still answer a manual request.
    if (outcome != Outcome::Failed && m_stage) {
        // A self-update started meanwhile: its release stays as it is.
        m_running = false;
        m_manualRequested = false;
        emit changed();
        return;
    }

    // Stands for the failed outcome, which keeps any release found earlier; the other two replace
    // the text.
    QString message = QString::fromUtf8(kCheckFailedMessage);
    bool offersDownload = false;
    if (outcome == Outcome::Newer) {
        m_available = release;
        QSettings().setValue(QLatin1String(kCacheKey), bytes);
        const WebsiteRelease found = *release;
        // Queued, so changed() has been emitted before the announcement starts. The release is
        // captured by value because the parameters are gone by then.
        QMetaObject::invokeMethod(
            this, [this, found] { notify(found); }, Qt::QueuedConnection);
        message = QStringLiteral("Kelvo %1 (build %2) is available.")
                      .arg(found.version, QString::number(found.build));
        offersDownload = true;
    } else if (outcome == Outcome::NotNewer) {
        m_available.reset();
        QSettings().remove(QLatin1String(kCacheKey));
        notifications().withdraw(QString::fromLatin1(kNoticeID));
        message = QStringLiteral("Kelvo %1 is up to date.").arg(installedVersion());
    }

    // Cleared before the alert, since a modal alert runs its own event loop and a new check may
    // start meanwhile.
    m_running = false;
    emit changed();
    // The request is taken before the alert opens, so another check ending behind it does not
    // answer the same request twice. It is used up even when no alert is set.
    if (std::exchange(m_manualRequested, false) && m_alert) {
        if (m_alert(message, offersDownload) && offersDownload) {
            download();
        }
    }
}

void KelvoReleases::notify(const WebsiteRelease &release)
{
    // Stays set over the whole asynchronous chain, so each way out has to go through endNotifying
    // or no later release would be announced.
    if (m_notifying) {
        return;
    }
    // The key is written only after a successful post, so a refused or failed announcement is
    // tried again after a later check finds the release.
    if (QSettings().value(QLatin1String(kLastNoticeKey)).toString() == identity(release)) {
        return; // each release is announced once, across launches
    }
    m_notifying = true;

    using Authorization = NotificationSettings::Authorization;
    whenFinished(this, notifications().settings(),
                 [this, release](const QFuture<NotificationSettings> &asked) {
                     if (!succeeded(asked)) {
                         endNotifying(true);
                         return;
                     }
                     switch (asked.result().authorization) {
                     // The user is asked only while undecided. A refusal ends quietly; a failed
                     // call is logged.
                     case Authorization::NotDetermined:
                         whenFinished(this, notifications().requestAuthorization(),
                                      [this, release](const QFuture<bool> &answer) {
                                          if (!succeeded(answer)) {
                                              endNotifying(true);
                                          } else if (!answer.result()) {
                                              endNotifying(false);
                                          } else {
                                              postNotice(release);
                                          }
                                      });
                         return;
                     case Authorization::Denied:
                         endNotifying(false);
                         return;
                     case Authorization::Authorized:
                     case Authorization::Provisional:
                     case Authorization::Ephemeral:
                         postNotice(release);
                         return;
                     }
                 });
}

void KelvoReleases::postNotice(const WebsiteRelease &release)
{
    // Another check may have replaced or cleared the release while the permission question was
    // open.
    if (!m_available || m_available->build != release.build) {
        endNotifying(false); // replaced while waiting
        return;
    }
    Notice notice;
    notice.identifier = QString::fromLatin1(kNoticeID);
    notice.title = QStringLiteral("Kelvo ") + release.version + QStringLiteral(" is available");
    notice.body = QString::fromUtf8(kNoticeBody);
    const QString posted = identity(release);
    whenFinished(this, notifications().post(notice), [this, posted](QFuture<void> delivery) {
        try {
            // The future has already finished, so this does not block; it rethrows a stored
            // exception.
            delivery.waitForFinished();
        } catch (...) {
            endNotifying(true);
            return;
        }
        QSettings().setValue(QLatin1String(kLastNoticeKey), posted);
        endNotifying(false);
    });
}

void KelvoReleases::endNotifying(bool failed)
{
    if (failed) {
        SystemLog::error(QString::fromUtf8(kNoticeFailedLog));
    }
    m_notifying = false;
}

void KelvoReleases::reveal()
{
    AppActivation &activation = AppActivation::shared();
    activation.setPolicy(ActivationPolicy::Regular);
    activation.activate();
    // openWindow is the fallback when no window could be brought forward, and it may be unset.
    if (!activation.bringWindowForward(QStringLiteral("Kelvo")) && openWindow) {
        openWindow();
    }
    // Forgets the postponed build, so its banner can show again.
    setDismissed(std::nullopt);
    check(false);
}

void KelvoReleases::download()
{
    if (!m_available || m_stage) {
        return;
    }
    m_failure.reset();
    // Doubles as the lock against a second download, so it must be set before reveal() calls
    // check.
    m_stage = QString::fromUtf8(AppUpdateInstaller::kDownloadingKelvo);
    m_fraction = 0.0;
    emit changed();
    reveal(); // its check starts nothing while the stage is set

    // If attempt 1 fails and attempt 2 starts, a late report still carrying 1 no longer equals
    // m_attempt and is dropped. The m_stage test covers the time between the two.
    const int attempt = ++m_attempt;
    const QPointer<KelvoReleases> self(this);
    const AppUpdateInstaller::Report report = [self, attempt](const QString &stage,
                                                              std::optional<double> fraction) {
        const auto apply = [self, attempt, stage, fraction] {
            if (!self || self->m_attempt != attempt || !self->m_stage) {
                return; // that attempt has ended
            }
            self->m_stage = stage;
            self->m_fraction =
                fraction ? std::optional<double>(clampedFraction(*fraction)) : std::nullopt;
            emit self->changed();
        };
        // Members are touched only on the GUI thread. The call is queued on qApp because this
        // object may be gone by then; apply checks that itself.
        if (QThread::currentThread() == qApp->thread()) {
            apply();
        } else {
            QMetaObject::invokeMethod(qApp, apply, Qt::QueuedConnection);
        }
    };
    const auto update =
        m_environment.update ? m_environment.update : &AppUpdateInstaller::updateKelvo;
    whenFinished(this, update(*m_available, report), [this](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            // Unlocks checks and another download after a failure. On success the stage stays set,
            // so no check starts while the application quits.
            m_stage.reset();
            m_failure = failureText(describeFailure(std::current_exception()));
            emit changed();
            return;
        }
        if (m_environment.quit) {
            m_environment.quit();
        } else {
            QCoreApplication::quit();
        }
    });
}

void KelvoReleases::setDismissed(std::optional<qint64> build)
{
    // Keeps changed() quiet when nothing differs, as when reveal() runs with no build postponed.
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
    // Strictly more: 30000 ms is not yet due, 30001 ms is. A clock set back gives a negative span,
    // which is not due either.
    return m_lastAttempt.msecsTo(now) > 30 * 1000;
}

} // namespace kelvo
