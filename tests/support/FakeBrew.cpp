/*
 * Stands in for Homebrew with a shell script whose behaviour is driven by small files in a
 * temporary folder. The setters write those files, the script looks them up by its first argument
 * on each run, and the arguments and environment it appends to a log are parsed back into runs.
 * Exit code and sleep are shared by all commands, while output, errors and follow-up shell text
 * are kept per command.
 */
#include "support/FakeBrew.h"

#include "platform/SystemTools.h"
#include "support/TestEnvironment.h"

#include <QFile>

namespace kelvo::test {

FakeBrew::FakeBrew() : m_dir(makeTempDir(QStringLiteral("brew")))
{
    // The folder replaces "%1"; the "%s" in printf is left alone because arg() only fills numbered
    // markers. The follow-up text is sourced after the output is printed, so it sees "$dir" and
    // can change what the next run prints.
    m_script = writeScript(m_dir + QStringLiteral("/brew"), QStringLiteral(R"sh(#!/bin/sh
dir='%1'
{
  echo '--run'
  for argument in "$@"; do printf 'arg=%s\n' "$argument"; done
  env | grep -E '^(PATH|HOMEBREW_NO_ANALYTICS|HOMEBREW_NO_INSTALL_CLEANUP|NONINTERACTIVE)=' |
    sed 's/^/env=/'
} >> "$dir/log"
[ -f "$dir/output-$1" ] && cat "$dir/output-$1"
[ -f "$dir/then-$1" ] && . "$dir/then-$1"
[ -f "$dir/errors-$1" ] && cat "$dir/errors-$1" >&2
[ -f "$dir/sleep" ] && sleep "$(cat "$dir/sleep")"
[ -f "$dir/exit" ] && exit "$(cat "$dir/exit")"
exit 0
)sh")
                                                                .arg(m_dir));
    SystemTools::table().setOverride(QStringLiteral("/opt/homebrew/bin/brew"), m_script);
    SystemTools::table().setOverride(QStringLiteral("/usr/local/bin/brew"),
                                     m_dir + QStringLiteral("/missing-brew"));
}

FakeBrew::~FakeBrew()
{
    // Points at a missing file instead of the script, so later lookups through the table do not
    // reach a brew installed on the machine.
    SystemTools::table().setOverride(QStringLiteral("/opt/homebrew/bin/brew"),
                                     m_dir + QStringLiteral("/missing-brew"));
}

void FakeBrew::setOutput(const QString &command, const QByteArray &text)
{
    writeFile(m_dir + QStringLiteral("/output-") + command, text);
}

void FakeBrew::setErrorOutput(const QString &command, const QByteArray &text)
{
    writeFile(m_dir + QStringLiteral("/errors-") + command, text);
}

void FakeBrew::setThen(const QString &command, const QString &shell)
{
    writeFile(m_dir + QStringLiteral("/then-") + command, shell.toUtf8());
}

void FakeBrew::setExitCode(int code)
{
    writeFile(m_dir + QStringLiteral("/exit"), QByteArray::number(code));
}

void FakeBrew::setSleepSeconds(int seconds)
{
    writeFile(m_dir + QStringLiteral("/sleep"), QByteArray::number(seconds));
}

QList<FakeBrew::Run> FakeBrew::runs() const
{
    QList<Run> runs;
    QFile log(m_dir + QStringLiteral("/log"));
    // The script creates the log on its first run, so no log means no runs.
    if (!log.open(QIODevice::ReadOnly)) {
        return runs;
    }
    for (const QByteArray &raw : log.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line == QLatin1String("--run")) {
            runs.append(Run{});
        } else if (line.startsWith(QLatin1String("arg=")) && !runs.isEmpty()) {
            runs.last().arguments << line.mid(4);
        } else if (line.startsWith(QLatin1String("env=")) && !runs.isEmpty()) {
            // Searches from 4 to skip the "=" of the "env=" prefix: "env=PATH=/bin" finds 8,
            // giving "PATH" and "/bin". Any later "=" stays in the value.
            const qsizetype equals = line.indexOf(QLatin1Char('='), 4);
            runs.last().environment.insert(line.mid(4, equals - 4), line.mid(equals + 1));
        }
    }
    return runs;
}

} // namespace kelvo::test
