#include "core/safety/OperationLogStore.h"

#include "core/models/JsonError.h"
#include "core/models/JsonReader.h"
#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kelvo {
namespace {

// The 36-character 8-4-4-4-12 form, hexadecimal digits in either case. QUuid alone would also
// take braces and other forms the file never holds.
bool isCanonicalUuid(const QString &text)
{
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-')) {
                return false;
            }
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                     (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

// One entry as the file holds it.
struct CodableEntry
{
    HistoryEntry entry;

    static CodableEntry decode(const JsonReader &reader)
    {
        const QString id = reader.requiredText(QStringLiteral("id"));
        if (!isCanonicalUuid(id)) {
            throw JsonError(QStringLiteral("“%1” is not a UUID.").arg(id));
        }
        const std::optional<double> stamp = reader.real(QStringLiteral("stamp"));
        if (!stamp) {
            throw JsonError(QStringLiteral("The required key “stamp” is missing."));
        }
        return {HistoryEntry{QUuid::fromString(id), *stamp,
                             reader.requiredText(QStringLiteral("kind")),
                             reader.requiredText(QStringLiteral("summary"))}};
    }

    QJsonObject encode() const
    {
        return QJsonObject{
            {QStringLiteral("id"), entry.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("stamp"), entry.stamp},
            {QStringLiteral("kind"), entry.kind},
            {QStringLiteral("summary"), entry.summary},
        };
    }
};

} // namespace

OperationLogStore &OperationLogStore::shared()
{
    // Never destroyed: screens may still log while the app shuts down.
    static OperationLogStore *store = new OperationLogStore(defaultFilePath());
    return *store;
}

QString OperationLogStore::defaultFilePath()
{
    const QString folder = AppPaths::kelvoFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/operation-log.json");
}

OperationLogStore::OperationLogStore(QString filePath, FileSystem &fileSystem, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_fileSystem(fileSystem)
{
    load();
}

QString OperationLogStore::url() const
{
    // The folder is made every time the path is needed; a failure shows in the read or write.
    if (!m_filePath.isEmpty()) {
        m_fileSystem.makePath(QFileInfo(m_filePath).absolutePath());
    }
    return m_filePath;
}

bool OperationLogStore::decodes(const QByteArray &bytes)
{
    try {
        JsonReader::decodeListDocument<CodableEntry>(bytes);
    } catch (const JsonError &) {
        return false;
    }
    return true;
}

void OperationLogStore::load()
{
    const QString path = url();
    if (path.isEmpty()) {
        return;
    }
    const FileSystem::ReadResult read = m_fileSystem.readAll(path);
    // A file that is there but cannot be read may hold a whole history: never replace it.
    m_readFailed = read.status == FileSystem::ReadStatus::Failed;
    if (read.status != FileSystem::ReadStatus::Ok) {
        return;
    }
    QList<CodableEntry> records;
    try {
        records = JsonReader::decodeListDocument<CodableEntry>(read.bytes);
    } catch (const JsonError &) {
        // An unreadable history starts empty; the file stays until the next entry replaces it.
        return;
    }
    QList<HistoryEntry> entries;
    entries.reserve(records.size());
    for (const CodableEntry &record : std::as_const(records)) {
        entries.append(record.entry);
    }
    m_entries = std::move(entries);
    emit changed();
}

void OperationLogStore::log(const QString &kind, const QString &summary)
{
    m_entries.prepend(HistoryEntry{QUuid::createUuid(), HistoryEntry::stampNow(), kind, summary});
    if (m_entries.size() > kLimit) {
        m_entries.resize(kLimit);
    }
    emit changed();
    save();
}

void OperationLogStore::save()
{
    QJsonArray array;
    for (const HistoryEntry &entry : std::as_const(m_entries)) {
        array.append(CodableEntry{entry}.encode());
    }
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    const QString path = url();
    if (path.isEmpty() || m_readFailed) {
        return;
    }
    // Through a temporary file: a crash mid-write must not cost the whole history.
    m_fileSystem.writeAtomically(path, bytes);
}

} // namespace kelvo
