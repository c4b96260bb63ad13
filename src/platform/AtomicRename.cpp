/*
 * Wraps renameat2; the exchange and the plain move differ only in the flag they pass. Relative
 * paths start at the current folder, and the error number is returned directly, so callers need
 * not read errno.
 */
#include "platform/AtomicRename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace kelvo::AtomicRename {
namespace {

int renameWith(const QString &from, const QString &to, unsigned int flags)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), flags) != 0) {
        return errno;
    }
    return 0;
}

} // namespace

int exchange(const QString &first, const QString &second)
{
    return renameWith(first, second, RENAME_EXCHANGE);
}

int move(const QString &from, const QString &to)
{
    return renameWith(from, to, RENAME_NOREPLACE);
}

} // namespace kelvo::AtomicRename
