/*
 * Switches catalogue preferences on disk-backed terms: apply() loads the undo file, records each
 * differing preference and then writes it, and restore() walks the catalogue and takes the entries
 * back out. Both work on a local copy of the records and save it after each change, so the file,
 * not the object, carries the state between calls. A file that cannot be read or decoded throws
 * before any preference is touched.
 */
#include "core/services/QuietTweaks.h"

#include "core/models/JsonError.h"
#include "core/models/JsonReader.h"
#include "core/services/QuietAICatalog.h"
#include "platform/AppPaths.h"
#include "platform/FoundationError.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace kelvo {

QuietTweaks::QuietTweaks(std::shared_ptr<QuietPrefs> prefs, std::optional<QString> url,
                         FileSystem &fileSystem)
    : m_prefs(std::move(prefs)), m_url(url ? *url : defaultUrl()), m_fileSystem(fileSystem)
{
}

QString QuietTweaks::defaultUrl()
{
    const QString folder = AppPaths::kelvoFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Quiet/undo.json");
}

QByteArray QuietTweaks::encode(const Records &records)
{
    QJsonObject object;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        QJsonObject record{{QStringLiteral("applied"), it.value().applied}};
        // An unset preference leaves "original" out, which decode() reads back as none; a stored
        // false would instead make restore() write false.
        if (it.value().original) {
            record.insert(QStringLiteral("original"), *it.value().original);
        }
        object.insert(it.key(), record);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QuietTweaks::Records QuietTweaks::decode(const QByteArray &bytes)
{
    try {
        const QJsonObject object = JsonReader::parseObject(bytes);
        Records records;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!it.value().isObject()) {
                throw FoundationError(FoundationError::PropertyListReadCorrupt);
            }
            const JsonReader reader(it.value().toObject(), it.key());
            const std::optional<bool> applied = reader.flag(QStringLiteral("applied"));
            if (!applied) {
                throw FoundationError(FoundationError::PropertyListReadCorrupt);
            }
            records.insert(it.key(), Record{reader.flag(QStringLiteral("original")), *applied});
        }
        return records;
    } catch (const JsonError &) {
        throw FoundationError(FoundationError::PropertyListReadCorrupt);
    }
}

QuietTweaks::Records QuietTweaks::load()
{
    const FileSystem::ReadResult read = m_fileSystem.readAll(m_url);
    switch (read.status) {
    // No file means nothing has been recorded yet. A failed read must not look the same, or the
    // next save would replace the existing entries.
    case FileSystem::ReadStatus::Missing:
        return {};
    case FileSystem::ReadStatus::Failed:
        throw FoundationError(FoundationError::FileReadUnknown);
    case FileSystem::ReadStatus::Ok:
        break;
    }
    return decode(read.bytes);
}

void QuietTweaks::save(const Records &records)
{
    if (m_url.isEmpty() || !m_fileSystem.makePath(QFileInfo(m_url).absolutePath()) ||
        !m_fileSystem.writeAtomically(m_url, encode(records))) {
        throw FoundationError(FoundationError::FileWriteUnknown);
    }
}

int QuietTweaks::apply(const QList<QuietTweak> &tweaks)
{
    Records records = load();
    int count = 0;
    for (const QuietTweak &tweak : tweaks) {
        if (tweak.isRestriction()) {
            continue;
        }
        const std::optional<bool> current = m_prefs->read(tweak);
        // An unset key differs from false here, so a tweak that writes false is still recorded and
        // written when the key is absent.
        if (current == tweak.value) {
            continue;
        }
        // An entry already under this key is replaced: if Quiet wrote true and the value was since
        // set to false, the new record holds false as the original.
        records.insert(tweak.key, Record{current, tweak.value});
        // Saved first: an apply cut short never leaves a change without its undo entry.
        save(records);
        m_prefs->write(tweak.value, tweak);
        ++count;
    }
    return count;
}

int QuietTweaks::restore()
{
    Records records = load();
    int count = 0;
    for (const QuietTweak &row : QuietAICatalog::tweaks()) {
        if (records.isEmpty()) {
            break;
        }
        if (row.isRestriction()) {
            continue;
        }
        const auto entry = records.constFind(row.key);
        if (entry == records.cend()) {
            continue;
        }
        const Record record = entry.value();
        // A value the user or another app set since is theirs to keep.
        if (m_prefs->read(row) == record.applied) {
            // With no original this removes the key rather than writing a value.
            m_prefs->write(record.original, row);
            ++count;
        }
        // The entry goes even when the value was left alone. If the run stops after the write but
        // before the save, the next restore finds a value other than the applied one and just
        // drops the entry.
        records.remove(row.key);
        save(records);
    }
    return count;
}

} // namespace kelvo
