/*
 * Makes mounts inside a private mount namespace and remembers their targets in m_mounted, oldest
 * first. tmpfs(), ramfs() and bind() go through mount(), which refuses when the namespace could
 * not be entered.
 */
#include "support/PrivateMounts.h"

#include <QFile>

#include <sched.h>
#include <sys/mount.h>

namespace kelvo::test {
namespace {

// The static keeps the first result, failure included, for later objects. unshare() moves the
// calling thread, so threads already running keep seeing the old mounts.
bool enterNamespace()
{
    // Once per process: mounts then stay private, and propagation back is cut.
    static const bool entered = ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

} // namespace

PrivateMounts::PrivateMounts() : m_available(enterNamespace())
{
}

PrivateMounts::~PrivateMounts()
{
    // Newest first, since a later mount may lie on or inside an earlier one. MNT_DETACH detaches
    // even while files are open.
    while (!m_mounted.isEmpty()) {
        ::umount2(QFile::encodeName(m_mounted.takeLast()).constData(), MNT_DETACH);
    }
}

bool PrivateMounts::mount(const char *source, const QString &target, const char *type,
                          unsigned long flags, const QByteArray &options)
{
    if (!m_available) {
        return false;
    }
    if (::mount(source, QFile::encodeName(target).constData(), type, flags,
                options.isEmpty() ? nullptr : options.constData()) != 0) {
        return false;
    }
    // Recorded only on success, so the destructor leaves failed targets alone.
    m_mounted.append(target);
    return true;
}

bool PrivateMounts::tmpfs(const QString &folder, qint64 bytes)
{
    return mount("kelvo-test", folder, "tmpfs", 0, "size=" + QByteArray::number(bytes));
}

bool PrivateMounts::ramfs(const QString &folder)
{
    return mount("kelvo-test", folder, "ramfs", 0, {});
}

bool PrivateMounts::bind(const QString &source, const QString &target)
{
    return mount(QFile::encodeName(source).constData(), target, nullptr, MS_BIND, {});
}

// Needs a file system with a size limit; ramfs has none. Unbuffered writes let a full disk show at
// once in the returned count. The filler file stays behind.
void PrivateMounts::fillUp(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/.filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return;
    }
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    // The last partial page, byte by byte.
    while (filler.write("f", 1) == 1) {
    }
}

void PrivateMounts::unmount(const QString &target)
{
    // A target not mounted through this object is ignored.
    if (m_mounted.removeOne(target)) {
        ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
    }
}

} // namespace kelvo::test
