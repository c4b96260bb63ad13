#pragma once

#include "core/cli/CLIExecutor.h"
#include "core/models/AppUpdateItem.h"
#include "core/services/AppUpdateInstaller.h"
#include "core/services/InstalledUpdates.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

// The update checker behind the Apps screen's updates pane: a check merges Homebrew's outdated
// list with the updates the cask catalogue has for installed apps, a status line tells how it
// went, chosen updates are installed one at a time, and the user's ignored updates are kept
// under "ignoredUpdates". The one instance lives on the GUI thread; every change emits
// changed().
//
// Homebrew: where `brew` is and the environment every Homebrew run of the app uses, and the
// outdated check that turns "brew outdated --json=v2" into update records.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr double kOutdatedTimeoutSeconds = 120;
    static constexpr const char *kIgnoredKey = "ignoredUpdates";

    // The first of "/opt/homebrew/bin/brew" and "/usr/local/bin/brew" (through the system-tool
    // table) that is an executable file; looked up anew on every call.
    static std::optional<QString> brew();

    // "PATH" and the three Homebrew switches laid over the app's environment for every run.
    static const CLIExecutor::Environment &environment();

    // Runs `brew outdated --json=v2` (120 s, standard output only) and parses the report.
    // Fails with CLIError::emptyOutput at once, running nothing, when there is no `brew`; the
    // runner's failures (a non-zero exit, the time-out, a launch error) and the parser's pass
    // through. Off the GUI thread. (Tests pass a shorter limit.)
    static QFuture<QList<AppUpdateItem>> available(double timeoutSeconds = kOutdatedTimeoutSeconds);

    // The report's casks, then its formulae, each in report order, the first of two equal ids
    // kept. Any bad entry refuses the whole report with CLIError::emptyOutput; a text that is
    // not JSON at all fails with JsonError.
    static QList<AppUpdateItem> parse(const QString &report);

    // The installed apps and, when the source already scanned them, their website updates and
    // the catalogue's note.
    struct Inventory
    {
        QList<InstalledUpdates::App> installed;
        QList<AppUpdateItem> records;
        QString note;
    };
    // What a check asks. By default: available(); the inventory on the utility pool; then the
    // catalogue scan of the listed apps. Without a scan, the inventory's own records and note
    // stand.
    struct Sources
    {
        // Homebrew's outdated list; a failure counts as no Homebrew result.
        std::function<QFuture<QList<AppUpdateItem>>()> homebrew;
        std::function<QFuture<Inventory>()> inventory;
        std::function<QFuture<InstalledUpdates::Scan>(const QList<InstalledUpdates::App> &)> scan =
            {};
    };
    // Reports one install step (its text and, when known, its progress from 0 to 1); may be
    // called from any thread.
    using Report = AppUpdateInstaller::Report;
    // Installs one update; fails with an exception whose text is reported.
    using Installer = std::function<QFuture<void>(const AppUpdateItem &item, Report report)>;

    static UpdateChecker &shared();
    explicit UpdateChecker(QObject *parent = nullptr);

    const QList<AppUpdateItem> &updates() const { return m_updates; }
    bool isChecking() const { return m_isChecking; }
    const QString &message() const { return m_message; }
    std::optional<double> fraction() const { return m_fraction; }
    const QString &phase() const { return m_phase; }
    const std::optional<QString> &activeID() const { return m_activeID; }
    const QString &result() const { return m_result; }
    // The Apps screen empties the result before each check it starts.
    void setResult(const QString &result);
    bool missing() const { return m_missing; }
    const QList<InstalledUpdates::App> &installed() const { return m_installed; }
    const QSet<QString> &ignored() const { return m_ignored; }

    // A check runs, or an install run is under way.
    bool busy() const { return m_isChecking || m_activeID.has_value(); }
    // The updates Kelvo can install: not pinned, from Homebrew or a direct download, not ignored.
    QList<AppUpdateItem> eligible() const;

    // Whether Kelvo may download the website update itself (AppUpdateInstaller::direct).
    static bool direct(const AppUpdateItem &item);
    // "Kelvo engine" for the engine's own formula "mole", else the item's name.
    static QString label(const AppUpdateItem &item);
    // The line an install failure leaves in the summary: the label, " — " and the first 200
    // characters of the description's first line holding "error:" in any case (else the whole
    // description).
    static QString errorLine(const AppUpdateItem &item, const QString &description);

    // One check; the future finishes when its results are published. Does not test busy().
    QFuture<void> refresh();
    // Installs the items one after the other with `run` (none: the installer), then checks
    // again and leaves the summary in result(). Returns at once, changing nothing, while busy,
    // for an empty list, or when an item is not, field for field, an entry of eligible().
    QFuture<void> install(const QList<AppUpdateItem> &items, Installer run = {});
    // Puts the update's id into the ignored set, or takes it out when it is there, and stores
    // the whole set.
    void ignore(const AppUpdateItem &item);

    // Tests replace what a check asks and what installs an update.
    void setSources(Sources sources);
    void setInstaller(Installer installer);

signals:
    void changed();

private:
    struct Run;
    void installNext(std::shared_ptr<Run> run);
    void finishInstall(std::shared_ptr<Run> run);
    void publishCheck(const QList<AppUpdateItem> &website, const QString &catalogueNote,
                      const std::optional<QList<AppUpdateItem>> &homebrew,
                      const QString &homebrewNote);

    QList<AppUpdateItem> m_updates;
    bool m_isChecking = false;
    QString m_message;
    std::optional<double> m_fraction;
    QString m_phase;
    std::optional<QString> m_activeID;
    QString m_result;
    bool m_missing = false;
    QList<InstalledUpdates::App> m_installed;
    QSet<QString> m_ignored;

    Sources m_sources;
    Installer m_installer;
};

} // namespace kelvo
