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
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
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

// The child's environment: "NAME=value" entries, sorted by name, in one block.
class EnvironmentBlock
{
public:
    void add(std::string_view entry)
    {
        m_starts.push_back(m_bytes.size());
        m_bytes.append(entry.data(), static_cast<qsizetype>(entry.size()));
        m_bytes.append('\0');
    }
    // Valid while the block is not changed.
    std::vector<char *> pointers()
    {
        std::vector<char *> pointers;
        pointers.reserve(m_starts.size() + 1);
        for (const qsizetype start : m_starts) {
            pointers.push_back(m_bytes.data() + start);
        }
        pointers.push_back(nullptr);
        return pointers;
    }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_starts;
};

// The app's environment with the caller's entries on top; the sudo password helper only
// reaches the child when the caller hands one over itself. Of two app entries of one name the
// first counts.
EnvironmentBlock buildEnvironment(const std::optional<Environment> &extra)
{
    struct Entry
    {
        std::string_view name;
        std::string_view whole;
    };
    std::vector<Entry> merged;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view whole(*entry);
        const size_t equals = whole.find('=');
        if (equals != std::string_view::npos && equals > 0) {
            merged.push_back({whole.substr(0, equals), whole});
        }
    }
    const auto byName = [](const Entry &a, const Entry &b) { return a.name < b.name; };
    std::stable_sort(merged.begin(), merged.end(), byName);
    merged.erase(std::unique(merged.begin(), merged.end(),
                             [](const Entry &a, const Entry &b) { return a.name == b.name; }),
                 merged.end());

    std::vector<QByteArray> given; // owns the caller's entries while they are merged
    if (extra) {
        given.reserve(static_cast<size_t>(extra->size()));
        for (auto it = extra->cbegin(); it != extra->cend(); ++it) {
            const QByteArray name = it.key().toUtf8();
            given.push_back(name + '=' + it.value().toUtf8());
            const Entry entry{
                std::string_view(given.back().constData(), size_t(name.size())),
                std::string_view(given.back().constData(), size_t(given.back().size()))};
            const auto place = std::lower_bound(merged.begin(), merged.end(), entry, byName);
            if (place != merged.end() && place->name == entry.name) {
                *place = entry;
            } else {
                merged.insert(place, entry);
            }
        }
    }
    const bool keepAskpass =
        extra && !extra->isEmpty() && extra->contains(QStringLiteral("SUDO_ASKPASS"));

    EnvironmentBlock block;
    for (const Entry &entry : merged) {
        if (!keepAskpass &&
            (entry.name == "SUDO_ASKPASS" || entry.name == "SUDO_ASKPASS_REQUIRE")) {
            continue;
        }
        block.add(entry.whole);
    }
    return block;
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
                 EnvironmentBlock environment, const Pipe *input, const Pipe &output,
                 const Pipe &errors)
{
    const QByteArray path = QFile::encodeName(executable);
    std::vector<QByteArray> argv{path};
    for (const QString &argument : arguments) {
        argv.push_back(argument.toUtf8());
    }
    std::vector<char *> argvPointers = pointersTo(argv);
    std::vector<char *> envPointers = environment.pointers();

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

// Milliseconds for poll() until the deadline, rounded up so a wait never ends early.
int pollTimeout(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, 60'000));
}

// Where no process descriptor can be had: a thread that notices the exit and says so on a pipe.
struct ExitWatch
{
    std::mutex mutex;
    bool exited = false;
    bool abandoned = false;
    Fd signal; // write end, written once the child has exited
};

// The started child. Its exit is noticed without reaping it (a process descriptor, or a
// waiter thread where there is none), so the child's id, and with it its process group's id,
// stays reserved while the run may still signal the group. Whatever way the run ends, the
// child is reaped: by the run, or in the background when the run could not wait any longer.
class Child
{
public:
    Child(pid_t pid, const QString &executable) : m_pid(pid)
    {
#if defined(__linux__) && defined(SYS_pidfd_open)
        m_exitFd = Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (m_exitFd.isOpen()) {
            return;
        }
#endif
        Pipe notice = makePipe(executable);
        m_exitFd = std::move(notice.read);
        m_watch = std::make_shared<ExitWatch>();
        m_watch->signal = std::move(notice.write);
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
            if (::write(watch->signal.get(), "x", 1) < 0) {
                // The read end stays open until the exit is seen or abandoned.
            }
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

    // Readable once the child has exited.
    int exitFd() const
    {
        return m_exitFd.get();
    }

    bool waitExit(Clock::time_point deadline)
    {
        pollfd fd{m_exitFd.get(), POLLIN, 0};
        for (;;) {
            const int ready = ::poll(&fd, 1, pollTimeout(deadline));
            if (ready > 0) {
                return true;
            }
            if ((ready == 0 || errno != EINTR) && Clock::now() >= deadline) {
                return false;
            }
        }
    }

    void terminate()
    {
        ::kill(m_pid, SIGTERM);
    }

    // Kills the whole group and reaps the child.
    void stop()
    {
        ::killpg(m_pid, SIGKILL);
        finish(waitExit(Clock::now() + kReapWait));
    }

    // After the child has exited: its status, as the exit code or the number of the signal
    // that ended it.
    int reap()
    {
        finish(true);
        return m_status;
    }

private:
    void finish(bool exited)
    {
        if (m_done) {
            return;
        }
        m_done = true;
        if (m_watch) {
            std::unique_lock lock(m_watch->mutex);
            if (!m_watch->exited) {
                m_watch->abandoned = true;
                lock.unlock();
                m_waiter.detach();
                return;
            }
        } else if (!exited) {
            try {
                std::thread([pid = m_pid] {
                    int ignored = 0;
                    ::waitpid(pid, &ignored, 0);
                }).detach();
            } catch (const std::system_error &) {
                // No thread to be had: the child stays a zombie rather than block the run.
            }
            return;
        }
        int waitStatus = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(m_pid, &waitStatus, 0);
        } while (reaped < 0 && errno == EINTR);
        m_status = reaped == m_pid ? statusFrom(waitStatus) : -1;
        if (m_waiter.joinable()) {
            m_waiter.join();
        }
    }

    const pid_t m_pid;
    Fd m_exitFd;
    std::shared_ptr<ExitWatch> m_watch;
    std::thread m_waiter;
    bool m_done = false;
    int m_status = -1;
};

// Reads both output streams of one run on the thread that runs it, while it waits for the
// child: nothing else is started per run. Each stream is complete as soon as it reaches its
// end, whatever the other does. The read ends are closed when the run ends, even while an
// escaped descendant still holds a write end.
class Streams
{
public:
    enum Stream { Out = 0, Err = 1 };

    Streams(Fd output, Fd errors, Child &child) : m_child(child)
    {
        m_sources[Out] = std::move(output);
        m_sources[Err] = std::move(errors);
    }

    // Reads whatever arrives until the child has exited or the deadline passes.
    bool waitExit(Clock::time_point deadline)
    {
        return pumpUntil(deadline, [this] { return m_exited; });
    }
    // Reads until `stream` has reached its end or the deadline passes.
    bool waitUntil(Stream stream, Clock::time_point deadline)
    {
        return pumpUntil(deadline, [this, stream] { return !m_sources[stream].isOpen(); });
    }
    // Only after a successful wait.
    QByteArray take(Stream stream) { return std::move(m_data[stream]); }

private:
    template <typename Done> bool pumpUntil(Clock::time_point deadline, Done done)
    {
        while (!done()) {
            // A negative descriptor is left out by poll: an ended stream, a noticed exit.
            pollfd fds[3] = {{m_sources[Out].get(), POLLIN, 0},
                             {m_sources[Err].get(), POLLIN, 0},
                             {m_exited ? -1 : m_child.exitFd(), POLLIN, 0}};
            const int ready = ::poll(fds, 3, pollTimeout(deadline));
            if (ready < 0 && errno != EINTR) {
                return done();
            }
            if (ready > 0) {
                for (int stream = Out; stream <= Err; ++stream) {
                    if (fds[stream].fd >= 0 && fds[stream].revents != 0) {
                        readSome(stream);
                    }
                }
                if (fds[2].fd >= 0 && fds[2].revents != 0) {
                    m_exited = true;
                }
            }
            if (!done() && ready <= 0 && Clock::now() >= deadline) {
                return false;
            }
        }
        return true;
    }

    void readSome(int stream)
    {
        char buffer[64 * 1024];
        const ssize_t n = ::read(m_sources[stream].get(), buffer, sizeof buffer);
        if (n > 0) {
            m_data[stream].append(buffer, static_cast<qsizetype>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            m_sources[stream].reset();
        }
    }

    Child &m_child;
    Fd m_sources[2];
    QByteArray m_data[2];
    bool m_exited = false;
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
        child.emplace(pid, executable);
    } catch (const std::system_error &e) {
        ::killpg(pid, SIGKILL);
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        throw LaunchError(e.code().value(), executable);
    } catch (const LaunchError &) {
        ::killpg(pid, SIGKILL);
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        throw;
    }
    Streams streams(std::move(output.read), std::move(errors.read), *child);

    if (!streams.waitExit(deadlineAfter(timeoutSeconds))) {
        child->terminate();
        streams.waitExit(Clock::now() + kTerminateGrace);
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
