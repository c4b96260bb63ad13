/*
 * Keeps the list of available updates and installs chosen ones one after another. A refresh
 * gathers Homebrew's report, the installed apps and the catalogue scan as futures, and merges them
 * in publishCheck() once they have ended, whether or not they succeeded. An install run checks its
 * items against the current list, steps through them with installNext() and ends with another
 * refresh, whose list tells which items are still outstanding. State changes are announced through
 * changed(), and work from other threads comes back to the checker before it touches the members.
 */
#include "core/services/UpdateChecker.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/FailureText.h"
#include "core/models/JsonReader.h"
#include "core/models/TextLines.h"
#include "platform/SystemTools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo {
namespace {

// A bare name and up to two more "/"-separated segments, over the whole text: "$" alone would
// also match before a final line feed.
bool acceptableName(const QString &name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-zA-Z0-9][a-zA-Z0-9+@_.-]*(/[a-zA-Z0-9][a-zA-Z0-9+@_.-]*){0,2}")));
    // The pattern allows dots inside a segment, so "a..b" would match it; the separate test turns
    // that down. "user/tap/tool" passes, while a fourth segment or a leading "-" does not.
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String("..")) &&
           !name.contains(QLatin1Char('\n'));
}

// Accepts a single string or an array of strings: ["1.0", "1.1"] becomes "1.0, 1.1". One element
// of another type makes the whole value "Unknown", while an empty array gives an empty text.
QString installedVersion(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isArray()) {
        QStringList versions;
        for (const QJsonValue &version : value.toArray()) {
            if (!version.isString()) {
                return QStringLiteral("Unknown");
            }
            versions << version.toString();
        }
        return versions.join(QStringLiteral(", "));
    }
    return QStringLiteral("Unknown");
}

constexpr qsizetype kErrorLineLength = 200;

// The first `count` user-perceived characters of the text.
QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = boundaries.toNextBoundary();
        // A negative boundary means the text ran out before the count was reached, so it is
        // returned whole. Cutting only at grapheme boundaries keeps combined characters and
        // surrogate pairs intact.
        if (next < 0) {
            return text;
        }
        end = next;
    }
    return text.left(end);
}

// Hands install reports from the installer's threads to the checker on the GUI thread. Held
// by every report, so a report never posts to an object that is gone; the checker itself may
// go first, and then the reports are dropped.
class ReportRelay : public QObject
{
public:
    explicit ReportRelay(UpdateChecker *checker) : m_checker(checker) {}
    QPointer<UpdateChecker> m_checker;
};

} // namespace

// The state of one install run, kept alive by the callbacks that share it. `index` is the next
// item to install and moves on after failures too, while `completed` counts successes only; the
// promise finishes after the closing refresh.
struct UpdateChecker::Run
{
    QList<AppUpdateItem> items;
    Installer installer;
    qsizetype index = 0;
    int completed = 0;
    QStringList errors;
    QPromise<void> promise;
};

UpdateChecker &UpdateChecker::shared()
{
    // Lives as long as the app.
    static UpdateChecker *checker = new UpdateChecker;
    return *checker;
}

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent), m_message(QStringLiteral("Check for Homebrew updates.")), m_missing(!brew())
{
    const QStringList stored = QSettings().value(QLatin1String(kIgnoredKey)).toStringList();
    m_ignored = QSet<QString>(stored.begin(), stored.end());
    m_sources.homebrew = [] { return available(); };
    m_sources.inventory = [] {
        // The inventory call returns its result directly, so it is sent to a pool to keep the
        // calling thread free. Only the app list is filled; the records and note stay empty
        // because the scan supplies them.
        return QtConcurrent::run(pools::utility(), [] {
            return Inventory{InstalledUpdates::inventory(), {}, {}};
        });
    };
    m_sources.scan = [](const QList<InstalledUpdates::App> &apps) {
        return InstalledUpdates::scan(apps);
    };
    m_installer = [](const AppUpdateItem &item, Report report) {
        return AppUpdateInstaller::install(item, std::nullopt, std::move(report));
    };
}

void UpdateChecker::setResult(const QString &result)
{
    if (m_result != result) {
        m_result = result;
        emit changed();
    }
}

QList<AppUpdateItem> UpdateChecker::eligible() const
{
    QList<AppUpdateItem> items;
    for (const AppUpdateItem &item : m_updates) {
        // Pinned and ignored items stay in the update list but cannot be installed. Items from a
        // source other than Homebrew must also pass the installer's own test.
        if (!item.pinned && (item.source == UpdateSource::Homebrew || direct(item)) &&
            !m_ignored.contains(item.id)) {
            items << item;
        }
    }
    return items;
}

bool UpdateChecker::direct(const AppUpdateItem &item)
{
    return AppUpdateInstaller::direct(item);
}

QString UpdateChecker::label(const AppUpdateItem &item)
{
    return item.name == QLatin1String("mole") ? QStringLiteral("Kelvo engine") : item.name;
}

// Shortens a failure to one labelled line. The first line containing "error:" in any letter case
// wins, so "Fetching" followed by "Error: no space" yields the second line; without such a line
// the start of the whole description is used.
QString UpdateChecker::errorLine(const AppUpdateItem &item, const QString &description)
{
    QString chosen = description;
    for (const QString &line : TextLines::split(description)) {
        if (line.toLower().contains(QLatin1String("error:"))) {
            chosen = line;
            break;
        }
    }
    return label(item) + QStringLiteral(" — ") + firstCharacters(chosen, kErrorLineLength);
}

void UpdateChecker::ignore(const AppUpdateItem &item)
{
    // Works as a toggle: remove() returns false when the id was not in the set, and only then is
    // it added.
    if (!m_ignored.remove(item.id)) {
        m_ignored.insert(item.id);
    }
    QStringList stored(m_ignored.begin(), m_ignored.end());
    // A QSet has no stable order, so sorting keeps the stored list the same for the same ids.
    stored.sort();
    QSettings().setValue(QLatin1String(kIgnoredKey), stored);
    emit changed();
}

void UpdateChecker::setSources(Sources sources)
{
    m_sources = std::move(sources);
}

void UpdateChecker::setInstaller(Installer installer)
{
    m_installer = std::move(installer);
}

// Starts a check and returns a future that finishes once the merged list is published. Failed
// sources do not fail that future; they show up as missing records and a note in the message.
QFuture<void> UpdateChecker::refresh()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> done = promise->future();

    m_missing = !brew();
    m_isChecking = true;
    m_message = QStringLiteral("Checking apps and packages…");
    emit changed();

    // Homebrew's check runs beside the listing and the catalogue scan.
    const QFuture<QList<AppUpdateItem>> homebrew = m_sources.homebrew();
    const bool missing = m_missing;
    const auto scan = m_sources.scan;
    // Runs when the website side is done and then waits for Homebrew's future, so the two may end
    // in either order and the list is still published once per refresh.
    const auto publish = [this, promise, homebrew, missing](const QList<AppUpdateItem> &website,
                                                            const QString &note) {
        whenFinished(this, homebrew, [=, this](const QFuture<QList<AppUpdateItem>> &outdated) {
            // None stands for a failed check and an empty list for a successful one without
            // updates; the note below depends on that difference.
            std::optional<QList<AppUpdateItem>> records;
            if (succeeded(outdated)) {
                records = outdated.result();
            }
            QString homebrewNote;
            // Without Homebrew installed the check fails as a matter of course, so no failure is
            // reported; m_missing already tells that case apart.
            if (!records && !missing) {
                homebrewNote = QStringLiteral("Homebrew check failed.");
            }
            publishCheck(website, note, records, homebrewNote);
            promise->finish();
        });
    };
    whenFinished(this, m_sources.inventory(), [=, this](const QFuture<Inventory> &listed) {
        const Inventory inventory = succeeded(listed) ? listed.result() : Inventory{};
        // Must be set before publishCheck() runs, which looks up each website record's app in this
        // list. A failed inventory leaves it empty.
        m_installed = inventory.installed;
        emit changed();
        // With no scan source set, the inventory's own records and note take the place of the
        // scan's.
        if (!scan) {
            publish(inventory.records, inventory.note);
            return;
        }
        whenFinished(this, scan(inventory.installed),
                     [publish](const QFuture<InstalledUpdates::Scan> &scanned) {
                         if (succeeded(scanned)) {
                             publish(scanned.result().updates, scanned.result().note);
                         } else {
                             publish({}, QLatin1String(InstalledUpdates::kCatalogUnavailable));
                         }
                     });
    });
    return done;
}

void UpdateChecker::publishCheck(const QList<AppUpdateItem> &website, const QString &catalogueNote,
                                 const std::optional<QList<AppUpdateItem>> &homebrew,
                                 const QString &homebrewNote)
{
    // A website record gives way to Homebrew's own update of the same app's cask.
    QSet<QString> outdatedCasks;
    for (const AppUpdateItem &item : homebrew.value_or(QList<AppUpdateItem>())) {
        if (item.isCask) {
            outdatedCasks.insert(item.name);
        }
    }
    QList<AppUpdateItem> merged;
    for (const AppUpdateItem &record : website) {
        // A website record carries an app path, not a cask name, so the path is matched to an
        // installed app and the token is derived from that app's id. A record with no matching app
        // has no token and is kept.
        std::optional<QString> token;
        for (const InstalledUpdates::App &app : std::as_const(m_installed)) {
            if (record.appPath && app.path == *record.appPath) {
                token = InstalledUpdates::token(app.id);
                break;
            }
        }
        if (!token || !outdatedCasks.contains(*token)) {
            merged << record;
        }
    }
    merged += homebrew.value_or(QList<AppUpdateItem>());
    m_updates = merged;

    QStringList notes;
    for (const QString &note : {catalogueNote, homebrewNote}) {
        if (!note.isEmpty()) {
            notes << note;
        }
    }
    // Any note replaces the count: three updates without notes read "Updates available  ·  3", but
    // with a failed Homebrew check only the note is shown, although the list still holds what was
    // found.
    m_message = notes.isEmpty()
                    ? QStringLiteral("Updates available  ·  ") + QString::number(m_updates.size())
                    : notes.join(QLatin1Char(' '));
    m_isChecking = false;
    emit changed();
}

QFuture<void> UpdateChecker::install(const QList<AppUpdateItem> &items, Installer run)
{
    if (busy() || items.isEmpty()) {
        return QtFuture::makeReadyFuture();
    }
    // All or nothing: a single item that is not in the current eligible list ends the call before
    // anything is installed. The returned future is then simply finished, not failed, so callers
    // cannot tell a refusal from a completed run by it.
    const QList<AppUpdateItem> allowed = eligible();
    for (const AppUpdateItem &item : items) {
        if (!allowed.contains(item)) {
            return QtFuture::makeReadyFuture();
        }
    }
    auto state = std::make_shared<Run>();
    state->items = items;
    // An installer passed to this call serves this run only; otherwise the checker's own is
    // copied, so a later setInstaller() does not affect a run under way.
    state->installer = run ? std::move(run) : m_installer;
    state->promise.start();
    const QFuture<void> done = state->promise.future();
    installNext(state);
    return done;
}

// Installs the item at `index` and calls itself again from the completion callback, so the items
// never overlap. Past the last one it hands over to finishInstall().
void UpdateChecker::installNext(std::shared_ptr<Run> run)
{
    if (run->index >= run->items.size()) {
        finishInstall(run);
        return;
    }
    const AppUpdateItem item = run->items.at(run->index);
    // Progress left from the previous item is cleared before the new one is announced.
    m_fraction.reset();
    m_phase = QStringLiteral("Starting");
    m_activeID = item.id;
    m_result = QStringLiteral("Updating %1 · %2 of %3")
                   .arg(label(item))
                   .arg(run->index + 1)
                   .arg(run->items.size());
    emit changed();

    // The last reference may be dropped on an installer thread, so the deleter uses deleteLater()
    // to have the relay destroyed in the thread it belongs to.
    const std::shared_ptr<ReportRelay> relay(new ReportRelay(this),
                                             [](ReportRelay *r) { r->deleteLater(); });
    const Report report = [relay](const QString &stage, std::optional<double> fraction) {
        const auto apply = [relay, stage, fraction] {
            if (UpdateChecker *checker = relay->m_checker) {
                checker->m_phase = stage;
                checker->m_fraction = fraction;
                emit checker->changed();
            }
        };
        // Reports made on the relay's own thread apply at once; others are queued to it. The
        // queued call holds the relay as well, which keeps it alive until the call has run.
        if (QThread::currentThread() == relay->thread()) {
            apply();
        } else {
            QMetaObject::invokeMethod(relay.get(), apply, Qt::QueuedConnection);
        }
    };
    QFuture<void> step;
    try {
        step = run->installer(item, report);
    } catch (...) {
        // An installer that throws before returning a future is turned into a failed one, so it
        // goes through the same error handling as a late failure and the run continues.
        step = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    whenFinished(this, step, [this, run, item](QFuture<void> finished) {
        try {
            // Rethrows an exception stored in the future. A future cancelled without one would
            // pass silently and count as completed, hence the check that follows.
            finished.waitForFinished();
            if (finished.isCanceled()) {
                throw CLIError::cancelled();
            }
            ++run->completed;
        } catch (...) {
            run->errors << errorLine(item, describeFailure(std::current_exception()));
        }
        // Advances after success and failure alike, so one failed item does not stop those behind
        // it.
        ++run->index;
        installNext(run);
    });
}

// Refreshes the list before summing up, because the summary compares the run's items with the new
// one. The active id stays set until that refresh has ended.
void UpdateChecker::finishInstall(std::shared_ptr<Run> run)
{
    m_phase = QStringLiteral("Refreshing");
    m_fraction.reset();
    emit changed();
    whenFinished(this, refresh(), [this, run](const QFuture<void> &) {
        m_activeID.reset();
        qsizetype stillListed = 0;
        for (const AppUpdateItem &item : std::as_const(run->items)) {
            stillListed += m_updates.contains(item) ? 1 : 0;
        }
        // With three items, two successes and one item still in the list, the text starts
        // "Completed 2 of 3. 1 still listed." and the collected error lines follow.
        QString summary =
            QStringLiteral("Completed %1 of %2.").arg(run->completed).arg(run->items.size());
        if (stillListed > 0) {
            summary += QStringLiteral(" %1 still listed.").arg(stillListed);
        }
        if (!run->errors.isEmpty()) {
            summary += QLatin1Char(' ') + run->errors.join(QLatin1Char('\n'));
        }
        m_result = summary;
        emit changed();
        // Finished last, so whoever waits on the install finds the new list and the summary in
        // place.
        run->promise.finish();
    });
}

std::optional<QString> UpdateChecker::brew()
{
    // The first executable file wins, so the Apple silicon location takes precedence over the
    // Intel one when both exist. The search path is not consulted.
    for (const char *fixed : {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"}) {
        const QString path = SystemTools::path(QString::fromLatin1(fixed));
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable()) {
            return path;
        }
    }
    return std::nullopt;
}

const CLIExecutor::Environment &UpdateChecker::environment()
{
    // Built on first use and then shared by reference; both Homebrew locations come ahead of the
    // system directories in PATH.
    static const CLIExecutor::Environment variables{
        {QStringLiteral("PATH"),
         QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")},
        {QStringLiteral("HOMEBREW_NO_ANALYTICS"), QStringLiteral("1")},
        {QStringLiteral("HOMEBREW_NO_INSTALL_CLEANUP"), QStringLiteral("1")},
        {QStringLiteral("NONINTERACTIVE"), QStringLiteral("1")},
    };
    return variables;
}

QFuture<QList<AppUpdateItem>> UpdateChecker::available(double timeoutSeconds)
{
    // Exceptions thrown in the job, including those for a missing brew or an unusable report, are
    // stored in the future and leave the checker to decide what to show.
    return QtConcurrent::run(pools::userInitiated(), [timeoutSeconds] {
        const std::optional<QString> path = brew();
        if (!path) {
            throw CLIError::emptyOutput();
        }
        const QString report =
            CLIExecutor::runSync(*path, {QStringLiteral("outdated"), QStringLiteral("--json=v2")},
                                 environment(), timeoutSeconds, std::nullopt, true);
        return parse(report);
    });
}

// Reads the report strictly: one malformed entry rejects all of it rather than giving a shortened
// list that would look complete. An object with neither "formulae" nor "casks" is refused as well.
QList<AppUpdateItem> UpdateChecker::parse(const QString &report)
{
    const QJsonDocument document = JsonReader::parseDocument(report.toUtf8());
    const QJsonObject top = document.object();
    if (!document.isObject() || top.isEmpty() ||
        !(top.contains(QLatin1String("formulae")) || top.contains(QLatin1String("casks")))) {
        throw CLIError::emptyOutput();
    }

    QList<AppUpdateItem> items;
    QSet<QString> seen;
    for (const QString &kind : {QStringLiteral("casks"), QStringLiteral("formulae")}) {
        const QJsonValue list = top.value(kind);
        // A list that is absent counts as empty, but one that is present with another type, null
        // included, is refused.
        if (!list.isUndefined() && !list.isArray()) {
            throw CLIError::emptyOutput();
        }
        for (const QJsonValue &value : list.toArray()) {
            if (!value.isObject()) {
                throw CLIError::emptyOutput();
            }
            const QJsonObject entry = value.toObject();
            // The token is preferred where an entry has one; "name" is read only when that key is
            // absent.
            const QJsonValue name = entry.contains(QLatin1String("token"))
                                        ? entry.value(QLatin1String("token"))
                                        : entry.value(QLatin1String("name"));
            const QJsonValue latest = entry.value(QLatin1String("current_version"));
            if (!name.isString() || !acceptableName(name.toString()) || !latest.isString()) {
                throw CLIError::emptyOutput();
            }
            AppUpdateItem item;
            item.name = name.toString();
            // The kind is part of the id, so a cask and a formula that share a name, "casks/x" and
            // "formulae/x", remain separate items. A repeat within one kind is skipped and the
            // first entry stands.
            item.id = kind + QLatin1Char('/') + item.name;
            if (seen.contains(item.id)) {
                continue;
            }
            seen.insert(item.id);
            item.version = installedVersion(entry.value(QLatin1String("installed_versions")));
            item.latest = latest.toString();
            item.source = UpdateSource::Homebrew;
            item.isCask = kind == QLatin1String("casks");
            const QJsonValue pinned = entry.value(QLatin1String("pinned"));
            // A missing or non-boolean "pinned" counts as not pinned and does not reject the
            // report.
            item.pinned = pinned.isBool() && pinned.toBool();
            items << item;
        }
    }
    return items;
}

} // namespace kelvo
