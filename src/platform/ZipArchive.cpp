/*
 * Unpacks a zip archive entry by entry, with a libarchive reader feeding a libarchive disk writer.
 * Each header passes the name, type and link checks before that entry is written; then its path is
 * rewritten to lie under the destination and a regular file's data is copied block by block. Links
 * are collected on the way and resolved after the writer has closed, because where they really
 * lead is known only once the other entries exist. Failures leave through SystemError, while the
 * unique_ptr deleters release both libarchive handles.
 */
#include "platform/ZipArchive.h"

#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>

namespace kelvo::ZipArchive {
namespace {

struct ReaderFree
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriterFree
{
    void operator()(archive *a) const { archive_write_free(a); }
};

[[noreturn]] void fail(const QString &entry, const QString &reason)
{
    throw SystemError(QStringLiteral("Cannot extract “%1”: %2").arg(entry, reason));
}

QString errorOf(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

QString entryName(archive_entry *entry)
{
    // The UTF-8 form can be null when the stored name does not convert; the raw bytes are then
    // decoded the way Qt decodes file names. If both are missing, the empty result is refused by
    // safeName().
    if (const char *utf8 = archive_entry_pathname_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    if (const char *raw = archive_entry_pathname(entry)) {
        return QFile::decodeName(raw);
    }
    return QString();
}

// Not empty, not absolute, no ".." part: the name stays under the destination.
bool safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) {
        return false;
    }
    // Parts are compared whole, so "a/../b" is refused while "a..b" passes.
    for (const QStringView part : QStringView(name).split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

// Same fallback as entryName(); an empty result makes safeLink() refuse the entry.
QString linkTarget(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_symlink_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    if (const char *raw = archive_entry_symlink(entry)) {
        return QFile::decodeName(raw);
    }
    return QString();
}

// The added slash keeps a sibling such as "/tmp/outer" from counting as inside "/tmp/out".
bool inside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// A link must stay inside the folder by its own text: relative, and not climbing out from
// where it lies.
bool safeLink(const QString &name, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/'))) {
        return false;
    }
    // The target counts from the link's own folder. For a link "a/b", the target "../c" cleans to
    // "c" and passes, while "../../c" cleans to "../c" and is refused.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : name.left(slash);
    const QString resolved =
        QDir::cleanPath(folder.isEmpty() ? target : folder + QLatin1Char('/') + target);
    return resolved != QLatin1String("..") && !resolved.startsWith(QLatin1String("../"));
}

} // namespace

void extract(const QString &archivePath, const QString &destination)
{
    // libarchive refuses any symbolic link on the way, so the destination is named by its
    // resolved path.
    const QString root = QFileInfo(destination).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so the folder must be there
    // beforehand.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        throw SystemError(QStringLiteral("Cannot extract into"), destination, ENOENT);
    }

    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
    if (!reader || !writer) {
        throw SystemError(QStringLiteral("Cannot extract"), archivePath, ENOMEM);
    }
    archive_read_support_format_zip(reader.get());
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME);
    const QByteArray native = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader.get(), native.constData(), 65536) != ARCHIVE_OK) {
        fail(archivePath, errorOf(reader.get()));
    }

    QStringList links;
    for (;;) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) {
            break;
        }
        // libarchive's failure codes lie below ARCHIVE_WARN, so a mere warning lets the extraction
        // go on; the same test is used for the calls below.
        if (next < ARCHIVE_WARN) {
            fail(archivePath, errorOf(reader.get()));
        }
        const QString name = entryName(entry);
        if (!safeName(name)) {
            fail(name, QStringLiteral("the name leaves the folder"));
        }
        const mode_t type = archive_entry_filetype(entry);
        // A hard link is recorded apart from the file type, so the type test alone would not
        // notice one.
        if ((type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) ||
            archive_entry_hardlink(entry) != nullptr) {
            fail(name, QStringLiteral("only files, folders and symbolic links are accepted"));
        }
        if (type == AE_IFLNK) {
            if (!safeLink(name, linkTarget(entry))) {
                fail(name, QStringLiteral("the link points out of the folder"));
            }
            links << root + QLatin1Char('/') + name;
        }
        // Keeps only the read, write and execute bits: 04755 becomes 0755 before the writer
        // applies the mode.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        // The checks above needed the relative name; the writer gets an absolute one, so the
        // process's working folder plays no part.
        const QByteArray target = (root + QLatin1Char('/') + name).toUtf8();
        archive_entry_set_pathname_utf8(entry, target.constData());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
            fail(name, errorOf(writer.get()));
        }
        if (type == AE_IFREG) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            // Each block goes to the offset the reader reports, so gaps between blocks keep their
            // place in the file.
            for (;;) {
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) {
                    break;
                }
                if (read < ARCHIVE_WARN) {
                    fail(name, errorOf(reader.get()));
                }
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
                    fail(name, errorOf(writer.get()));
                }
            }
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            fail(name, errorOf(writer.get()));
        }
    }
    // The disk writer can put off folder modes and times until it closes, so a failure can still
    // show up here, after the last entry.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
        fail(archivePath, errorOf(writer.get()));
    }
    // Links through other links can still climb out ("a" → "b/.." with "b" → "."): once all
    // are in place, each one that resolves must resolve inside.
    for (const QString &link : std::as_const(links)) {
        const QString resolved = QFileInfo(link).canonicalFilePath();
        if (!resolved.isEmpty() && !inside(resolved, root)) {
            // Cuts off the root and its slash, so the message shows the name as the archive has
            // it.
            fail(link.mid(root.size() + 1), QStringLiteral("the link points out of the folder"));
        }
    }
}

} // namespace kelvo::ZipArchive
