#pragma once

#include "platform/FileSystem.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace kelvo {

// The exclusion list: the paths the user protects from cleaning, kept in the engine's own
// whitelist file (".config/mole/whitelist" in the home folder). Lives on the GUI thread.
class WhitelistStore : public QObject
{
    Q_OBJECT

public:
    static inline const QString kSaveFailedMessage = QStringLiteral(
        "Exclusions could not be saved. Check permissions and try again before cleaning.");

    // The one store of the app; created empty, the file is read by reload().
    static WhitelistStore &shared();
    static QString defaultFilePath();

    // Does not read the file.
    explicit WhitelistStore(QString filePath, FileSystem &fileSystem = FileSystem::system(),
                            QObject *parent = nullptr);

    const QStringList &entries() const { return m_entries; }
    // The message of the last failed save; absent once a save succeeds.
    const std::optional<QString> &error() const { return m_error; }

    // Replaces the list with the file's entries; a missing or unreadable file gives none.
    void reload();
    // Each edit first reads the file again when it changed since Kelvo last read or wrote it.
    // Adds one trimmed path and saves; ignores empty and multi-line text and paths already there.
    void add(const QString &path);
    // Removes every entry equal to the path (untrimmed) and saves.
    void remove(const QString &path);
    // Writes the list; on failure the list is read back from the file and error() is set.
    void save();

    // The file's reading rules and writing form.
    static QStringList parse(const QString &text);
    static QByteArray serialise(const QStringList &entries);
    // Equal as Unicode text: canonically equivalent sequences count as the same path.
    static bool samePath(const QString &a, const QString &b);

signals:
    void changed();

private:
    void setEntries(QStringList entries);
    void failSave();
    void ensureCurrent();

    QString m_filePath;
    FileSystem &m_fileSystem;
    QStringList m_entries;
    std::optional<QString> m_error;
    // The file exists but its last read failed: the list shown is not what the file holds,
    // so writing it would throw the user's exclusions away.
    bool m_readFailed = false;
    bool m_loaded = false;
    // The file as Kelvo last read or wrote it; nothing when it was not there.
    std::optional<FileStamp> m_stamp;
};

} // namespace kelvo
