#include "platform/FileProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

FileStatus fromStat(const struct stat &st)
{
    FileStatus status;
    if (S_ISREG(st.st_mode)) {
        status.type = FileStatus::Type::Regular;
    } else if (S_ISDIR(st.st_mode)) {
        status.type = FileStatus::Type::Directory;
    } else if (S_ISLNK(st.st_mode)) {
        status.type = FileStatus::Type::SymbolicLink;
    }
    status.device = static_cast<quint64>(st.st_dev);
    status.inode = static_cast<quint64>(st.st_ino);
    status.modifiedSeconds = static_cast<qint64>(st.st_mtim.tv_sec);
    status.modifiedNanoseconds = static_cast<qint64>(st.st_mtim.tv_nsec);
    return status;
}

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

int openReadOnly(const QString &path, bool followFinalLink)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: a pipe or device planted at the path must not hang the open.
    return ::open(native.constData(),
                  O_RDONLY | (followFinalLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
}

int openNoFollow(const QString &path)
{
    return openReadOnly(path, false);
}

std::optional<FileStatus> statusOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return fromStat(st);
}

// The mount points the kernel lists for this process, with its octal escapes decoded.
QSet<QString> mountPoints()
{
    QSet<QString> points;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return points;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5) {
            continue;
        }
        const QByteArray &raw = fields.at(4);
        QByteArray decoded;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == '\\' && i + 3 < raw.size()) {
                bool ok = false;
                const int value = raw.mid(i + 1, 3).toInt(&ok, 8);
                if (ok) {
                    decoded.append(static_cast<char>(value));
                    i += 3;
                    continue;
                }
            }
            decoded.append(raw.at(i));
        }
        points.insert(QFile::decodeName(decoded));
    }
    return points;
}

const QSet<QString> &packageExtensions()
{
    // Folder name extensions the Mac treats as packages (bundles and document packages).
    static const QSet<QString> extensions = {
        QStringLiteral("app"),           QStringLiteral("appex"),
        QStringLiteral("bundle"),        QStringLiteral("component"),
        QStringLiteral("framework"),     QStringLiteral("kext"),
        QStringLiteral("mdimporter"),    QStringLiteral("plugin"),
        QStringLiteral("prefpane"),      QStringLiteral("qlgenerator"),
        QStringLiteral("saver"),         QStringLiteral("xpc"),
        QStringLiteral("pkg"),           QStringLiteral("mpkg"),
        QStringLiteral("dsym"),          QStringLiteral("wdgt"),
        QStringLiteral("scptd"),         QStringLiteral("workflow"),
        QStringLiteral("rtfd"),          QStringLiteral("pages"),
        QStringLiteral("numbers"),       QStringLiteral("key"),
        QStringLiteral("photoslibrary"), QStringLiteral("photolibrary"),
        QStringLiteral("musiclibrary"),  QStringLiteral("tvlibrary"),
        QStringLiteral("imovielibrary"), QStringLiteral("fcpbundle"),
        QStringLiteral("logicx"),        QStringLiteral("band"),
        QStringLiteral("sparsebundle"),  QStringLiteral("xcodeproj"),
        QStringLiteral("xcworkspace"),   QStringLiteral("playground"),
        QStringLiteral("xcarchive"),     QStringLiteral("lrlibrary"),
    };
    return extensions;
}

// Nothing when the item cannot be read, false for anything but a folder, else the test's
// answer for the folder.
template <typename Test> std::optional<bool> folderTest(const QString &path, Test test)
{
    const std::optional<FileStatus> status = FileProbe::linkStatus(path);
    if (!status) {
        return std::nullopt;
    }
    if (status->type != FileStatus::Type::Directory) {
        return false;
    }
    return test(*status);
}

} // namespace

std::optional<FileStatus> FileProbe::linkStatus(const QString &path, int *error)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0) {
        if (error) {
            *error = path.isEmpty() ? ENOENT : errno;
        }
        return std::nullopt;
    }
    return fromStat(st);
}

std::optional<FileStatus> FileProbe::plainItemStatus(const QString &path)
{
    // A link anywhere on the path, or a path not in standard form, resolves to another path.
    if (path.isEmpty() || QFileInfo(path).canonicalFilePath() != path) {
        return std::nullopt;
    }
    const std::optional<FileStatus> status = linkStatus(path);
    if (!status || (status->type != FileStatus::Type::Regular &&
                    status->type != FileStatus::Type::Directory)) {
        return std::nullopt;
    }
    return status;
}

int FileProbe::tryOpen(const QString &path)
{
    Descriptor file{openNoFollow(path)};
    return file.fd >= 0 ? 0 : errno;
}

std::optional<FileStatus> FileProbe::regularFileStatus(const QString &path)
{
    Descriptor file{openNoFollow(path)};
    if (file.fd < 0) {
        return std::nullopt;
    }
    return statusOf(file.fd);
}

std::optional<OpenedFile> FileProbe::readRegularFile(const QString &path, qint64 maxBytes,
                                                     FinalLink link)
{
    Descriptor file{openReadOnly(path, link == FinalLink::Follow)};
    if (file.fd < 0) {
        return std::nullopt;
    }
    const std::optional<FileStatus> status = statusOf(file.fd);
    if (!status) {
        return std::nullopt;
    }
    // Reads are blocking from here on: a regular file never waits.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    OpenedFile opened{*status, {}};
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        opened.contents.append(buffer, static_cast<qsizetype>(n));
        if (opened.contents.size() > maxBytes) {
            return std::nullopt;
        }
    }
    return opened;
}

std::optional<bool> FileProbe::isPackage(const QString &path)
{
    return folderTest(path, [&](const FileStatus &) -> std::optional<bool> {
        const QString name = path.section(QLatin1Char('/'), -1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0 || dot + 1 >= name.size()) {
            return false;
        }
        return packageExtensions().contains(name.mid(dot + 1).toLower());
    });
}

std::optional<bool> FileProbe::isVolume(const QString &path)
{
    return folderTest(path, [&](const FileStatus &status) -> std::optional<bool> {
        const std::optional<FileStatus> parent = linkStatus(path + QStringLiteral("/.."));
        if (!parent) {
            return std::nullopt;
        }
        if (parent->device != status.device) {
            return true;
        }
        if (parent->inode == status.inode) {
            return true; // the root of the file system
        }
        // A bind mount keeps the device of its source, so only the kernel's list tells.
        QString cleaned = path;
        while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/'))) {
            cleaned.chop(1);
        }
        return mountPoints().contains(cleaned);
    });
}

} // namespace kelvo
