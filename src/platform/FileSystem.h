#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kelvo {

// A file-system call that failed, with the system's description of why.
class FileSystemError : public std::runtime_error
{
public:
    explicit FileSystemError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The file calls Kelvo's stores and probes make. Stores take one by reference, so tests can
// hand them a file system that fails where a real one cannot be made to (tests run as root).
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    enum class ReadStatus { Ok, Missing, Failed };
    struct ReadResult
    {
        ReadStatus status = ReadStatus::Failed;
        QByteArray bytes;
        QString error;
    };
    // The whole file. Missing means nothing is there; anything else that stops the read
    // (no permission, a folder) is Failed.
    virtual ReadResult readAll(const QString &path) = 0;

    // Creates the folder and any missing parents; an existing folder is success.
    virtual bool makePath(const QString &folder, QString *error = nullptr) = 0;

    // Replaces the file's content through a temporary file, so a failed or interrupted write
    // leaves the old content whole (see AtomicFile). `written` gets the new file's stamp.
    virtual bool writeAtomically(const QString &path, const QByteArray &bytes,
                                 QString *error = nullptr, FileStamp *written = nullptr) = 0;

    // The file as it is now, a final link followed; nothing when it cannot be read.
    virtual std::optional<FileStamp> stamp(const QString &path) = 0;

    enum class EntryType { Missing, RegularFile, Directory, SymbolicLink, Other };
    // The item itself, links not followed. No value when its attributes cannot be read for
    // another reason than its absence.
    virtual std::optional<EntryType> entryType(const QString &path, QString *error = nullptr) = 0;

    // Deletes one file (not a folder).
    virtual bool removeFile(const QString &path, QString *error = nullptr) = 0;

    enum class OpenProbe { Opened, Refused, Failed };
    // Opens the item read-only without following a final link or blocking, and closes it at
    // once. Refused is a permission refusal (EPERM, EACCES); Failed is every other error.
    virtual OpenProbe probeOpen(const QString &path) = 0;

    // The real file system of this machine.
    static FileSystem &system();
};

} // namespace kelvo
