/*
 * Serves preference domains from property-list files through a per-domain cache of values and
 * waiting edits. setValue() only queues an edit; value() looks at the queue first, then at the
 * cached file; synchronize() re-reads the file, merges the queue into it and writes the result.
 * isForced() stands apart: it reads the managed files anew at each call and touches no cache.
 * Every public operation first passes the domain through accepts(), because the name becomes part
 * of a path.
 */
#include "platform/PreferenceFiles.h"

#include "platform/AppPaths.h"
#include "platform/SystemTools.h"

#include <algorithm>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace kelvo {
namespace {

// Only a bare "~" or a leading "~/" is expanded; "~other/x" comes back unchanged. Dropping just
// the tilde keeps the slash, so with the home "/home/u" the path "~/Library" becomes
// "/home/u/Library".
QString expandHome(const QString &path)
{
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) {
        return AppPaths::home() + path.mid(1);
    }
    return path;
}

// Goes by the effective user, the one whose rights the process acts with. USER is consulted only
// when the password database has no entry, and the result may then be empty, which isForced()
// allows for.
QString userName()
{
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

// Plain ASCII ranges rather than QChar::isLetter(), which would also let accented and non-Latin
// letters through. A slash is not among them, so a name cannot lead into another folder.
bool isNameCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('-') || c == QLatin1Char('_');
}

} // namespace

// Keeps a reference, not a copy: the file system must outlive this object.
PreferenceFiles::PreferenceFiles(FileSystem &fileSystem) : m_fileSystem(fileSystem)
{
}

QString PreferenceFiles::preferencesRoot()
{
    return expandHome(SystemPaths::path(QString::fromLatin1(kPreferencesRoot)));
}

QString PreferenceFiles::managedRoot()
{
    return expandHome(SystemPaths::path(QString::fromLatin1(kManagedRoot)));
}

QString PreferenceFiles::fileName(const QString &domain)
{
    return domain + QStringLiteral(".plist");
}

bool PreferenceFiles::accepts(const QString &domain) const
{
    // Has to come first: this name begins with a dot and the next test would turn it away.
    if (domain == kAnyApplication) {
        return true;
    }
    if (domain.isEmpty() || domain.startsWith(QLatin1Char('.'))) {
        return false;
    }
    return std::all_of(domain.cbegin(), domain.cend(), isNameCharacter);
}

// Tells three cases apart. A missing file is ok with no values and the binary format, so a new
// domain can be written; a file that is there but unreadable or unparsable is not ok; otherwise
// the values and the format found are returned.
PreferenceFiles::FileRead PreferenceFiles::readFile(const QString &path)
{
    FileRead read;
    const FileSystem::ReadResult result = m_fileSystem.readAll(path);
    if (result.status == FileSystem::ReadStatus::Missing) {
        read.ok = true;
        return read;
    }
    read.exists = true;
    if (result.status != FileSystem::ReadStatus::Ok) {
        return read;
    }
    const std::optional<PropertyList::Document> document = PropertyList::parse(result.bytes);
    // A domain is a dictionary of keys, so a valid list with an array or a string at its root
    // counts as unparsable.
    if (!document || document->root.metaType().id() != QMetaType::QVariantMap) {
        return read;
    }
    read.ok = true;
    read.values = document->root.toMap();
    read.format = document->format;
    return read;
}

bool PreferenceFiles::load(const QString &domain, Domain &entry)
{
    const FileRead read = readFile(preferencesRoot() + QLatin1Char('/') + fileName(domain));
    // After a failed read the cached values are emptied and loaded stays false, so the next
    // value() that needs the file tries it again.
    entry.loaded = read.ok;
    entry.values = read.values;
    entry.format = read.format;
    return read.ok;
}

bool PreferenceFiles::synchronize(const QString &domain)
{
    if (!accepts(domain)) {
        return false;
    }
    Domain &entry = m_domains[domain];
    // The queue is emptied before anything can fail, so edits are not retried by a later call when
    // this one returns false.
    const QHash<QString, std::optional<QVariant>> pending = std::exchange(entry.pending, {});
    // Re-read first: what another application wrote meanwhile is kept, and a file that cannot
    // be read is left alone rather than replaced by our few keys.
    if (!load(domain, entry)) {
        return false;
    }
    // With nothing queued this is a plain refresh: no file is written or created.
    if (pending.isEmpty()) {
        return true;
    }
    // The merge works on a copy, so the cache still mirrors the file if serializing or writing
    // fails. For example, a file with a=1, b=2 and a queue of "remove b" and c=3 gives a=1, c=3.
    QVariantMap merged = entry.values;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (it.value()) {
            merged.insert(it.key(), *it.value());
        } else {
            merged.remove(it.key());
        }
    }
    const std::optional<QByteArray> bytes = PropertyList::serialize(merged, entry.format);
    const QString root = preferencesRoot();
    // The order matters: a value that cannot be serialized stops here before the disk is touched,
    // and the folder must exist before the file is written into it.
    if (!bytes || !m_fileSystem.makePath(root) ||
        !m_fileSystem.writeAtomically(root + QLatin1Char('/') + fileName(domain), *bytes)) {
        return false;
    }
    entry.values = std::move(merged);
    return true;
}

bool PreferenceFiles::isForced(const QString &key, const QString &domain)
{
    if (!accepts(domain)) {
        return false;
    }
    const QString root = managedRoot();
    const QString user = userName();
    QStringList folders;
    // The user name becomes a folder name, so it must pass the same test as a domain; otherwise
    // only the root is searched.
    if (!user.isEmpty() && accepts(user)) {
        folders << root + QLatin1Char('/') + user;
    }
    folders << root;
    for (const QString &folder : std::as_const(folders)) {
        const FileRead read = readFile(folder + QLatin1Char('/') + fileName(domain));
        // A missing file reads as ok but empty, so the search moves on to the next folder.
        // Presence of the key is enough, whatever its value.
        if (read.ok && read.values.contains(key)) {
            return true;
        }
    }
    return false;
}

std::optional<QVariant> PreferenceFiles::value(const QString &key, const QString &domain)
{
    if (!accepts(domain)) {
        return std::nullopt;
    }
    Domain &entry = m_domains[domain];
    // A queued removal is found here too and returns no value, so callers see their own edits
    // before synchronize().
    if (const auto change = entry.pending.constFind(key); change != entry.pending.cend()) {
        return change.value();
    }
    // Loaded on first need only; what other programs write afterwards shows up after the next
    // synchronize().
    if (!entry.loaded) {
        load(domain, entry);
    }
    const auto found = entry.values.constFind(key);
    if (found == entry.values.cend()) {
        return std::nullopt;
    }
    return found.value();
}

void PreferenceFiles::setValue(const QString &key, const std::optional<QVariant> &value,
                               const QString &domain)
{
    if (!accepts(domain)) {
        return;
    }
    // A second edit of the same key replaces the first, so only the last one reaches the file.
    m_domains[domain].pending.insert(key, value);
}

} // namespace kelvo
