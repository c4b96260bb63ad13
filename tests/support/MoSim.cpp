#include "support/MoSim.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <stdexcept>

namespace kelvo::test {

// Resets the two counters but leaves an existing scenario and log in place; clearLog() removes the
// log.
MoSim MoSim::install(const QString &home)
{
    MoSim sim;
    sim.home = home.isEmpty() ? testHome() : home;
    sim.path = sim.home + QStringLiteral("/.local/bin/mo");
    QDir().mkpath(sim.home + QStringLiteral("/.local/bin"));
    // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(sim.path);
    if (!QFile::copy(QStringLiteral(KELVO_MO_SIM_PATH), sim.path)) {
        throw std::runtime_error("cannot install mo-sim");
    }
    QFile::setPermissions(sim.path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(sim.home + QStringLiteral("/.mo-sim/sandbox"), "kelvo test sandbox\n");
    // A fresh install counts its status runs and maintenance previews from the first again.
    QFile::remove(sim.home + QStringLiteral("/.mo-sim/status-runs"));
    QFile::remove(sim.home + QStringLiteral("/.mo-sim/optimize-dry-runs"));
    return sim;
}

MoSim::Run MoSim::run(const QStringList &args, const QByteArray &input) const
{
    QProcess process;
    process.start(path, args);
    process.write(input);
    // Closing the channel gives the program an end of input; one that reads to the end would
    // otherwise wait.
    process.closeWriteChannel();
    // Blocks the calling thread for up to 30 seconds.
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void MoSim::setScenario(const QJsonObject &scenario) const
{
    writeFile(home + QStringLiteral("/.mo-sim/scenario.json"), QJsonDocument(scenario).toJson());
}

QJsonArray MoSim::log() const
{
    QJsonArray runs;
    const QByteArray data = readFile(home + QStringLiteral("/.mo-sim/log.jsonl"));
    // The text after the last line feed is an empty piece and is skipped. A line that is not a
    // JSON object becomes an empty one, so it still counts as a run.
    for (const QByteArray &line : data.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            runs.append(QJsonDocument::fromJson(line).object());
        }
    }
    return runs;
}

QJsonObject MoSim::lastRun() const
{
    const QJsonArray runs = log();
    return runs.isEmpty() ? QJsonObject() : runs.last().toObject();
}

QList<QJsonObject> MoSim::runsOf(const QStringList &args) const
{
    QList<QJsonObject> runs;
    for (const QJsonValue &run : log()) {
        // Order and number both matter: a run with "a", "b" does not match "b", "a" or "a" alone.
        if (run.toObject().value(QStringLiteral("args")).toArray() ==
            QJsonArray::fromStringList(args)) {
            runs.append(run.toObject());
        }
    }
    return runs;
}

void MoSim::clearLog() const
{
    QFile::remove(home + QStringLiteral("/.mo-sim/log.jsonl"));
}

} // namespace kelvo::test
