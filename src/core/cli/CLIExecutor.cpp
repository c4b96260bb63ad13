#include "core/cli/CLIExecutor.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/LaunchError.h"
#include "core/cli/UniqueFd.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kelvo::CLIExecutor {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTerminateGrace = std::chrono::seconds(2);
constexpr auto kStreamWait = std::chrono::seconds(5);
// A killed child is gone at once; this only bounds one stuck in the kernel.
constexpr auto kReapWait = std::chrono::milliseconds(500);

Clock::time_point deadlineAfter(double seconds)
{
    if (!(seconds > 0)) {
        return Clock::now();
    }
    const std::chrono::duration<double> limit(std::min(seconds, 1e9));
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
}

using Fd = UniqueFd;

struct Pipe
{
    Fd read;
    Fd write;
};

// Close-on-exec from the start, so a child started by a concurrent run never inherits
// another run's pipe (which would keep that run's stream open).
Pipe makePipe(const QString &executable)
{
    int fds[2];
#if defined(__APPLE__)
    if (::pipe(fds) != 0) {
        throw LaunchError(errno, executable);
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#else
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw LaunchError(errno, executable);
    }
#endif
    Pipe pipe;
    pipe.read = Fd(liftAboveStandardStreams(fds[0]));
    if (pipe.read.get() < 0) {
        const int error = errno;
        ::close(fds[1]);
        throw LaunchError(error, executable);
    }
    pipe.write = Fd(liftAboveStandardStreams(fds[1]));
    if (pipe.write.get() < 0) {
        throw LaunchError(errno, executable);
    }
    return pipe;
}

// The app's environment with the caller's entries on top; the sudo password helper only
// reaches the child when the caller hands one over itself.
std::vector<QByteArray> buildEnvironment(const std::optional<Environment> &extra)
{
    std::map<QByteArray, QByteArray> merged;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const QByteArray text(*entry);
        const qsizetype equals = text.indexOf('=');
        if (equals > 0) {
            merged.try_emplace(text.left(equals), text.mid(equals + 1));
        }
    }
    if (extra) {
        for (auto it = extra->cbegin(); it != extra->cend(); ++it) {
            merged.insert_or_assign(it.key().toUtf8(), it.value().toUtf8());
        }
    }
    const bool keepAskpass =
        extra && !extra->isEmpty() && extra->contains(QStringLiteral("SUDO_ASKPASS"));
    if (!keepAskpass) {
        merged.erase(QByteArrayLiteral("SUDO_ASKPASS"));
        merged.erase(QByteArrayLiteral("SUDO_ASKPASS_REQUIRE"));
    }
    std::vector<QByteArray> entries;
    entries.reserve(merged.size());
    for (const auto &[name, value] : merged) {
        entries.push_back(name + '=' + value);
    }
    return entries;
}

std::vector<char *> pointersTo(std::vector<QByteArray> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (QByteArray &s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The whole text goes in before the child starts, followed by end-of-file. Only a short
// answer is ever sent; a text larger than the pipe fails instead of blocking for ever.
void writeStandardInput(Pipe &input, const QByteArray &bytes, const QString &executable)
{
    ::fcntl(input.write.get(), F_SETFL, ::fcntl(input.write.get(), F_GETFL) | O_NONBLOCK);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(input.write.get(), bytes.constData() + written,
                                  static_cast<size_t>(bytes.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            throw LaunchError(n < 0 && errno != EAGAIN ? errno : E2BIG, executable);
        }
    }
    input.write.reset();
}

pid_t spawnChild(const QString &executable, const QStringList &arguments,
                 std::vector<QByteArray> environment, const Pipe *input, const Pipe &output,
                 const Pipe &errors)
{
    const QByteArray path = QFile::encodeName(executable);
    std::vector<QByteArray> argv{path};
    for (const QString &argument : arguments) {
        argv.push_back(argument.toUtf8());
    }
    std::vector<char *> argvPointers = pointersTo(argv);
    std::vector<char *> envPointers = pointersTo(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    struct Cleanup
    {
        posix_spawn_file_actions_t *actions;
        posix_spawnattr_t *attributes;
        ~Cleanup()
        {
            posix_spawn_file_actions_destroy(actions);
            posix_spawnattr_destroy(attributes);
        }
    } cleanup{&actions, &attributes};

    if (input != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, input->read.get(), STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.write.get(), STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Also shut descriptors that other code in the app opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

    // A process group of its own, so a run that is stopped takes its descendants with it;
    // no blocked or ignored signals carried over from the app's threads.
    short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#if defined(POSIX_SPAWN_CLOEXEC_DEFAULT)
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, path.constData(), &actions, &attributes,
                                     argvPointers.data(), envPointers.data());
    if (result != 0) {
        throw LaunchError(result, executable);
    }
    return pid;
}

// Reads both output streams of one run to their ends on a thread of its own, so no number of
// runs can starve them; one thread for the pair keeps the cost of a run low. Each stream is
// complete as soon as it reaches its end, whatever the other does. Leaving the scope cancels
// whatever is still reading through the cancel descriptor: the thread then closes the read
// ends and ends, even while an escaped descendant still holds a write end.
class Streams
{
public:
    enum Stream { Out = 0, Err = 1 };

    Streams(Fd output, Fd errors, const QString &executable)
    {
        Pipe cancel = makePipe(executable);
        m_cancelRead = std::move(cancel.read);
        m_cancelWrite = std::move(cancel.write);
        m_sources[Out] = std::move(output);
        m_sources[Err] = std::move(errors);
        try {
            m_thread = std::thread([this] { readToEnd(); });
        } catch (const std::system_error &e) {
            throw LaunchError(e.code().value(), executable);
        }
    }
    ~Streams()
    {
        m_cancelWrite.reset(); // hang-up wakes the reader
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    bool waitUntil(Stream stream, Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_until(lock, deadline, [&] { return m_finished[stream]; });
    }
    // Only after a successful wait.
    QByteArray take(Stream stream)
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_data[stream]);
    }

private:
    void finish(int stream, QByteArray &data)
    {
        m_sources[stream].reset();
        std::lock_guard lock(m_mutex);
        m_data[stream] = std::move(data);
        m_finished[stream] = true;
        m_cv.notify_all();
    }

    void readToEnd()
    {
        QByteArray data[2];
        char buffer[64 * 1024];
        // A negative descriptor is left out by poll: an ended stream is set to -1.
        pollfd fds[3] = {{m_sources[Out].get(), POLLIN, 0},
                         {m_sources[Err].get(), POLLIN, 0},
                         {m_cancelRead.get(), POLLIN, 0}};
        int open = 2;
        while (open > 0) {
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (fds[2].revents != 0) {
                break;
            }
            for (int stream = Out; stream <= Err; ++stream) {
                if (fds[stream].fd < 0 || fds[stream].revents == 0) {
                    continue;
                }
                const ssize_t n = ::read(fds[stream].fd, buffer, sizeof buffer);
                if (n > 0) {
                    data[stream].append(buffer, static_cast<qsizetype>(n));
                } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                    continue;
                } else {
                    fds[stream].fd = -1;
                    --open;
                    finish(stream, data[stream]);
                }
            }
        }
        for (int stream = Out; stream <= Err; ++stream) {
            if (fds[stream].fd >= 0) {
                finish(stream, data[stream]);
            }
        }
    }

    Fd m_cancelRead;
    Fd m_cancelWrite;
    Fd m_sources[2];
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_finished[2] = {false, false};
    QByteArray m_data[2];
    std::thread m_thread;
};

struct ExitWatch
{
    std::mutex mutex;
    std::condition_variable cv;
    bool exited = false;
    bool abandoned = false;
};

int statusFrom(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return WTERMSIG(waitStatus);
    }
    return -1;
}

// The started child. A waiter thread notices its exit without reaping it, so the child's id,
// and with it its process group's id, stays reserved while the run may still signal the group.
// Whatever way the run ends, the child is reaped: by the run, or by the waiter when the run
// could not wait any longer.
class Child
{
public:
    explicit Child(pid_t pid) : m_pid(pid), m_watch(std::make_shared<ExitWatch>())
    {
        m_waiter = std::thread([pid, watch = m_watch] {
            siginfo_t info{};
            while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
                   errno == EINTR) {
            }
            std::unique_lock lock(watch->mutex);
            watch->exited = true;
            if (watch->abandoned) {
                lock.unlock();
                int ignored = 0;
                ::waitpid(pid, &ignored, 0);
                return;
            }
            watch->cv.notify_all();
        });
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child()
    {
        if (!m_done) {
            stop();
        }
    }

    bool waitExit(Clock::time_point deadline)
    {
        std::unique_lock lock(m_watch->mutex);
        return m_watch->cv.wait_until(lock, deadline, [this] { return m_watch->exited; });
    }

    void terminate() { ::kill(m_pid, SIGTERM); }

    // Kills the whole group and reaps the child.
    void stop()
    {
        ::killpg(m_pid, SIGKILL);
        waitExit(Clock::now() + kReapWait);
        finish();
    }

    // After the child has exited: its status, as the exit code or the number of the signal
    // that ended it.
    int reap()
    {
        finish();
        return m_status;
    }

private:
    void finish()
    {
        if (m_done) {
            return;
        }
        m_done = true;
        std::unique_lock lock(m_watch->mutex);
        if (!m_watch->exited) {
            m_watch->abandoned = true;
            lock.unlock();
            m_waiter.detach();
            return;
        }
        lock.unlock();
        int waitStatus = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(m_pid, &waitStatus, 0);
        } while (reaped < 0 && errno == EINTR);
        m_status = reaped == m_pid ? statusFrom(waitStatus) : -1;
        m_waiter.join();
    }

    const pid_t m_pid;
    std::shared_ptr<ExitWatch> m_watch;
    std::thread m_waiter;
    bool m_done = false;
    int m_status = -1;
};

} // namespace

QString runSync(const QString &executable, const QStringList &arguments,
                const std::optional<Environment> &environment, double timeoutSeconds,
                const std::optional<QString> &stdinText, bool stdoutOnly)
{
    Pipe output = makePipe(executable);
    Pipe errors = makePipe(executable);
    std::optional<Pipe> input;
    if (stdinText) {
        input = makePipe(executable);
        writeStandardInput(*input, stdinText->toUtf8(), executable);
    }

    const pid_t pid = spawnChild(executable, arguments, buildEnvironment(environment),
                                 input ? &*input : nullptr, output, errors);
    output.write.reset();
    errors.write.reset();
    input.reset();

    std::optional<Child> child;
    try {
        child.emplace(pid);
    } catch (const std::system_error &e) {
        ::killpg(pid, SIGKILL);
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        throw LaunchError(e.code().value(), executable);
    }
    Streams streams(std::move(output.read), std::move(errors.read), executable);

    if (!child->waitExit(deadlineAfter(timeoutSeconds))) {
        child->terminate();
        child->waitExit(Clock::now() + kTerminateGrace);
        child->stop();
        throw CLIError::timedOut();
    }
    // The child stays unreaped until its streams are read, so its process group id cannot be
    // taken by another process while a descendant holding a stream may still need killing.
    if (!streams.waitUntil(Streams::Out, Clock::now() + kStreamWait)) {
        child->stop();
        throw CLIError::timedOut();
    }
    const QByteArray outBytes = streams.take(Streams::Out);
    if (!streams.waitUntil(Streams::Err, Clock::now() + kStreamWait)) {
        child->stop();
        throw CLIError::timedOut();
    }
    const QByteArray joined = outBytes + streams.take(Streams::Err);
    const int status = child->reap();

    if (status != 0) {
        throw CLIError::nonZeroExit(status, QString::fromUtf8(joined));
    }
    return QString::fromUtf8(stdoutOnly ? outBytes : joined);
}

QFuture<QString> run(const QString &executable, const QStringList &arguments,
                     const std::optional<Environment> &environment, double timeoutSeconds,
                     const std::optional<QString> &stdinText, bool stdoutOnly)
{
    return QtConcurrent::run(pools::userInitiated(), [=] {
        return runSync(executable, arguments, environment, timeoutSeconds, stdinText, stdoutOnly);
    });
}

QFuture<QString> runConfirming(const QString &executable, const QStringList &arguments,
                               const std::optional<Environment> &environment, double timeoutSeconds)
{
    return QtConcurrent::run(pools::userInitiated(), [=] {
        return EngineDisplay::stripEscapeCodes(runSync(
            executable, arguments, environment, timeoutSeconds, QStringLiteral("y\n"), false));
    });
}

} // namespace kelvo::CLIExecutor
