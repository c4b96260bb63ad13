/*
 * Turns starting at login on and off by writing or removing one desktop entry. No state is kept
 * between calls: each works out the path from the environment again and the status is read from
 * the file, so changes made by other programs show at once. Failures to write or remove are
 * thrown, while an entry that cannot be read just counts as not registered.
 */
#include "platform/AutostartLoginItem.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

// The entry's "Hidden" key in its "[Desktop Entry]" group: true means the entry was deleted.
bool hiddenEntry(const QByteArray &contents)
{
    bool inEntry = false;
    for (const QByteArray &raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // The first Hidden key in the group decides. "Hidden = true" matches after trimming;
        // "Hidden=True" counts as false, and "#Hidden=true" is passed over because its key is
        // "#Hidden".
        if (inEntry && equals > 0 && line.left(equals).trimmed() == "Hidden") {
            return line.mid(equals + 1).trimmed() == "true";
        }
    }
    return false;
}

} // namespace

AutostartLoginItem::AutostartLoginItem(QString executable, FileSystem &fileSystem)
    : m_executable(std::move(executable)), m_fileSystem(fileSystem)
{
}

QString AutostartLoginItem::entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base-directory rules ignore a relative folder.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart/app.kelvo.mac.desktop");
}

LoginItemService::Status AutostartLoginItem::status()
{
    const FileSystem::ReadResult read = m_fileSystem.readAll(entryPath());
    if (read.status != FileSystem::ReadStatus::Ok) {
        return Status::NotRegistered;
    }
    return hiddenEntry(read.bytes) ? Status::NotRegistered : Status::Enabled;
}

void AutostartLoginItem::registerItem()
{
    const QString path = entryPath();
    QString error;
    // The autostart folder may not exist yet, so it is made first; a failure there skips the write
    // and keeps its own error text. The whole entry is replaced, which also drops a Hidden key set
    // earlier.
    if (!m_fileSystem.makePath(QFileInfo(path).path(), &error) ||
        !m_fileSystem.writeAtomically(path, entry(m_executable), &error)) {
        throw FileSystemError(error);
    }
}

void AutostartLoginItem::unregisterItem()
{
    const QString path = entryPath();
    QString error;
    const std::optional<FileSystem::EntryType> type = m_fileSystem.entryType(path, &error);
    if (!type) {
        throw FileSystemError(error);
    }
    // An entry that is already gone counts as success, unlike a lookup that failed, which is
    // thrown above.
    if (*type == FileSystem::EntryType::Missing) {
        return;
    }
    if (!m_fileSystem.removeFile(path, &error)) {
        throw FileSystemError(error);
    }
}

QByteArray AutostartLoginItem::entry(const QString &executable)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Kelvo\nExec=%1\n")
        .arg(quotedArgument(executable))
        .toUtf8();
}

// A reader undoes the string escapes first and the Exec quoting second, so the two are applied
// here in the opposite order. For a$b the first pass gives "a\$b" and the second "a\\$b"; one
// backslash in the argument ends up as four, and 5% becomes "5%%".
QString AutostartLoginItem::quotedArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        } else if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%'); // field codes start with "%"
        }
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The value is a string of the entry format, whose own escapes are read first.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\')) {
            value += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            value += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            value += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\r')) {
            value += QStringLiteral("\\r");
        } else {
            value += c;
        }
    }
    return value;
}

} // namespace kelvo
