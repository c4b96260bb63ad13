/*
 * Gives the test process a temporary home and offers file, script and process helpers for the
 * tests. prepareTestProcess() stores the folder's path in one static slot, from which testHome()
 * and makeTempDir() read, so it has to run before them. An exit handler deletes the folder from
 * that same slot.
 */
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::test {
namespace {

// The string is first built inside prepareTestProcess(), before removeHome() is registered with
// atexit. Exit work runs in reverse order, so the string still exists when the handler reads it.
QString &homeSlot()
{
    static QString home;
    return home;
}

void removeHome()
{
    if (qEnvironmentVariableIsSet("KELVO_KEEP_TEST_HOME")) {
        return;
    }
    const QString home = homeSlot();
    // The recursive delete goes ahead only for a non-empty path that starts with the temp folder's
    // path.
    if (!home.isEmpty() && home.startsWith(QDir::tempPath())) {
        QDir(home).removeRecursively();
    }
}

} // namespace

void prepareTestProcess()
{
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/kelvo-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so afterwards the pattern holds the real
    // path that the variables below are built from.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    const QString home = QString::fromLocal8Bit(pattern);
    homeSlot() = home;
    setenv("HOME", pattern.constData(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (pattern + "/.cache").constData(), 1);
    // Qt wants the runtime folder private to the user; without one all tests would share a
    // default folder in /tmp.
    const QByteArray runtime = pattern + "/.runtime";
    if (mkdir(runtime.constData(), 0700) == 0) {
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    }
    // No test talks to the developer's desktop session.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // A platform chosen by the caller wins; otherwise the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::atexit(removeHome);
}

QString testHome()
{
    return homeSlot();
}

QString makeTempDir(const QString &prefix)
{
    QByteArray pattern =
        (testHome() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX")).toLocal8Bit();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    return QString::fromLocal8Bit(pattern);
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(contents);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Callers cannot tell an unreadable file from an empty one; processGone() relies on
        // getting no exception here.
        return {};
    }
    return file.readAll();
}

QString writeScript(const QString &path, const QString &body)
{
    QString text = body;
    if (!text.startsWith(QStringLiteral("#!"))) {
        text.prepend(QStringLiteral("#!/bin/sh\n"));
    }
    writeFile(path, text.toUtf8());
    // Sets mode 0750 after writing, since a newly written file is not executable.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    return path;
}

bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing and only checks that the pid exists. A failure other than ESRCH,
    // such as EPERM, means there is a process.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return true;
    }
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The state letter follows the command name in parentheses, which may itself contain ")". In
    // "42 (a) b) Z 1" the last ")" is at index 8, so index 10 gives "Z". An unreadable file gives
    // -1 and the answer false.
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

QStringList fileTree(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        paths << QDir(root).relativeFilePath(it.next());
    }
    // The iterator promises no order; sorting lets two trees be compared directly.
    paths.sort();
    return paths;
}

QString fixturePath(const QString &relative)
{
    return QStringLiteral(KELVO_TEST_SOURCE_DIR) + QLatin1Char('/') + relative;
}

} // namespace kelvo::test
