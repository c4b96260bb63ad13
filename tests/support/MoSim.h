#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::test {

// The stand-in engine, installed as the home folder's ".local/bin/mo".
// The home is marked as its sandbox, so its real runs may change files there.
struct MoSim
{
    QString home;
    QString path;

    static MoSim install(const QString &home = QString());

    // One run of the stand-in itself, with these arguments and standard input.
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &args, const QByteArray &input = {}) const;

    // Writes the scenario file the stand-in reads on every run.
    void setScenario(const QJsonObject &scenario) const;
    // Every run the stand-in logged, oldest first: {"args", "env", "stdin", ...}.
    QJsonArray log() const;
    QJsonObject lastRun() const;
    // The logged runs with exactly these arguments, oldest first.
    QList<QJsonObject> runsOf(const QStringList &args) const;
    void clearLog() const;
};

} // namespace kelvo::test
