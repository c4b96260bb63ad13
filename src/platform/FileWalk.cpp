#include "platform/FileWalk.h"

#include "platform/FileDescriptor.h"
#include "platform/FileProbe.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Kernel views by their file-system magic, for a mount table that cannot be read.
bool pseudoByMagic(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) {
        return true;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0x6165676c: // pstore
    case 0xcafe4a11: // bpf
        return true;
    default:
        return false;
    }
}

struct Where
{
    quint64 device = 0;
    std::optional<quint64> mountId;
};

std::optional<Where> whereIs(int fd)
{
    const std::optional<FileStatus> status = FileProbe::statusAt(fd, {});
    if (!status || status->type != FileStatus::Type::Directory) {
        return std::nullopt;
    }
    return Where{status->device, status->mountId};
}

bool isPackageName(const char *name)
{
    // Most names have no dot: ask the package table only for those that do.
    const char *dot = std::strrchr(name, '.');
    return dot && dot != name && FileProbe::hasPackageExtension(QFile::decodeName(name));
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// What the walk does with one entry of a folder.
enum class Kind : quint8 {
    File,  // a regular file on the walk's file system: visited
    Skip,  // anything else that is not entered
    Enter, // a folder entered: its contents follow, up to the matching Leave
    Leave,
};

// A folder met: entered when it opens as a folder on the walk's own file system.
FileDescriptor openFolder(int parent, const char *name, const Where &start)
{
    if (isPackageName(name)) {
        return {};
    }
    FileDescriptor child(::openat(parent, name, kFolderFlags));
    if (!child.isOpen()) {
        return {};
    }
    const std::optional<Where> where = whereIs(child.get());
    if (!where || where->device != start.device ||
        (where->mountId && start.mountId && *where->mountId != *start.mountId)) {
        return {}; // another file system is mounted here
    }
    return child;
}

// The kind of one entry, asking the system only when the entry's type does not tell or the
// size is needed. A folder to enter is only marked: the caller opens it.
Kind kindOf(int folder, const dirent *entry, const Where &start, qint64 *size)
{
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_REG) {
        struct stat st;
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return Kind::Skip;
        }
        if (S_ISREG(st.st_mode)) {
            // A file that is itself a mount point (a bind mount) lies on another mount.
            if (st.st_dev != start.device) {
                return Kind::Skip;
            }
            *size = static_cast<qint64>(st.st_size);
            return Kind::File;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return type == DT_DIR ? Kind::Enter : Kind::Skip;
}

// The entries of one part of the walk in the walk's order, as a worker found them; replayed
// on the walk's own thread.
struct Records
{
    struct Record
    {
        Kind kind;
        quint32 nameAt; // in names, NUL-ended
        qint64 size;
    };
    std::vector<Record> records;
    QByteArray names;

    void add(Kind kind, const char *name, qint64 size)
    {
        records.push_back({kind, static_cast<quint32>(names.size()), size});
        names.append(name);
        names.append('\0');
    }
};

// Walks below one folder, one thread, as the one-thread walk would, and records what it meets.
void record(FileDescriptor top, const Where &start, const std::atomic<bool> &cancelled,
            Records &out)
{
    std::vector<DIR *> stack;
    const auto enter = [&](FileDescriptor fd) {
        DIR *dir = ::fdopendir(fd.get());
        if (dir) {
            fd.release(); // the stream owns it now
            stack.push_back(dir);
            return true;
        }
        return false;
    };
    if (!enter(std::move(top))) {
        return;
    }
    while (!stack.empty()) {
        if (cancelled.load(std::memory_order_relaxed)) {
            break;
        }
        DIR *current = stack.back();
        const dirent *entry = ::readdir(current);
        if (!entry) {
            ::closedir(current);
            stack.pop_back(); // read to its end, or unreadable from here: skipped
            out.add(Kind::Leave, "", 0);
            continue;
        }
        const char *name = entry->d_name;
        if (isDotOrDotDot(name)) {
            continue;
        }
        const int folderFd = ::dirfd(current);
        qint64 size = 0;
        Kind kind = kindOf(folderFd, entry, start, &size);
        FileDescriptor child;
        if (kind == Kind::Enter) {
            child = openFolder(folderFd, name, start);
            if (!child.isOpen()) {
                kind = Kind::Skip;
            }
        }
        out.add(kind, name, size);
        if (kind == Kind::Enter && !enter(std::move(child))) {
            out.add(Kind::Leave, "", 0); // entered, nothing read
        }
    }
    for (DIR *dir : stack) {
        ::closedir(dir);
    }
}

// The folders right below the start, walked by a few threads at once; each is handed back in
// order, when its thread is done with it.
class Workers
{
public:
    struct Task
    {
        QByteArray name;
        bool opened = false;
        Records records;
        bool done = false;
    };

    Workers(int root, const Where &start, std::vector<Task> &tasks)
        : m_root(root), m_start(start), m_tasks(tasks)
    {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        const size_t count = std::min<size_t>({tasks.size(), hardware, 8});
        try {
            for (size_t i = 0; i < count; ++i) {
                m_threads.emplace_back([this] { work(); });
            }
        } catch (const std::system_error &) {
            // Fewer threads than asked: the walk's own thread reads what nobody takes.
        }
    }
    ~Workers()
    {
        m_cancelled = true;
        for (std::thread &thread : m_threads) {
            thread.join();
        }
    }

    // The task, once read (by this thread when nobody has taken it yet).
    Task &wait(size_t i)
    {
        std::unique_lock lock(m_mutex);
        if (m_next == i) {
            ++m_next;
            lock.unlock();
            read(m_tasks[i]);
            lock.lock();
            m_tasks[i].done = true;
        }
        m_finished.wait(lock, [&] { return m_tasks[i].done; });
        return m_tasks[i];
    }

private:
    void work()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (m_cancelled || m_next >= m_tasks.size()) {
                return;
            }
            Task &task = m_tasks[m_next++];
            lock.unlock();
            read(task);
            lock.lock();
            task.done = true;
            m_finished.notify_all();
        }
    }

    void read(Task &task)
    {
        if (m_cancelled) {
            return;
        }
        FileDescriptor folder = openFolder(m_root, task.name.constData(), m_start);
        task.opened = folder.isOpen();
        if (task.opened) {
            record(std::move(folder), m_start, m_cancelled, task.records);
        }
    }

    const int m_root;
    const Where m_start;
    std::vector<Task> &m_tasks;
    std::atomic<bool> m_cancelled = false;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    size_t m_next = 0;
    std::vector<std::thread> m_threads;
};

} // namespace

QString FileWalk::File::path() const
{
    return QFile::decodeName(m_path);
}

FileWalk::Outcome FileWalk::regularFiles(const QString &folder, const std::function<bool()> &stop,
                                         const std::function<void(const File &)> &visit)
{
    QByteArray path = QFile::encodeName(folder);
    FileDescriptor root(::open(path.constData(), kFolderFlags));
    if (!root.isOpen()) {
        return Outcome::NotWalked;
    }
    const std::optional<Where> start = whereIs(root.get());
    if (!start) {
        return Outcome::NotWalked;
    }
    if (start->mountId) {
        const std::optional<QByteArray> type = FileProbe::fileSystemType(*start->mountId);
        if (type ? FileProbe::isPseudoFileSystem(*type) : pseudoByMagic(root.get())) {
            return Outcome::NotWalked;
        }
    } else if (pseudoByMagic(root.get())) {
        return Outcome::NotWalked;
    }

    // The start's own entries first; the folders among them are walked by the workers while
    // this thread hands out what they found, in the one-thread walk's order, asking `stop`
    // before each entry.
    const int rootFd = root.get();
    DIR *dir = ::fdopendir(rootFd);
    if (!dir) {
        return Outcome::Finished;
    }
    root.release(); // the stream owns it now
    const std::unique_ptr<DIR, int (*)(DIR *)> rootStream(dir, &::closedir);
    Records top;
    std::vector<Workers::Task> tasks;
    while (const dirent *entry = ::readdir(dir)) {
        if (isDotOrDotDot(entry->d_name)) {
            continue;
        }
        qint64 size = 0;
        Kind kind = kindOf(rootFd, entry, *start, &size);
        if (kind == Kind::Enter) {
            // Only a folder's place: a worker opens it.
            if (isPackageName(entry->d_name)) {
                kind = Kind::Skip;
            } else {
                tasks.push_back({QByteArray(entry->d_name), false, {}, false});
            }
        }
        top.add(kind, entry->d_name, size);
    }

    Workers workers(rootFd, *start, tasks);
    const qsizetype rootLength = path.size();
    std::vector<qsizetype> lengths;
    const auto replay = [&](const Records &records, qsizetype from) -> bool {
        lengths.clear();
        lengths.push_back(from);
        for (const Records::Record &record : records.records) {
            if (record.kind == Kind::Leave) {
                lengths.pop_back();
                continue;
            }
            if (stop()) {
                return false;
            }
            if (record.kind == Kind::Skip) {
                continue;
            }
            path.truncate(lengths.back());
            path.append('/');
            path.append(records.names.constData() + record.nameAt);
            if (record.kind == Kind::File) {
                visit(File(path, record.size));
            } else {
                lengths.push_back(path.size());
            }
        }
        return true;
    };

    size_t task = 0;
    for (const Records::Record &record : top.records) {
        if (stop()) {
            return Outcome::Stopped;
        }
        if (record.kind == Kind::Skip) {
            continue;
        }
        path.truncate(rootLength);
        path.append('/');
        path.append(top.names.constData() + record.nameAt);
        if (record.kind == Kind::File) {
            visit(File(path, record.size));
            continue;
        }
        Workers::Task &done = workers.wait(task++);
        if (done.opened && !replay(done.records, path.size())) {
            return Outcome::Stopped;
        }
        done.records = {}; // handed out: its memory goes
    }
    return Outcome::Finished;
}

} // namespace kelvo
