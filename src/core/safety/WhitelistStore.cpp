#include "core/safety/WhitelistStore.h"

#include "core/models/TextLines.h"
#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace kelvo {

WhitelistStore &WhitelistStore::shared()
{
    static WhitelistStore *store = new WhitelistStore(defaultFilePath());
    return *store;
}

QString WhitelistStore::defaultFilePath()
{
    return AppPaths::home() + QStringLiteral("/.config/mole/whitelist");
}

WhitelistStore::WhitelistStore(QString filePath, FileSystem &fileSystem, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_fileSystem(fileSystem)
{
}

QStringList WhitelistStore::parse(const QString &text)
{
    QStringList entries;
    for (const QString &rawLine : TextLines::split(text)) {
        const QString line = TextLines::trimmed(rawLine);
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            entries.append(line);
        }
    }
    return entries;
}

QByteArray WhitelistStore::serialise(const QStringList &entries)
{
    return (entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool WhitelistStore::samePath(const QString &a, const QString &b)
{
    return a == b || TextLines::canonicalKey(a) == TextLines::canonicalKey(b);
}

void WhitelistStore::setEntries(QStringList entries)
{
    m_entries = std::move(entries);
    emit changed();
}

void WhitelistStore::reload()
{
    m_loaded = true;
    // Taken before the read: a change that lands during the read shows as a change later.
    m_stamp = m_fileSystem.stamp(m_filePath);
    const FileSystem::ReadResult read = m_fileSystem.readAll(m_filePath);
    if (read.status == FileSystem::ReadStatus::Missing) {
        m_readFailed = false;
        setEntries({});
        return;
    }
    QString text;
    bool ok = read.status == FileSystem::ReadStatus::Ok;
    if (ok) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder(read.bytes);
        ok = !decoder.hasError();
    }
    m_readFailed = !ok;
    setEntries(ok ? parse(text) : QStringList());
}

void WhitelistStore::add(const QString &path)
{
    ensureCurrent();
    const QString entry = TextLines::trimmedWithLineBreaks(path);
    if (entry.isEmpty() || TextLines::containsLineBreak(entry)) {
        return;
    }
    for (const QString &existing : std::as_const(m_entries)) {
        if (samePath(existing, entry)) {
            return;
        }
    }
    m_entries.append(entry);
    emit changed();
    save();
}

void WhitelistStore::remove(const QString &path)
{
    ensureCurrent();
    const qsizetype removed =
        m_entries.removeIf([&path](const QString &entry) { return samePath(entry, path); });
    if (removed > 0) {
        emit changed();
    }
    save();
}

void WhitelistStore::ensureCurrent()
{
    // An edit applies to the file as it is now: lines the engine or the user added since the
    // last read (or since Kelvo's own last save) are read first, so the save keeps them.
    if (!m_loaded || m_fileSystem.stamp(m_filePath) != m_stamp) {
        reload();
    }
}

void WhitelistStore::save()
{
    // A list that did not come from the file is never written over it.
    if (m_readFailed || m_filePath.isEmpty()) {
        failSave();
        return;
    }
    FileStamp written;
    if (!m_fileSystem.makePath(QFileInfo(m_filePath).absolutePath()) ||
        !m_fileSystem.writeAtomically(m_filePath, serialise(m_entries), nullptr, &written)) {
        failSave();
        return;
    }
    m_stamp = written;
    if (m_error) {
        m_error.reset();
        emit changed();
    }
}

void WhitelistStore::failSave()
{
    reload();
    m_error = kSaveFailedMessage;
    emit changed();
}

} // namespace kelvo
