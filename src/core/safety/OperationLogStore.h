#pragma once

#include "core/safety/HistoryEntry.h"
#include "platform/FileSystem.h"

#include <QList>
#include <QObject>

namespace kelvo {

// The operation log: finished operations, newest first, mirrored to "operation-log.json" in
// Kelvo's folder. Lives on the GUI thread. Failures to read or write the file are silent; a
// file that could not be read is never written over.
class OperationLogStore : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kLimit = 200;

    // The one store of the app, created (and its file read) on first use.
    static OperationLogStore &shared();
    // "operation-log.json" in Kelvo's folder; empty when there is no such folder.
    static QString defaultFilePath();

    // Reads the file at once.
    explicit OperationLogStore(QString filePath, FileSystem &fileSystem = FileSystem::system(),
                               QObject *parent = nullptr);

    const QList<HistoryEntry> &entries() const { return m_entries; }

    // Puts a new entry first, keeps the newest 200 and rewrites the file.
    void log(const QString &kind, const QString &summary);

    // The log file's path; asking for it makes Kelvo's folder when it is missing.
    QString url() const;
    // Whether the bytes are a log file's whole content: a JSON array of stored entries.
    static bool decodes(const QByteArray &bytes);

signals:
    void changed();

private:
    void load();
    void save();

    QString m_filePath;
    FileSystem &m_fileSystem;
    QList<HistoryEntry> m_entries;
    // The file was there but could not be read: new entries stay in memory only.
    bool m_readFailed = false;
};

} // namespace kelvo
