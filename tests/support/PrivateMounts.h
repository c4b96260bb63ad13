#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::test {

// Mounts for one test, made in a mount namespace of this process's own (entered on first use,
// on the calling thread), so none of them ever reaches the machine. Mounting needs the right
// to (tests run as root in CI); where it is missing, available() is false and the test skips.
// Everything mounted is unmounted again, newest first, when the object goes.
class PrivateMounts
{
public:
    PrivateMounts();
    ~PrivateMounts();
    PrivateMounts(const PrivateMounts &) = delete;
    PrivateMounts &operator=(const PrivateMounts &) = delete;

    bool available() const { return m_available; }

    // A small file system of its own on the folder, of the given size in bytes.
    bool tmpfs(const QString &folder, qint64 bytes);
    // A file system that records no birth times.
    bool ramfs(const QString &folder);
    // The source folder (or file) shown again at the target.
    bool bind(const QString &source, const QString &target);
    // Fills the file system that holds the folder until it takes no more bytes.
    static void fillUp(const QString &folder);
    // Takes a mount away before the object goes.
    void unmount(const QString &target);

private:
    bool mount(const char *source, const QString &target, const char *type, unsigned long flags,
               const QByteArray &options);

    bool m_available = false;
    QStringList m_mounted;
};

} // namespace kelvo::test
