// The interactive app removal: "uninstall" [--with-data] [--permanent] NAME... without
// "--dry-run". Prints the plan and the prompt, reads one keypress from its terminal, then
// removes the listed files inside the sandbox (Enter) or cancels (Escape).
//
// Scenario keys (inside "uninstall" or global):
//   planChange (bool)     the live block lists one file more than the dry run did
//   secondPrompt (bool)   after the answer, prompt again and wait for another key
//   password (bool)       ask for a password instead of the prompt and wait
//   noPrompt (bool)       print the plan and exit without prompting
//   flood (int)           print this many bytes of progress noise before the plan
//   stall (seconds)       wait this long before the prompt
//   splitPrompt (bool)    print the prompt in two pieces, a moment apart
//   linger (seconds)      after the removal, close the output and stay this long
// Every byte read from the terminal is appended to .mo-sim/terminal-input.

#include "Sim.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Request
{
    bool withData = false;
    bool permanent = false;
    QStringList names;
};

Request parse(const QStringList &args)
{
    Request request;
    for (const QString &arg : args.mid(1)) {
        if (arg == QStringLiteral("--with-data")) {
            request.withData = true;
        } else if (arg == QStringLiteral("--permanent")) {
            request.permanent = true;
        } else {
            request.names.append(arg);
        }
    }
    return request;
}

qint64 sizeOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir()) {
        return info.size();
    }
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

QString sizeToken(qint64 bytes)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1000.0 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    return unit == 0 ? QStringLiteral("%1B").arg(bytes)
                     : QStringLiteral("%1%2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

struct App
{
    QString name;
    QStringList files; // absolute paths, all inside the home folder
};

// What the engine would remove for one app: the bundle, and with "--with-data" the app's
// support, cache, preference and log files, each only when it exists.
App planFor(const mosim::Context &ctx, const QString &name, bool withData)
{
    App app{name, {}};
    const QString bundle =
        ctx.home + QStringLiteral("/Applications/") + name + QStringLiteral(".app");
    if (!QFileInfo::exists(bundle)) {
        return app;
    }
    app.files.append(bundle);
    if (withData) {
        const QStringList data = {
            QStringLiteral("/Library/Application Support/") + name,
            QStringLiteral("/Library/Caches/") + name,
            QStringLiteral("/Library/Preferences/") + name + QStringLiteral(".plist"),
            QStringLiteral("/Library/Logs/") + name,
        };
        for (const QString &relative : data) {
            if (QFileInfo::exists(ctx.home + relative)) {
                app.files.append(ctx.home + relative);
            }
        }
    }
    return app;
}

QString shown(const mosim::Context &ctx, const QString &path)
{
    return path.startsWith(ctx.home + QLatin1Char('/'))
               ? QStringLiteral("~") + path.mid(ctx.home.size())
               : path;
}

// The terminal without line editing or echo, so one keypress arrives as one raw byte.
class RawTerminal
{
public:
    RawTerminal()
    {
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0) {
            return;
        }
        termios raw = m_saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        m_active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal()
    {
        if (m_active) {
            tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
        }
    }
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

int recordFd = -1; // .mo-sim/terminal-input, open while the prompt waits

void record(const QByteArray &bytes)
{
    if (recordFd >= 0 &&
        ::write(recordFd, bytes.constData(), static_cast<size_t>(bytes.size())) < 0) {
        // the record is for tests; a failed write leaves it short
    }
}

volatile sig_atomic_t terminationAsked = 0;

extern "C" void noteTermination(int)
{
    terminationAsked = 1;
}

void startRecording(const mosim::Context &ctx)
{
    const QByteArray path = QFile::encodeName(ctx.simDir() + QStringLiteral("/terminal-input"));
    recordFd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// Kelvo stops the engine right after it answers Escape, and the byte reaches this side of the
// terminal a moment after it was written; keep it before going, so tests see what was sent.
[[noreturn]] void recordLateKeysAndExit()
{
    pollfd waiting{STDIN_FILENO, POLLIN, 0};
    if (::poll(&waiting, 1, 200) > 0) {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            record(QByteArray(buffer, static_cast<qsizetype>(n)));
        }
    }
    _exit(128 + SIGTERM);
}

// One byte from the terminal, or -1 at its end. The termination signal is held while the key
// is read and recorded, then acted on as usual. Without a terminal, the next byte of the
// standard input the stand-in already read.
int readKey(const mosim::Context &ctx)
{
    if (!ctx.stdinIsTerminal) {
        static qsizetype next = 0;
        return next < ctx.stdinData.size() ? static_cast<unsigned char>(ctx.stdinData[next++]) : -1;
    }
    struct sigaction noting = {};
    noting.sa_handler = noteTermination;
    sigemptyset(&noting.sa_mask);
    struct sigaction previousAction = {};
    sigaction(SIGTERM, &noting, &previousAction);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previousMask;
    sigprocmask(SIG_BLOCK, &term, &previousMask);
    sigset_t waitMask = previousMask;
    sigdelset(&waitMask, SIGTERM);

    int key = -1;
    for (;;) {
        pollfd waiting{STDIN_FILENO, POLLIN, 0};
        const int ready = ::ppoll(&waiting, 1, nullptr, &waitMask);
        if (ready < 0) {
            if (errno != EINTR) {
                break;
            }
            if (terminationAsked) {
                recordLateKeysAndExit();
            }
            continue;
        }
        unsigned char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) == 1) {
            record(QByteArray(1, static_cast<char>(byte)));
            key = byte;
        }
        break;
    }
    sigaction(SIGTERM, &previousAction, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr); // a held termination ends the run here
    if (terminationAsked) {
        _exit(128 + SIGTERM);
    }
    return key;
}

// Whatever else is waiting on the terminal, so tests see every byte that was sent.
void recordLeftover(const mosim::Context &ctx)
{
    if (!ctx.stdinIsTerminal) {
        return;
    }
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) != 0) {
        return;
    }
    now.c_cc[VMIN] = 0;
    now.c_cc[VTIME] = 2; // tenths of a second
    tcsetattr(STDIN_FILENO, TCSANOW, &now);
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        record(QByteArray(buffer, static_cast<qsizetype>(n)));
    }
}

bool isEnter(int key)
{
    return key == '\r' || key == '\n';
}

bool removeInside(const mosim::Context &ctx, const QString &path, bool permanent)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString home = QFileInfo(ctx.home).canonicalFilePath();
    if (canonical.isEmpty() || home.isEmpty() || !canonical.startsWith(home + QLatin1Char('/')) ||
        canonical.startsWith(home + QStringLiteral("/.mo-sim"))) {
        ctx.err(QStringLiteral("mo-sim: not removing %1 (outside the sandbox)\n").arg(path));
        return false;
    }
    if (!permanent) {
        const QString trash = ctx.home + QStringLiteral("/.Trash");
        QDir().mkpath(trash);
        QString target = trash + QLatin1Char('/') + QFileInfo(path).fileName();
        for (int i = 2; QFileInfo::exists(target); ++i) {
            target = trash + QLatin1Char('/') + QFileInfo(path).fileName() + QString::number(i);
        }
        return QDir().rename(path, target);
    }
    if (QFileInfo(path).isDir()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}

int uninstallInteractive(mosim::Context &ctx)
{
    const Request request = parse(ctx.args);
    if (request.names.isEmpty()) {
        ctx.err(QStringLiteral("Usage: mo uninstall [--with-data] [--permanent] <app>...\n"));
        return 2;
    }

    const qint64 flood = ctx.option(QStringLiteral("flood")).toInteger();
    if (flood > 0) {
        const QString noise = QStringLiteral("Scanning application bundles and receipts…\n");
        for (qint64 written = 0; written < flood; written += noise.toUtf8().size()) {
            ctx.out(noise);
        }
    }

    QList<App> apps;
    for (const QString &name : request.names) {
        const App app = planFor(ctx, name, request.withData);
        if (!app.files.isEmpty()) {
            apps.append(app);
        }
    }
    if (apps.isEmpty()) {
        ctx.line(QStringLiteral("No matching apps found."));
        return 1;
    }

    qint64 total = 0;
    ctx.line(QStringLiteral("Matched %1 app(s):").arg(apps.size()));
    for (const App &app : apps) {
        ctx.line(QStringLiteral("  ") + app.name);
    }
    ctx.line(QStringLiteral("Files to be removed:"));
    for (const App &app : apps) {
        for (const QString &file : app.files) {
            const qint64 size = sizeOf(file);
            total += size;
            ctx.line(QStringLiteral("  %1  %2").arg(shown(ctx, file), sizeToken(size)));
        }
    }
    if (ctx.option(QStringLiteral("planChange")).toBool()) {
        ctx.line(QStringLiteral("  ~/Library/Caches/%1.updater  4.0KB").arg(apps.first().name));
    }

    if (ctx.option(QStringLiteral("noPrompt")).toBool()) {
        ctx.line(QStringLiteral("Nothing was removed."));
        return 0;
    }
    const double stall = ctx.option(QStringLiteral("stall")).toDouble();
    if (stall > 0) {
        QThread::usleep(static_cast<unsigned long>(stall * 1e6));
    }

    const RawTerminal raw;
    if (ctx.stdinIsTerminal) {
        startRecording(ctx);
    }
    if (ctx.option(QStringLiteral("password")).toBool()) {
        ctx.out(QStringLiteral("Password:"));
        ctx.out(QStringLiteral(" \n"));
        readKey(ctx);
        return 1;
    }

    const QString prompt = QStringLiteral("Remove %1 app%2 (%3)? Enter confirm, ESC cancel: ")
                               .arg(apps.size())
                               .arg(apps.size() == 1 ? QString() : QStringLiteral("s"))
                               .arg(sizeToken(total));
    if (ctx.option(QStringLiteral("splitPrompt")).toBool()) {
        const qsizetype half = prompt.indexOf(QStringLiteral("confirm"));
        ctx.out(prompt.left(half));
        QThread::msleep(300);
        ctx.out(prompt.mid(half));
    } else {
        ctx.out(prompt);
    }
    const int key = readKey(ctx);
    // The line break a terminal program prints after the key, on its own before the rest.
    ctx.line(QString());
    QThread::msleep(50);
    if (!isEnter(key)) {
        ctx.line(QStringLiteral("Uninstall cancelled."));
        return 0;
    }
    if (ctx.option(QStringLiteral("secondPrompt")).toBool()) {
        ctx.out(prompt);
        if (!isEnter(readKey(ctx))) {
            ctx.line(QStringLiteral("Uninstall cancelled."));
            return 0;
        }
    }
    if (!ctx.requireSandbox()) {
        return 1;
    }
    recordLeftover(ctx);

    int failed = 0;
    for (const App &app : apps) {
        ctx.line(QStringLiteral("Removing %1…").arg(app.name));
        for (const QString &file : app.files) {
            if (!removeInside(ctx, file, request.permanent)) {
                ++failed;
            }
        }
    }
    if (failed > 0) {
        ctx.line(QStringLiteral("%1 item(s) could not be removed.").arg(failed));
        return 1;
    }
    ctx.line(QStringLiteral("Removed %1 app(s), %2 freed.").arg(apps.size()).arg(sizeToken(total)));
    const double linger = ctx.option(QStringLiteral("linger")).toDouble();
    if (linger > 0) {
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        QThread::usleep(static_cast<unsigned long>(linger * 1e6));
    }
    return 0;
}

} // namespace

MOSIM_COMMAND("uninstall-interactive", uninstallInteractive);
