#pragma once

#include "platform/FileSystem.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kelvo::test {

// The real file system, except where a test says a call fails (as root, chmod cannot make
// a file unreadable or a folder unwritable). Paths are compared as given.
class FakeFileSystem final : public FileSystem
{
public:
    QSet<QString> failRead;
    QSet<QString> failMakePath;
    QSet<QString> failWrite;
    QSet<QString> dropWrite; // reported written but left as they were, as a lost write
    QSet<QString> failEntryType;
    QSet<QString> failRemove;
    QHash<QString, OpenProbe> probes; // paths not listed are probed for real

    QStringList writes;  // paths written, successful or not
    QStringList removes; // paths removal was attempted on
    QStringList probed;  // paths probed, in order

    ReadResult readAll(const QString &path) override;
    bool makePath(const QString &folder, QString *error = nullptr) override;
    bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         FileStamp *written = nullptr) override;
    std::optional<FileStamp> stamp(const QString &path) override;
    std::optional<EntryType> entryType(const QString &path, QString *error = nullptr) override;
    bool removeFile(const QString &path, QString *error = nullptr) override;
    OpenProbe probeOpen(const QString &path) override;
};

} // namespace kelvo::test
