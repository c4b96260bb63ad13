#include "core/safety/WhitelistStore.h"

#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace kelvo {
namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The tab and the Unicode space separators.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

template <typename Predicate> QString trimmed(const QString &text, Predicate strip)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin))) {
        ++begin;
    }
    while (end > begin && strip(text.at(end - 1))) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

} // namespace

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
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i))) {
            continue;
        }
        const QString line = trimmed(text.sliced(start, i - start), isBlank);
        start = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        entries.append(line);
    }
    return entries;
}

QByteArray WhitelistStore::serialise(const QStringList &entries)
{
    return (entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool WhitelistStore::samePath(const QString &a, const QString &b)
{
    return a == b ||
           a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

void WhitelistStore::setEntries(QStringList entries)
{
    m_entries = std::move(entries);
    emit changed();
}

void WhitelistStore::reload()
{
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
    const QString entry = trimmed(path, [](QChar c) { return isBlank(c) || isLineBreak(c); });
    if (entry.isEmpty() || std::any_of(entry.cbegin(), entry.cend(), isLineBreak)) {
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
    const qsizetype removed =
        m_entries.removeIf([&path](const QString &entry) { return samePath(entry, path); });
    if (removed > 0) {
        emit changed();
    }
    save();
}

void WhitelistStore::save()
{
    // A list that did not come from the file is never written over it.
    if (m_readFailed || m_filePath.isEmpty()) {
        failSave();
        return;
    }
    if (!m_fileSystem.makePath(QFileInfo(m_filePath).absolutePath()) ||
        !m_fileSystem.writeAtomically(m_filePath, serialise(m_entries))) {
        failSave();
        return;
    }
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
