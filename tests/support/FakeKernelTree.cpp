/*
 * Builds a temporary folder with proc and sys roots and makes KernelFiles read from it for the
 * object's lifetime. Tests fill it through the small writers, which take paths relative to one of
 * the roots. The roots are one process-wide setting, so two live trees would replace each other.
 */
#include "support/FakeKernelTree.h"

#include "platform/KernelFiles.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvo::test {

FakeKernelTree::FakeKernelTree() : m_root(makeTempDir(QStringLiteral("kernel")))
{
    QDir().mkpath(procRoot());
    QDir().mkpath(sysRoot());
    KernelFiles::setRootsForTesting(procRoot(), sysRoot());
}

FakeKernelTree::~FakeKernelTree()
{
    KernelFiles::setRootsForTesting(QString(), QString());
}

void FakeKernelTree::proc(const QString &relative, const QByteArray &contents) const
{
    writeFile(procRoot() + QLatin1Char('/') + relative, contents);
}

void FakeKernelTree::sys(const QString &relative, const QByteArray &contents) const
{
    writeFile(sysRoot() + QLatin1Char('/') + relative, contents);
}

void FakeKernelTree::sysFolder(const QString &relative) const
{
    QDir().mkpath(sysRoot() + QLatin1Char('/') + relative);
}

void FakeKernelTree::sysLink(const QString &relative, const QString &target) const
{
    const QString path = sysRoot() + QLatin1Char('/') + relative;
    // The link call does not create parent folders. The target is stored as given, so a relative
    // one resolves from the link's own folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile::link(target, path);
}

} // namespace kelvo::test
