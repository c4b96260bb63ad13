/*
 * Decides whether a bundle is in use by walking the numbered folders of the process table. Each
 * process of the effective user is classed by executableOf as inside, outside or unknown, and
 * anyInside folds those answers into one: a single hit settles it, while an unknown only counts
 * once the whole table has given no hit.
 */
#include "platform/RunningApplications.h"

#include "platform/FileTree.h"
#include "platform/KernelFiles.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::RunningApplications {
namespace {

bool isProcessNumber(const QString &name)
{
    if (name.isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// A process that ended meanwhile, or a kernel thread without an executable.
bool gone(int error)
{
    return error == ENOENT || error == ESRCH;
}

enum class Answer { Inside, Outside, Unknown };

// Tries the exe link first and falls back to the command line when the link cannot be read. prefix
// must end in a slash, or "/opt/App" would also match "/opt/App2/run".
Answer executableOf(const QString &process, const QString &prefix)
{
    char target[PATH_MAX];
    const QByteArray exe = QFile::encodeName(process + QStringLiteral("/exe"));
    // readlink adds no terminating zero, so the path is built from the returned length.
    const ssize_t length = ::readlink(exe.constData(), target, sizeof target - 1);
    if (length >= 0) {
        // A replaced executable reads "<path> (deleted)"; its start still names the bundle.
        const QString path = QFile::decodeName(QByteArray(target, length));
        return path.startsWith(prefix) ? Answer::Inside : Answer::Outside;
    }
    // Saved now because the file calls below may overwrite errno.
    const int exeError = errno;
    QFile cmdline(process + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) {
        return QFile::exists(process) ? Answer::Unknown : Answer::Outside; // or it ended
    }
    const QByteArray words = cmdline.read(PATH_MAX * 2);
    // An empty command line says nothing by itself, so the link's error decides: ENOENT means
    // outside, EACCES means unknown.
    if (words.isEmpty()) {
        // No command line: a kernel thread or a process on its way out.
        return gone(exeError) ? Answer::Outside : Answer::Unknown;
    }
    const QString first = QFile::decodeName(words.left(words.indexOf('\0')));
    return first.startsWith(prefix) ? Answer::Inside : Answer::Outside;
}

} // namespace

std::optional<bool> anyInside(const QString &bundlePath)
{
    const QString root = KernelFiles::procRoot();
    const auto names = FileTree::entries(root);
    if (!names) {
        return std::nullopt;
    }
    const QString prefix = bundlePath + QLatin1Char('/');
    const uid_t me = ::geteuid();
    bool unknown = false;
    for (const QString &name : *names) {
        if (!isProcessNumber(name)) {
            continue;
        }
        const QString process = root + QLatin1Char('/') + name;
        struct stat st;
        if (::stat(QFile::encodeName(process).constData(), &st) != 0) {
            continue; // ended meanwhile
        }
        // Skipped before executableOf, so other users' unreadable processes cannot turn the answer
        // into unknown.
        if (st.st_uid != me) {
            continue; // another user's session
        }
        switch (executableOf(process, prefix)) {
        case Answer::Inside:
            return true;
        case Answer::Unknown:
            unknown = true;
            break;
        case Answer::Outside:
            break;
        }
    }
    if (unknown) {
        return std::nullopt;
    }
    return false;
}

QImage icon(qint64)
{
    return {};
}

} // namespace kelvo::RunningApplications
