#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kelvo::test {

// A `brew` script at "/opt/homebrew/bin/brew" (through the system-tool table) that logs each
// run's arguments and Homebrew variables, prints the report set for its first argument, then
// sleeps and exits as set. Every setting is read when the script runs, so a test may change it
// between runs. While alive, "/usr/local/bin/brew" points at a missing file.
class FakeBrew
{
public:
    struct Run
    {
        QStringList arguments;
        QMap<QString, QString> environment; // PATH and the three Homebrew switches, when set
    };

    FakeBrew();
    ~FakeBrew();
    FakeBrew(const FakeBrew &) = delete;
    FakeBrew &operator=(const FakeBrew &) = delete;

    QString path() const { return m_script; }
    // The folder holding the script's settings ("output-<command>", …).
    QString folder() const { return m_dir; }

    // What `brew <command> …` prints on standard output ("outdated", "upgrade").
    void setOutput(const QString &command, const QByteArray &text);
    // What it prints on standard error.
    void setErrorOutput(const QString &command, const QByteArray &text);
    // Shell text run after `brew <command> …` has printed its output, in the script's folder
    // variable "$dir" (e.g. to change what the next "outdated" prints).
    void setThen(const QString &command, const QString &shell);
    void setExitCode(int code);
    void setSleepSeconds(int seconds);

    QList<Run> runs() const;

private:
    QString m_dir;
    QString m_script;
};

} // namespace kelvo::test
