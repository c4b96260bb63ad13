#include "Sim.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QThread>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace mosim {
namespace {

// A function-local static, built on first use: registrars in other source files run during static
// initialisation, whose order between files is unspecified, so a plain global map might not exist
// yet when the first one inserts.
std::map<QString, Handler> &table()
{
    static std::map<QString, Handler> commands;
    return commands;
}

// Flushes after each write, so a reader on a pipe sees a prompt or progress text at once and
// output keeps its order relative to standard error.
void writeAll(FILE *stream, const QByteArray &bytes)
{
    fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    fflush(stream);
}

// Blocks until the writing side closes its end, so a caller that holds the pipe open holds up the
// whole run before it is logged.
QByteArray readAllStdin()
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<qsizetype>(n));
    }
    return data;
}

// A missing file, broken JSON or a document that is not an object all give an empty scenario, and
// the run goes on with defaults.
QJsonObject readScenario(const QString &home)
{
    QString path = qEnvironmentVariable("MOSIM_SCENARIO");
    if (path.isEmpty()) {
        path = home + QStringLiteral("/.mo-sim/scenario.json");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Logs only where the folder already exists; it is never created here, so a home without it gets
// no log.
void appendLog(const Context &ctx)
{
    if (!QFileInfo::exists(ctx.simDir())) {
        return;
    }
    QJsonObject env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &key : system.keys()) {
        env.insert(key, system.value(key));
    }
    QJsonObject entry{{QStringLiteral("args"), QJsonArray::fromStringList(ctx.args)},
                      {QStringLiteral("env"), env},
                      {QStringLiteral("stdin"), QString::fromUtf8(ctx.stdinData)},
                      {QStringLiteral("stdinIsTerminal"), ctx.stdinIsTerminal},
                      {QStringLiteral("cwd"), QDir::currentPath()},
                      {QStringLiteral("pid"), static_cast<qint64>(getpid())},
                      {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    // Compact JSON escapes line breaks inside strings, so each appended entry stays on one line of
    // its own.
    QFile log(ctx.simDir() + QStringLiteral("/log.jsonl"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    }
}

// A variable that is set counts even when empty: an empty MOSIM_EXIT inserts exit 0, and any
// MOSIM_COLOR other than "1" turns colour off, also in the current dialect.
void overlayEnv(QJsonObject &options)
{
    if (qEnvironmentVariableIsSet("MOSIM_EXIT")) {
        options.insert(QStringLiteral("exit"), qEnvironmentVariableIntValue("MOSIM_EXIT"));
    }
    if (qEnvironmentVariableIsSet("MOSIM_DELAY")) {
        options.insert(QStringLiteral("delay"), qEnvironmentVariable("MOSIM_DELAY").toDouble());
    }
    if (qEnvironmentVariableIsSet("MOSIM_COLOR")) {
        options.insert(QStringLiteral("color"), qEnvironmentVariable("MOSIM_COLOR") == QStringLiteral("1"));
    }
    if (qEnvironmentVariableIsSet("MOSIM_STDERR")) {
        options.insert(QStringLiteral("stderr"), qEnvironmentVariable("MOSIM_STDERR"));
    }
    if (qEnvironmentVariableIsSet("MOSIM_DIALECT")) {
        options.insert(QStringLiteral("dialect"), qEnvironmentVariable("MOSIM_DIALECT"));
    }
}

// Commands whose standard output is one JSON document: no colour, no cursor codes.
bool machineReadable(const QStringList &args)
{
    return args.contains(QStringLiteral("--json")) || args.contains(QStringLiteral("--list"));
}

} // namespace

Registrar::Registrar(const char *command, Handler handler)
{
    table()[QString::fromUtf8(command)] = std::move(handler);
}

Handler find(const QString &name)
{
    const auto found = table().find(name);
    return found == table().end() ? Handler() : found->second;
}

void Context::out(const QString &text) const
{
    if (!color) {
        writeAll(stdout, text.toUtf8());
        return;
    }
    // Each non-empty line gets its own colour codes, with the line break outside them. "a\n"
    // splits into "a" and "", so only "a" is wrapped and no codes trail the last break. A "\r"
    // stays inside the wrapped part.
    QString wrapped;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].isEmpty()) {
            wrapped += QStringLiteral("\x1b[1;32m") + lines[i] + QStringLiteral("\x1b[0m");
        }
        if (i + 1 < lines.size()) {
            wrapped += QLatin1Char('\n');
        }
    }
    writeAll(stdout, wrapped.toUtf8());
}

void Context::err(const QString &text) const
{
    writeAll(stderr, text.toUtf8());
}

bool Context::requireSandbox() const
{
    if (sandboxed) {
        return true;
    }
    err(QStringLiteral("mo-sim: refusing to change files outside its sandbox (no %1/sandbox)\n")
            .arg(simDir()));
    return false;
}

int Context::countRun(const QString &name) const
{
    if (!sandboxed) {
        return 0;
    }
    const QString path = simDir() + QLatin1Char('/') + name;
    // The count stays 1 when the file can't be opened; text that is no number reads as 0 and gives
    // 1 as well.
    int count = 1;
    QFile previous(path);
    if (previous.open(QIODevice::ReadOnly)) {
        count = previous.readAll().trimmed().toInt() + 1;
        previous.close();
    }
    // The new count replaces the file only on commit, so a reader never finds it half written.
    QSaveFile next(path);
    if (next.open(QIODevice::WriteOnly)) {
        next.write(QByteArray::number(count) + '\n');
        next.commit();
    }
    return count;
}

} // namespace mosim

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    mosim::Context ctx;
    ctx.args = QCoreApplication::arguments().mid(1);
    ctx.command = ctx.args.value(0);
    ctx.home = QDir::homePath();
    ctx.sandboxed = QFileInfo::exists(ctx.simDir() + QStringLiteral("/sandbox"));
    ctx.scenario = mosim::readScenario(ctx.home);

    ctx.options = ctx.scenario;
    // With {"exit": 1, "status": {"exit": 3}}, "status" sees 3 and every other command sees 1.
    const QJsonObject own = ctx.scenario.value(ctx.command).toObject();
    for (auto it = own.begin(); it != own.end(); ++it) {
        ctx.options.insert(it.key(), it.value());
    }
    mosim::overlayEnv(ctx.options);
    ctx.current = ctx.option(QStringLiteral("dialect")).toString() == QStringLiteral("current");
    // Current releases colour their text even when it is piped.
    const QJsonValue color = ctx.option(QStringLiteral("color"));
    // Only a real boolean decides; a number or a string under "color" falls back to the dialect's
    // default.
    ctx.color = color.isBool() ? color.toBool() : ctx.current && !mosim::machineReadable(ctx.args);

    ctx.stdinIsTerminal = isatty(STDIN_FILENO) == 1;
    if (!ctx.stdinIsTerminal) {
        ctx.stdinData = mosim::readAllStdin();
    }
    mosim::appendLog(ctx);

    const double delay = ctx.option(QStringLiteral("delay")).toDouble();
    if (delay > 0) {
        QThread::usleep(static_cast<unsigned long>(delay * 1e6));
    }

    const QString errText = ctx.option(QStringLiteral("stderr")).toString();
    const QJsonValue replaced = ctx.option(QStringLiteral("stdout"));

    int status = 0;
    // Replacement text skips the handler altogether, so an unknown command word prints it too and
    // nothing the handler would count or change happens.
    if (replaced.isString()) {
        ctx.out(replaced.toString());
    } else {
        auto &commands = mosim::table();
        const auto found = commands.find(ctx.command);
        if (found == commands.end()) {
            ctx.err(QStringLiteral("mo: unknown command '%1'\n").arg(ctx.command));
            status = 2;
        } else {
            // Current releases hide the cursor while they work, and show it again at the end.
            const bool cursorCodes = ctx.current && ctx.color && !mosim::machineReadable(ctx.args);
            // Written past out(), which would wrap the cursor codes in colour codes.
            if (cursorCodes) {
                mosim::writeAll(stdout, "\x1b[?25l");
            }
            status = found->second(ctx);
            if (cursorCodes) {
                mosim::writeAll(stdout, "\x1b[?25h");
            }
        }
    }
    if (!errText.isEmpty()) {
        ctx.err(errText);
    }
    const QJsonValue exitValue = ctx.option(QStringLiteral("exit"));
    // Applied last, so it overrides the handler's own status, even turning a failure into 0, after
    // the handler's effects have taken place.
    if (exitValue.isDouble()) {
        status = exitValue.toInt();
    }
    return status;
}
