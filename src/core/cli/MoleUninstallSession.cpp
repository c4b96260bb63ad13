#include "core/cli/MoleUninstallSession.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/EngineSessionError.h"
#include "core/cli/LaunchError.h"
#include "core/cli/MoleCLI.h"
#include "core/cli/MolePathResolver.h"
#include "core/cli/UniqueFd.h"
#include "core/models/TextLines.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <QtConcurrent>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace kelvo::MoleCLI {
namespace {

using Clock = std::chrono::steady_clock;

const QString kPrompt = QStringLiteral("Enter confirm, ESC cancel:");
// Current releases ask this before they list the plan: "Proceed with uninstallation? [y/N] ".
const QString kQuestion = QStringLiteral("[y/N]");
const QString kFilesHeader = QStringLiteral("Files to be removed:");
const QString kPlanChanged =
    QStringLiteral("Removal plan changed. Refresh the preview and review it again.");
const QString kPasswordAsked = QStringLiteral("Administrator access is required. No password was "
                                              "sent. Check the refreshed list for remaining apps.");
const QString kTooMuchOutput =
    QStringLiteral("Kelvo engine printed more output than expected and was stopped.");

constexpr char kConfirmByte = 0x0D;
constexpr char kDeclineByte = 0x1B;
constexpr QByteArrayView kYesLine = "y\n";
constexpr QByteArrayView kNoLine = "n\n";
constexpr std::chrono::seconds kKillGrace{2};

// Variables that would turn the real removal into something else, or let it ask for a password
// through a helper program behind the user's back.
const char *const kDroppedVariables[] = {"MOLE_TEST_MODE", "MOLE_DELETE_MODE", "MOLE_DRY_RUN",
                                         "SUDO_ASKPASS", "SUDO_ASKPASS_REQUIRE"};

QString cleaned(QByteArrayView bytes)
{
    return EngineDisplay::stripEscapeCodes(QString::fromUtf8(bytes));
}

// A password prompt at the end of the output: the engine's own ("Password:") or sudo's
// ("[sudo] password for NAME: "). The tail comes trimmed.
bool asksForPassword(const QString &tail)
{
    const QString lower = tail.toLower();
    if (lower.endsWith(QStringLiteral("password:"))) {
        return true;
    }
    qsizetype lineStart = lower.size();
    while (lineStart > 0 && !TextLines::isLineBreak(lower.at(lineStart - 1).unicode())) {
        --lineStart;
    }
    const QStringView last = QStringView(lower).mid(lineStart);
    return last.startsWith(u"[sudo] password for ") && last.endsWith(u':');
}

bool showsPlan(const QString &live)
{
    const QStringList pieces = TextLines::split(live);
    return std::any_of(pieces.begin(), pieces.end(), [](const QString &piece) {
        return TextLines::trimmed(piece) == kFilesHeader;
    });
}

// Ends a child that was sent the termination signal. After the grace period, or as soon as the
// child is gone, its whole group is killed: helpers it started would otherwise go on removing
// after the session was reported stopped. The child is only reaped afterwards, so its id (the
// group's id) cannot pass to another process meanwhile.
void reapLater(pid_t pid)
{
    QThreadPool *pool = pools::utility();
    pool->start([pid] {
        const auto until = Clock::now() + kKillGrace;
        while (Clock::now() < until) {
            siginfo_t info{};
            const int result =
                ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (result == 0 && info.si_pid == pid) {
                break; // exited, not yet reaped
            }
            if (result < 0 && errno != EINTR) {
                return; // not ours to reap any more
            }
            QThread::msleep(20);
        }
        ::killpg(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
}

// The engine process: started in a session of its own (so it has no controlling terminal
// and a process group to signal), waited for without blocking.
class Child
{
public:
    Child() = default;
    ~Child() { terminate(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void spawn(const QString &executable, const QStringList &arguments, int input, int output)
    {
        const QByteArray path = QFile::encodeName(executable);
        std::vector<QByteArray> argStore{path};
        for (const QString &argument : arguments) {
            argStore.push_back(argument.toLocal8Bit());
        }
        std::vector<char *> argv;
        for (QByteArray &a : argStore) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : kDroppedVariables) {
            environment.remove(QString::fromLatin1(name));
        }
        std::vector<QByteArray> envStore;
        for (const QString &entry : environment.toStringList()) {
            envStore.push_back(entry.toLocal8Bit());
        }
        std::vector<char *> envp;
        for (QByteArray &e : envStore) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
        // Descriptors of other runs in this process must not leak into the engine.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTTIN, SIGTTOU}) {
            sigaddset(&defaults, signal);
        }
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);

        pid_t pid = -1;
        const int error =
            ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            throw LaunchError(error, executable);
        }
        m_pid = pid;
    }

    bool running()
    {
        if (m_pid < 0 || m_exited) {
            return false;
        }
        int status = 0;
        pid_t done = -1;
        do {
            done = ::waitpid(m_pid, &status, WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0) {
            return true;
        }
        m_exited = true;
        if (done < 0) {
            m_status = -1; // reaped elsewhere; the status is unknown
        } else if (WIFEXITED(status)) {
            m_status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            m_status = WTERMSIG(status);
        }
        return false;
    }

    int exitStatus() const { return m_status; }

    // The polite termination signal; the session does not wait for the engine to go.
    void terminate()
    {
        if (running()) {
            ::kill(m_pid, SIGTERM);
            reapLater(m_pid);
            m_exited = true;
            m_status = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = -1;
};

// Runs `confirm` on the GUI thread and waits for its answer. The blocking hop needs the
// GUI thread's event loop to run (a modal dialog's own loop counts).
bool askOnGuiThread(const ConfirmRemoval &confirm)
{
    if (!confirm) {
        return false;
    }
    auto guarded = [&confirm] {
        try {
            return confirm();
        } catch (...) {
            return false;
        }
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        return guarded();
    }
    bool answer = false;
    QMetaObject::invokeMethod(
        app, [&] { answer = guarded(); }, Qt::BlockingQueuedConnection);
    return answer;
}

// The callback may hold the screen's view model, a GUI-thread object that must not end on a
// worker thread when the session outlives the screen: it is let go on the GUI thread.
class ReleaseOnGuiThread
{
public:
    explicit ReleaseOnGuiThread(ConfirmRemoval &confirm) : m_confirm(confirm) {}
    ~ReleaseOnGuiThread()
    {
        ConfirmRemoval taken;
        taken.swap(m_confirm);
        QCoreApplication *app = QCoreApplication::instance();
        if (taken && app && QThread::currentThread() != app->thread()) {
            QMetaObject::invokeMethod(
                app, [last = std::move(taken)]() mutable { last = nullptr; }, Qt::QueuedConnection);
        }
    }
    ReleaseOnGuiThread(const ReleaseOnGuiThread &) = delete;
    ReleaseOnGuiThread &operator=(const ReleaseOnGuiThread &) = delete;

private:
    ConfirmRemoval &m_confirm;
};

class Session
{
public:
    Session(const QString &engine, const QStringList &arguments, const QString &preview,
            const QStringList &names, const ConfirmRemoval &confirm, const UninstallLimits &limits)
        : m_engine(engine), m_arguments(arguments), m_preview(preview), m_names(names),
          m_count(static_cast<int>(names.size())), m_confirm(confirm), m_limits(limits)
    {
    }

    bool run()
    {
        int controller = -1;
        int terminal = -1;
        if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) {
            throw EngineSessionError(EngineSessionError::Kind::FileReadUnknown, errno);
        }
        m_controller = UniqueFd(controller);
        ::fcntl(controller, F_SETFD, FD_CLOEXEC);
        ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
        m_terminal = UniqueFd(liftAboveStandardStreams(terminal));
        if (m_terminal.get() < 0) {
            throw EngineSessionError(EngineSessionError::Kind::FileReadUnknown, errno);
        }

        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            throw LaunchError(errno, m_engine);
        }
        m_output = UniqueFd(pipeEnds[0]);
        UniqueFd writeEnd(liftAboveStandardStreams(pipeEnds[1]));
        if (writeEnd.get() < 0) {
            throw LaunchError(errno, m_engine);
        }
        ::fcntl(m_output.get(), F_SETFL, ::fcntl(m_output.get(), F_GETFL) | O_NONBLOCK);

        m_child.spawn(m_engine, m_arguments, m_terminal.get(), writeEnd.get());
        writeEnd.reset(); // the engine holds the only writer now, so its exit ends the output
        m_deadline = Clock::now() + m_limits.session;

        if (readUntilExit()) {
            return false; // declined at the prompt
        }
        return exitResult();
    }

private:
    bool expired() const { return Clock::now() >= m_deadline; }

    // True when the user declined; false when the output ended or the engine exited.
    bool readUntilExit()
    {
        for (;;) {
            if (expired()) {
                throw CLIError::timedOut();
            }
            pollfd watched{m_output.get(), POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(m_limits.poll.count()));
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw EngineSessionError(EngineSessionError::Kind::FileReadUnknown, errno);
            }
            if (ready == 0) {
                if (!m_child.running()) {
                    return false;
                }
                continue;
            }
            if (readAvailable() == 0) {
                return false; // end of output
            }
            if (m_buffer.size() > m_limits.outputCap) {
                throw CLIError::adminRequired(kTooMuchOutput);
            }
            if (const auto declined = answerPrompt()) {
                if (*declined) {
                    return true;
                }
            }
        }
    }

    // Everything the pipe holds now; stops early once the buffer is over the cap.
    qsizetype readAvailable()
    {
        qsizetype total = 0;
        char chunk[65536];
        while (m_buffer.size() <= m_limits.outputCap) {
            const ssize_t n = ::read(m_output.get(), chunk, sizeof chunk);
            if (n > 0) {
                m_buffer.append(chunk, static_cast<qsizetype>(n));
                total += n;
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                throw EngineSessionError(EngineSessionError::Kind::FileReadUnknown, errno);
            }
            break; // drained for now, or end of output
        }
        return total;
    }

    // Looks at the output's tail. Empty: no prompt yet. True: the user declined.
    std::optional<bool> answerPrompt()
    {
        const qsizetype tailStart = std::max<qsizetype>(0, m_buffer.size() - m_limits.promptTail);
        const QString tail = cleaned(QByteArrayView(m_buffer).sliced(tailStart)).trimmed();
        if (asksForPassword(tail)) {
            throw CLIError::adminRequired(kPasswordAsked);
        }
        // As with the prompt, only a question printed after the last answer is a new one.
        const qsizetype questionFrom = std::max(tailStart, m_questionAnsweredAt);
        if (cleaned(QByteArrayView(m_buffer).sliced(questionFrom)).trimmed().endsWith(kQuestion)) {
            answerQuestion();
            return std::nullopt;
        }
        if (m_confirmed) {
            // Only a prompt printed after the answer is a second one: the answered prompt stays
            // at the end of the trimmed tail until the engine prints more than blanks.
            const qsizetype from = std::max(tailStart, m_answeredAt);
            if (cleaned(QByteArrayView(m_buffer).sliced(from)).trimmed().endsWith(kPrompt)) {
                throw CLIError::adminRequired(kPlanChanged);
            }
            return std::nullopt;
        }
        if (!tail.endsWith(kPrompt)) {
            return std::nullopt;
        }
        if (!matchesPlan(m_preview, cleaned(m_buffer), m_count)) {
            throw CLIError::adminRequired(kPlanChanged);
        }
        // The engine found now must still be the approved one. Its lookup may search for
        // minutes, so it is made here on the session's worker, never in the confirmation the
        // GUI thread answers; another engine, or none, is a refusal like the user's own.
        const std::optional<QString> found = MolePathResolver::resolve();
        if (!found || *found != m_engine || !askOnGuiThread(m_confirm)) {
            writeByte(kDeclineByte);
            return true;
        }
        if (!m_child.running()) {
            throw CLIError::cancelled();
        }
        // An answer that comes back after the limit is not sent: the session is about to be
        // reported as timed out, and the engine must not start removing meanwhile.
        if (expired()) {
            throw CLIError::timedOut();
        }
        if (!writeByte(kConfirmByte)) {
            throw EngineSessionError(EngineSessionError::Kind::WriteFailed, errno);
        }
        m_confirmed = true;
        m_answeredAt = m_buffer.size();
        return false;
    }

    // The one question current releases ask before their plan is answered "y" when it stands
    // for exactly the reviewed apps. Any other question, a second one, one after the plan or a
    // list of other apps is refused, and the session stops: nothing is removed.
    void answerQuestion()
    {
        const QString live = cleaned(m_buffer);
        if (m_questionAnswered || m_confirmed || showsPlan(live) ||
            !matchesAppList(live, m_names)) {
            writeBytes(kNoLine);
            throw CLIError::adminRequired(kPlanChanged);
        }
        if (!writeBytes(kYesLine)) {
            throw EngineSessionError(EngineSessionError::Kind::WriteFailed, errno);
        }
        m_questionAnswered = true;
        m_questionAnsweredAt = m_buffer.size();
    }

    bool writeByte(char byte) { return writeBytes(QByteArrayView(&byte, 1)); }

    bool writeBytes(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const ssize_t n =
                ::write(m_controller.get(), bytes.data(), static_cast<size_t>(bytes.size()));
            if (n > 0) {
                bytes = bytes.sliced(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        return true;
    }

    bool exitResult()
    {
        for (int pass = 0; pass < m_limits.exitWaitPasses; ++pass) {
            if (!m_child.running()) {
                break;
            }
            std::this_thread::sleep_for(m_limits.exitWaitStep);
        }
        const bool running = m_child.running();
        if (m_confirmed && !running && m_child.exitStatus() == 0) {
            return true;
        }
        const qsizetype tail = std::min(m_buffer.size(), m_limits.failureTail);
        throw CLIError::nonZeroExit(running ? -1 : m_child.exitStatus(),
                                    cleaned(QByteArrayView(m_buffer).last(tail)));
    }

    QString m_engine;
    QStringList m_arguments;
    QString m_preview;
    QStringList m_names;
    int m_count;
    const ConfirmRemoval &m_confirm;
    UninstallLimits m_limits;

    // Declared before the child so the engine is signalled before its terminal is closed.
    UniqueFd m_controller;
    UniqueFd m_terminal;
    UniqueFd m_output;
    Child m_child;
    Clock::time_point m_deadline;
    QByteArray m_buffer;
    bool m_confirmed = false;
    qsizetype m_answeredAt = 0; // output length when the answer was written
    bool m_questionAnswered = false;
    qsizetype m_questionAnsweredAt = 0; // output length when "y" was written
};

} // namespace

QFuture<bool> uninstall(const QString &engine, const QStringList &names, bool withData,
                        bool permanent, const QString &preview, ConfirmRemoval confirm,
                        const UninstallLimits &limits)
{
    // The dry run's own rule: besides line breaks, a NUL would cut the argument short and
    // hand the engine another name than the one reviewed.
    if (!acceptsAppNames(names)) {
        return QtFuture::makeExceptionalFuture<bool>(CLIError::cancelled());
    }
    QStringList arguments{QStringLiteral("uninstall")};
    if (withData) {
        arguments.append(QStringLiteral("--with-data"));
    }
    if (permanent) {
        arguments.append(QStringLiteral("--permanent"));
    }
    arguments.append(names);

    // The lookup may fall back to a slow search, so it runs off the caller's thread too.
    return QtConcurrent::run(pools::userInitiated(), [=, confirm = std::move(confirm)]() mutable {
        const ReleaseOnGuiThread release(confirm);
        const std::optional<QString> found = MolePathResolver::resolve();
        if (!found) {
            throw CLIError::moleNotFound();
        }
        if (*found != engine) {
            throw CLIError::cancelled();
        }
        Session session(engine, arguments, preview, names, confirm, limits);
        return session.run();
    });
}

} // namespace kelvo::MoleCLI
