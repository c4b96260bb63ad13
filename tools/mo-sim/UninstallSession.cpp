// The interactive app removal, handed over by "uninstall" when neither "--list" nor
// "--dry-run" is given: "uninstall" [--with-data] [--permanent] NAME...
// Prints the same plan as the dry run, then "Remove N app(s)? … Enter confirm, ESC cancel:",
// reads one raw keypress from its terminal, and removes the plan's files inside the sandbox
// (Enter) or cancels (any other key).
//
// The apps and the plan text are the dry run's own (UninstallPlan.h), since Kelvo compares the
// dry run's "Files to be removed:" block with this one line for line.
//
// Scenario keys (inside "uninstall" or global), besides the apps:
//   planChange (bool)     the live block lists one file more than the dry run did
//   secondPrompt (bool)   after the answer, prompt again and wait for another key
//   password (bool)       ask for a password instead of the prompt and wait
//   noPrompt (bool)       print the plan and exit 0 without prompting
//   flood (int)           print this many bytes of progress noise before the plan
//   stall (seconds)       wait this long before the prompt
//   splitPrompt (bool)    print the prompt in two pieces, a moment apart
//   linger (seconds)      after the removal, close the output and stay this long
//   keepApp (bool)        remove everything but the app bundles and still report success
//   listFailsAfterRemoval (bool)  after a removal, "--list" fails until the scenario changes
// Every byte read from the terminal is appended to .mo-sim/terminal-input.
//
// The current dialect lists the matched apps as numbered rows, asks "Proceed with
// uninstallation? [y/N] " and reads a line from its terminal (anything but "y" prints
// "Aborted." and removes nothing), then prints the plan block and "➤ Remove 2 apps, 9.9MB
// Enter confirm, ESC cancel: ", and ends with "Uninstall complete" or "Uninstall incomplete".
// Its own scenario keys:
//   renamedMatch (bool)   the list names another app in the first row's place
//   askTwice (bool)       asks the question a second time before the plan
//   otherQuestion (bool)  after the keypress, asks whether to remove login items too
//   running (bool)        " [Running]" after the size in the prompt line
//   password (bool)       sudo's prompt ("[sudo] password for NAME: ") in place of the plan

#include "UninstallPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

namespace {

using mosim::uninstall::App;
using mosim::uninstall::bytesUnder;
using mosim::uninstall::matchApps;
using mosim::uninstall::planText;
using mosim::uninstall::removedFiles;
using mosim::uninstall::sizeText;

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

// --- the terminal ---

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

// One line from the terminal (or the standard input), without its line feed.
QString readLine(const mosim::Context &ctx)
{
    QByteArray line;
    for (int key = readKey(ctx); key >= 0 && key != '\n' && key != '\r'; key = readKey(ctx)) {
        line.append(static_cast<char>(key));
    }
    return QString::fromUtf8(line);
}

bool agreed(const QString &answer)
{
    const QString trimmed = answer.trimmed();
    return trimmed == QStringLiteral("y") || trimmed == QStringLiteral("Y");
}

// The question of the current dialect; false when it was not answered "y".
bool ask(const mosim::Context &ctx, const QString &question)
{
    ctx.out(question);
    const bool yes = agreed(readLine(ctx));
    ctx.line(QString());
    if (!yes) {
        ctx.line(QStringLiteral("Aborted."));
    }
    return yes;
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
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        return true; // nothing there to remove
    }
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
        ctx.err(QStringLiteral("usage: mo uninstall [--with-data] [--permanent] app...\n"));
        return 2;
    }
    const std::optional<QList<App>> matched = matchApps(ctx, request.names);
    if (!matched) {
        return 1;
    }
    const QList<App> &apps = *matched;

    const qint64 flood = ctx.option(QStringLiteral("flood")).toInteger();
    if (flood > 0) {
        const QString noise = QStringLiteral("Scanning application bundles and receipts…\n");
        const qint64 step = noise.toUtf8().size();
        for (qint64 written = 0; written < flood; written += step) {
            ctx.out(noise);
        }
    }

    if (ctx.stdinIsTerminal) {
        startRecording(ctx);
    }
    const bool planChange = ctx.option(QStringLiteral("planChange")).toBool();
    if (ctx.current) {
        using namespace mosim::uninstall;
        ctx.out(numberedList(apps, ctx.option(QStringLiteral("renamedMatch")).toBool()));
        ctx.line(QString());
        const QString question = QString::fromUtf8(kQuestion);
        if (!ask(ctx, question) ||
            (ctx.option(QStringLiteral("askTwice")).toBool() && !ask(ctx, question))) {
            return 0;
        }
        if (ctx.option(QStringLiteral("password")).toBool()) {
            const QString user = qEnvironmentVariable("USER", QStringLiteral("user"));
            ctx.out(QStringLiteral("[sudo] password for %1: ").arg(user));
            readLine(ctx);
            return 1;
        }
        ctx.out(filesBlock(apps, request.withData, planChange));
    } else {
        ctx.out(planText(apps, request.withData, planChange));
    }
    if (ctx.option(QStringLiteral("noPrompt")).toBool()) {
        ctx.line(QStringLiteral("Nothing was removed."));
        return 0;
    }
    const double stall = ctx.option(QStringLiteral("stall")).toDouble();
    if (stall > 0) {
        QThread::usleep(static_cast<unsigned long>(stall * 1e6));
    }

    const QStringList files = removedFiles(apps, request.withData);
    qint64 total = 0;
    for (const QString &file : files) {
        total += bytesUnder(file);
    }

    const RawTerminal raw;
    if (ctx.option(QStringLiteral("password")).toBool()) {
        ctx.out(QStringLiteral("Password:"));
        ctx.out(QStringLiteral(" \n"));
        readKey(ctx);
        return 1;
    }

    const QString prompt =
        ctx.current ? mosim::uninstall::currentPrompt(
                          apps, request.withData, ctx.option(QStringLiteral("running")).toBool())
                    : QStringLiteral("Remove %1 app(s), %2 %3? Enter confirm, ESC cancel: ")
                          .arg(apps.size())
                          .arg(sizeText(total))
                          .arg(request.permanent ? QStringLiteral("for good")
                                                 : QStringLiteral("to the Trash"));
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
        ctx.line(QStringLiteral("Uninstall cancelled. Nothing was removed."));
        return 0;
    }
    if (ctx.option(QStringLiteral("secondPrompt")).toBool()) {
        ctx.out(prompt);
        if (!isEnter(readKey(ctx))) {
            ctx.line(QStringLiteral("Uninstall cancelled. Nothing was removed."));
            return 0;
        }
    }
    if (ctx.current && ctx.option(QStringLiteral("otherQuestion")).toBool() &&
        !ask(ctx, QStringLiteral("Also remove its login items? [y/N] "))) {
        return 0;
    }
    if (!ctx.requireSandbox()) {
        return 1;
    }
    recordLeftover(ctx);

    int failed = 0;
    for (const App &app : apps) {
        ctx.line(QStringLiteral("Removing %1…").arg(app.name()));
        QStringList own = app.files;
        if (request.withData) {
            own += app.data;
        }
        if (ctx.option(QStringLiteral("keepApp")).toBool()) {
            own.removeAll(app.path()); // a bundle the system would not let go
        }
        for (const QString &file : own) {
            if (!removeInside(ctx, file, request.permanent)) {
                ++failed;
            }
        }
    }
    if (failed > 0) {
        ctx.line(QStringLiteral("%1 item(s) could not be removed.").arg(failed));
        if (ctx.current) {
            ctx.line(QStringLiteral("Uninstall incomplete"));
        }
        return 1;
    }
    if (ctx.option(QStringLiteral("listFailsAfterRemoval")).toBool()) {
        QFile marker(ctx.simDir() + QStringLiteral("/list-fails"));
        marker.open(QIODevice::WriteOnly);
    }
    ctx.line(
        ctx.current
            ? QStringLiteral("Uninstall complete")
            : QStringLiteral("Removed %1 app(s), %2 freed.").arg(apps.size()).arg(sizeText(total)));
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
