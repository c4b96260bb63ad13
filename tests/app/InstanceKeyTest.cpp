#include "app/KelvoApp.h"
#include "platform/AppInstance.h"

#include "support/AsyncWait.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

TEST(InstanceKey, FollowsKelvosDataFolder)
{
    const QString a = AppInstance::defaultName(QStringLiteral("/home/ada/.local/share/Kelvo"));
    EXPECT_EQ(a, AppInstance::defaultName(QStringLiteral("/home/ada/.local/share/Kelvo/")));
    EXPECT_NE(a, AppInstance::defaultName(QStringLiteral("/tmp/kelvo-demo-x/.local/share/Kelvo")));
    // A socket path stays short whatever the folder's name.
    EXPECT_LT(AppInstance::defaultName(QString(300, QLatin1Char('d'))).toUtf8().size(), 100);
}

// The built app in a home of its own, sharing one private runtime folder with the others.
struct KelvoProcess
{
    KelvoProcess(const QString &home, const QString &runtime)
    {
        QDir().mkpath(home + "/.config/Kelvo");
        // Every web service on a closed local port: the app under test reaches nothing outside.
        QFile conf(home + "/.config/Kelvo/Kelvo.conf");
        if (conf.open(QIODevice::WriteOnly)) {
            conf.write("[General]\n"
                       "kelvo.weather.forecastAddress=http://127.0.0.1:9\n"
                       "kelvo.weather.geolocationAddress=http://127.0.0.1:9\n"
                       "kelvo.updates.catalogAddress=http://127.0.0.1:9\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KELVO_APP_PATH), {});
    }
    ~KelvoProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
    QProcess process;
};

int sockets(const QString &runtime)
{
    return int(QDir(runtime).entryList({QStringLiteral("kelvo-instance-*")}, QDir::System).size());
}

TEST(InstanceKey, ASecondStartHandsOverWithOneLineAndOtherDataIsAKelvoOfItsOwn)
{
    const QString runtime = test::makeTempDir(QStringLiteral("runtime"));
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString user = test::makeTempDir(QStringLiteral("user"));
    const QString demo = test::makeTempDir(QStringLiteral("demo"));

    auto first = std::make_unique<KelvoProcess>(user, runtime);
    ASSERT_TRUE(first->process.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([&] { return sockets(runtime) == 1; }, 20000));

    // The same data folder: told the running Kelvo to come forward, says so, and ends.
    KelvoProcess again(user, runtime);
    ASSERT_TRUE(again.process.waitForFinished(20000));
    EXPECT_EQ(again.process.exitCode(), 0);
    const QString said = QString::fromUtf8(again.process.readAllStandardOutput());
    EXPECT_EQ(said, KelvoApp::handOverLine(user + "/.local/share/Kelvo") + "\n");
    EXPECT_EQ(said.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(first->process.state(), QProcess::Running);

    // Another data folder (the demo's throw-away home): a Kelvo of its own.
    KelvoProcess other(demo, runtime);
    ASSERT_TRUE(test::waitUntil([&] { return sockets(runtime) == 2; }, 20000));
    EXPECT_EQ(other.process.state(), QProcess::Running);
    EXPECT_TRUE(other.process.readAllStandardOutput().isEmpty());
}

} // namespace
} // namespace kelvo
