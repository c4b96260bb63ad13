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
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo {
namespace {

// A bare name and up to two more "/"-separated segments, over the whole text: "$" alone would
// also match before a final line feed.
bool acceptableName(const QString &name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-zA-Z0-9][a-zA-Z0-9+@_.-]*(/[a-zA-Z0-9][a-zA-Z0-9+@_.-]*){0,2}")));
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String("..")) &&
           !name.contains(QLatin1Char('\n'));
}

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

const QString kCatalogUnavailable = QString::fromLatin1(InstalledUpdates::kCatalogUnavailable);

QFuture<QList<AppUpdateItem>> homebrewUpdates()
{
    return UpdateChecker::available();
}

// The installed apps and what the catalogue has for them; file reads and the download are off
// the GUI thread.
QFuture<UpdateChecker::Inventory> installedApps()
{
    return QtConcurrent::run(pools::utility(), [] {
        const QList<InstalledUpdates::App> apps = InstalledUpdates::inventory();
        InstalledUpdates::Scan scan = InstalledUpdates::scanSync(apps);
        return UpdateChecker::Inventory{apps, scan.updates, scan.note};
    });
}

// The website records, less those of apps whose cask Homebrew itself lists as outdated, then
// Homebrew's records.
QList<AppUpdateItem> merged(const UpdateChecker::Inventory &found,
                            const QList<AppUpdateItem> &homebrew)
{
    QSet<QString> casks;
    for (const AppUpdateItem &item : homebrew) {
        if (item.isCask) {
            casks.insert(item.name);
        }
    }
    QList<AppUpdateItem> updates;
    for (const AppUpdateItem &record : found.records) {
        const auto app = std::find_if(
            found.installed.cbegin(), found.installed.cend(),
            [&](const InstalledUpdates::App &each) { return record.appPath == each.path; });
        const std::optional<QString> token =
            app == found.installed.cend() ? std::nullopt : InstalledUpdates::token(app->id);
        if (!token || !casks.contains(*token)) {
            updates << record;
        }
    }
    return updates + homebrew;
}

QFuture<UpdateChecker::Inventory> noCatalog()
{
    return QtFuture::makeReadyFuture(UpdateChecker::Inventory{{}, {}, kCatalogUnavailable});
}

QFuture<void> cannotInstall(const AppUpdateItem &, const UpdateChecker::Report &)
{
    return QtFuture::makeExceptionalFuture(
        CLIError::adminRequired(QStringLiteral("Kelvo can’t install updates on this computer.")));
}

// The line of a failure worth showing: the first that names an error, else the whole text.
QString errorLine(const QString &description)
{
    for (const QString &line : TextLines::split(description)) {
        if (line.toLower().contains(QLatin1String("error:"))) {
            return line;
        }
    }
    return description;
}

} // namespace

std::optional<QString> UpdateChecker::brew()
{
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
        if (!list.isUndefined() && !list.isArray()) {
            throw CLIError::emptyOutput();
        }
        for (const QJsonValue &value : list.toArray()) {
            if (!value.isObject()) {
                throw CLIError::emptyOutput();
            }
            const QJsonObject entry = value.toObject();
            const QJsonValue name = entry.contains(QLatin1String("token"))
                                        ? entry.value(QLatin1String("token"))
                                        : entry.value(QLatin1String("name"));
            const QJsonValue latest = entry.value(QLatin1String("current_version"));
            if (!name.isString() || !acceptableName(name.toString()) || !latest.isString()) {
                throw CLIError::emptyOutput();
            }
            AppUpdateItem item;
            item.name = name.toString();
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
            item.pinned = pinned.isBool() && pinned.toBool();
            items << item;
        }
    }
    return items;
}

UpdateChecker &UpdateChecker::shared()
{
    static UpdateChecker *checker = new UpdateChecker; // lives as long as the app
    return *checker;
}

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent), m_message(QStringLiteral("Check for Homebrew updates.")),
      m_missing(!brew()), m_sources{homebrewUpdates, installedApps}, m_installer(cannotInstall)
{
    const QStringList stored = QSettings().value(QLatin1String(kIgnoredKey)).toStringList();
    m_ignored = QSet<QString>(stored.cbegin(), stored.cend());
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
        if (!item.pinned && (item.source == UpdateSource::Homebrew || direct(item)) &&
            !m_ignored.contains(item.id)) {
            items << item;
        }
    }
    return items;
}

bool UpdateChecker::direct(const AppUpdateItem &)
{
    return false;
}

QString UpdateChecker::label(const AppUpdateItem &item)
{
    return item.name == QLatin1String("mole") ? QStringLiteral("Kelvo engine") : item.name;
}

QFuture<void> UpdateChecker::refresh()
{
    m_missing = !brew();
    m_isChecking = true;
    m_message = QStringLiteral("Checking apps and packages…");
    emit changed();

    using Found = std::optional<QList<AppUpdateItem>>;
    QFuture<Found> homebrew;
    try {
        homebrew = m_sources.homebrew()
                       .then([](const QList<AppUpdateItem> &items) { return Found(items); })
                       .onFailed([] { return Found(); });
    } catch (...) {
        homebrew = QtFuture::makeReadyFuture(Found());
    }
    QFuture<Inventory> inventory;
    try {
        inventory = m_sources.inventory();
    } catch (...) {
        inventory = noCatalog();
    }
    return inventory
        .then(this,
              [this, homebrew](QFuture<Inventory> finished) mutable {
                  Inventory found;
                  try {
                      found = finished.result();
                  } catch (...) {
                      found.note = kCatalogUnavailable;
                  }
                  m_installed = found.installed;
                  emit changed();
                  return homebrew.then(this, [this, found](QFuture<Found> brewed) {
                      const Found records = brewed.isCanceled() || brewed.resultCount() == 0
                                                ? Found()
                                                : brewed.result();
                      m_updates = merged(found, records.value_or(QList<AppUpdateItem>{}));
                      QStringList notes;
                      if (!found.note.isEmpty()) {
                          notes << found.note;
                      }
                      if (!records && !m_missing) {
                          notes << QStringLiteral("Homebrew check failed.");
                      }
                      m_message = notes.isEmpty() ? QStringLiteral("Updates available  ·  ") +
                                                        QString::number(m_updates.size())
                                                  : notes.join(QLatin1Char(' '));
                      m_isChecking = false;
                      emit changed();
                  });
              })
        .unwrap();
}

QFuture<void> UpdateChecker::install(const QList<AppUpdateItem> &items, Installer run)
{
    if (busy() || items.isEmpty()) {
        return QtFuture::makeReadyFuture();
    }
    const QList<AppUpdateItem> allowed = eligible();
    for (const AppUpdateItem &item : items) {
        if (!allowed.contains(item)) {
            return QtFuture::makeReadyFuture();
        }
    }
    return installNext(items, 0, run ? std::move(run) : m_installer, 0, {});
}

QFuture<void> UpdateChecker::installNext(QList<AppUpdateItem> items, qsizetype index, Installer run,
                                         int completed, QStringList errors)
{
    const qsizetype count = items.size();
    if (index == count) {
        m_phase = QStringLiteral("Refreshing");
        m_fraction.reset();
        emit changed();
        return refresh().then(
            this, [this, items, completed, errors] { finishInstall(items, completed, errors); });
    }
    const AppUpdateItem item = items.at(index);
    m_fraction.reset();
    m_phase = QStringLiteral("Starting");
    m_activeID = item.id;
    m_result = QStringLiteral("Updating %1 · %2 of %3").arg(label(item)).arg(index + 1).arg(count);
    emit changed();

    const Report report = [this](const QString &step, std::optional<double> fraction) {
        QMetaObject::invokeMethod(this, [this, step, fraction] {
            m_phase = step;
            m_fraction = fraction;
            emit changed();
        });
    };
    QFuture<void> step;
    try {
        step = run(item, report);
    } catch (...) {
        step = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    return step
        .then(this,
              [this, items, index, run, completed, errors, item](QFuture<void> finished) mutable {
                  try {
                      finished.waitForFinished();
                      ++completed;
                  } catch (...) {
                      const QString line = errorLine(describeFailure(std::current_exception()));
                      errors << label(item) + QStringLiteral(" — ") +
                                    TextLines::prefixCharacters(line, 200);
                  }
                  return installNext(items, index + 1, run, completed, errors);
              })
        .unwrap();
}

void UpdateChecker::finishInstall(const QList<AppUpdateItem> &items, int completed,
                                  const QStringList &errors)
{
    m_activeID.reset();
    qsizetype stillListed = 0;
    for (const AppUpdateItem &item : items) {
        stillListed += m_updates.contains(item) ? 1 : 0;
    }
    QString summary = QStringLiteral("Completed %1 of %2.").arg(completed).arg(items.size());
    if (stillListed > 0) {
        summary += QStringLiteral(" %1 still listed.").arg(stillListed);
    }
    if (!errors.isEmpty()) {
        summary += QLatin1Char(' ') + errors.join(QLatin1Char('\n'));
    }
    m_result = summary;
    emit changed();
}

void UpdateChecker::ignore(const AppUpdateItem &item)
{
    if (!m_ignored.remove(item.id)) {
        m_ignored.insert(item.id);
    }
    QSettings().setValue(QLatin1String(kIgnoredKey),
                         QStringList(m_ignored.cbegin(), m_ignored.cend()));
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

} // namespace kelvo
