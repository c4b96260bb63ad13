// Runs the tray tests on a display of their own: an Xvfb server with Debian's trayer as the
// system tray, both started here before Qt connects to the display. Where Xvfb cannot start,
// the tests run offscreen and skip.
#include "support/TestEnvironment.h"
#include "tray/TrayDisplay.h"

#include <QApplication>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<pid_t> g_children;
bool g_trayDisplay = false;

pid_t spawn(std::vector<std::string> args, int keepOpen = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // In a process group of its own, so the whole server goes when it is stopped, and
        // gone with this process should it end without stopping it.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keepOpen) {
                close(fd);
            }
        }
        std::vector<char *> argv;
        for (std::string &a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) {
        g_children.push_back(pid);
    }
    return pid;
}

void stopChildren()
{
    // Only what this process started, newest first (the tray before its server).
    for (auto it = g_children.rbegin(); it != g_children.rend(); ++it) {
        kill(-*it, SIGTERM);
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    g_children.clear();
}

// Starts Xvfb and reads the display number it chose; empty when it did not start.
std::string startServer()
{
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                             "1280x1000x24", "-nolisten", "tcp", "-noreset"},
                            fds[1]);
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return {};
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

bool wantsRealDisplay(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strstr(argv[i], "--gtest_list_tests")) {
            return false; // test discovery: no server needed
        }
    }
    return true;
}

} // namespace

namespace kelvo::test {

bool trayDisplay()
{
    return g_trayDisplay;
}

} // namespace kelvo::test

int main(int argc, char **argv)
{
    kelvo::test::prepareTestProcess();
    if (wantsRealDisplay(argc, argv)) {
        const std::string display = startServer();
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            // The tray icon goes to the X tray, not to a status-notifier host on some bus.
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            unsetenv("WAYLAND_DISPLAY");
            // At the bottom, clear of the panel that opens from the top of the screen (there is
            // no window manager to keep it off the tray).
            spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                   "--height", "28", "--SetDockType", "true", "--SetPartialStrut", "true",
                   "--transparent", "false", "--tint", "0x334455"});
            g_trayDisplay = true;
        }
    }
    std::atexit(stopChildren);
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kelvo"));
        QApplication::setOrganizationName(QStringLiteral("Kelvo"));
        ::testing::InitGoogleMock(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    stopChildren();
    return result;
}
