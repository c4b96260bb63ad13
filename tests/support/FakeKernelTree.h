#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::test {

// A small fake /proc and /sys in a fresh temporary folder. The kernel readers use it while the
// object lives; the real roots come back when it goes.
class FakeKernelTree
{
public:
    FakeKernelTree();
    ~FakeKernelTree();
    FakeKernelTree(const FakeKernelTree &) = delete;
    FakeKernelTree &operator=(const FakeKernelTree &) = delete;

    QString procRoot() const { return m_root + QStringLiteral("/proc"); }
    QString sysRoot() const { return m_root + QStringLiteral("/sys"); }

    // Writes a file below the fake root, creating its folders.
    void proc(const QString &relative, const QByteArray &contents) const;
    void sys(const QString &relative, const QByteArray &contents) const;
    // An empty folder, or a symbolic link pointing at `target`, below the fake /sys.
    void sysFolder(const QString &relative) const;
    void sysLink(const QString &relative, const QString &target) const;

private:
    QString m_root;
};

} // namespace kelvo::test
