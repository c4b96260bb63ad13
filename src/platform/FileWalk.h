#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace kelvo {

// A walk over every regular file below one folder, asking the system only for each entry's
// type and size. It stays on the folder's own file system (mount points below it are not
// entered), never walks a pseudo file system (proc, sysfs, devtmpfs and the like), follows no
// link (the folder itself included), and does not enter package folders ("Foo.app"). Hidden
// items are included; unreadable folders and files are skipped.
class FileWalk
{
public:
    // One regular file met by the walk. Its path text is made only when asked for, since
    // most files of a large tree are never looked at again.
    class File
    {
    public:
        qint64 size() const { return m_size; }
        QString path() const;

    private:
        friend class FileWalk;
        File(const QByteArray &path, qint64 size) : m_path(path), m_size(size) {}
        const QByteArray &m_path;
        qint64 m_size;
    };

    enum class Outcome { Finished, Stopped, NotWalked };

    // Calls `visit` for each regular file, in the order the folders list them, a folder's
    // contents where the folder is met. `stop` is asked before each entry; once it answers
    // true the walk ends with Stopped. NotWalked: the folder could not be opened as a folder,
    // is a link, or lies on a pseudo file system.
    static Outcome regularFiles(const QString &folder, const std::function<bool()> &stop,
                                const std::function<void(const File &)> &visit);
};

} // namespace kelvo
