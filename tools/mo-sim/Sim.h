#pragma once

// The stand-in engine's shared pieces: the command table, the scenario and the run log.
//
// Files, all under $HOME/.mo-sim/:
//   sandbox        marker; without it every command that would change a file refuses
//   scenario.json  what the runs should do (see below); MOSIM_SCENARIO names another file
//   log.jsonl      one JSON object per run: args, env, stdin, cwd
//
// Scenario keys, global or inside an object named after the command word
// ("clean", "status", "--version", ...), the command's own winning:
//   exit (int), delay (seconds), color (bool), stderr (text), stdout (text, replaces the output)
//   dialect (text)  "classic" (the default): the forms Kelvo was first written against;
//                   "current": the forms of the engine release users install today (colour
//                   even when piped, cursor show and hide codes around every text command,
//                   "\r\n" in the version text, and each command's own forms, see its file)
//   "--version": version (text, the first line), kernel, install, sip, shell (text: the line
//                "Kernel: …" and so on; false: no such line); by default this machine's kernel
//                and shell, and no install or SIP line
// The same switches also come from MOSIM_EXIT, MOSIM_DELAY, MOSIM_COLOR, MOSIM_STDERR,
// MOSIM_DIALECT.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace mosim {

struct Context
{
    QStringList args; // without the program name
    QString command;  // the first argument, or "" when none
    QString home;
    QJsonObject scenario; // the whole scenario file
    QJsonObject options;  // global keys overlaid with the command's own
    QByteArray stdinData; // all of standard input when it is not a terminal
    bool stdinIsTerminal = false;
    bool sandboxed = false;
    bool color = false;
    bool current = false; // the "current" dialect

    QString simDir() const { return home + QStringLiteral("/.mo-sim"); }

    // Writes to standard output (colour-wrapped when the scenario asks for colour).
    void out(const QString &text) const;
    void line(const QString &text) const { out(text + QLatin1Char('\n')); }
    // One JSON document, compact, as one line of standard output.
    void json(const QJsonObject &document) const
    {
        line(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
    }
    void err(const QString &text) const;

    // True inside the sandbox; otherwise prints a refusal and returns false.
    bool requireSandbox() const;

    // Counts one more run of a kind in ~/.mo-sim/<name> (inside the sandbox only) and returns
    // the new count, from 1; 0 outside the sandbox.
    int countRun(const QString &name) const;

    // A value of the command's options, or of the scenario, with a default.
    QJsonValue option(const QString &key) const { return options.value(key); }
};

using Handler = std::function<int(Context &)>;

struct Registrar
{
    Registrar(const char *command, Handler handler);
};

// A handler registered under a name, or an empty one; lets one command hand a form of
// itself (say, the interactive removal) to a handler kept in another file.
Handler find(const QString &name);

// Adds one command word to the table, from any source file of the stand-in.
#define MOSIM_COMMAND(word, function)                                                              \
    static const ::mosim::Registrar mosim_registrar_##function(word, function)

// The version the stand-in reports, also used by --help; the current dialect's own.
inline const char *kVersion = "1.14.2";
inline const char *kCurrentVersion = "1.50.0";

} // namespace mosim
