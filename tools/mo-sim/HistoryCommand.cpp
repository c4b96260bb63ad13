// "history --json": {"sessions": [...]}, one session per real (changing) run the stand-in has
// logged: clean, optimize and uninstall without "--dry-run" or "--list".
// Scenario keys under "history": "document" (a JSON object printed instead).

#include "Sim.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The command is taken from the first argument alone, while the two flags count at any position.
// The empty check must come first, since first() needs a non-empty list and unreadable log lines
// arrive here as empty lists.
bool isRealRun(const QStringList &args)
{
    static const QStringList kChanging{QStringLiteral("clean"), QStringLiteral("optimize"),
                                       QStringLiteral("uninstall")};
    return !args.isEmpty() && kChanging.contains(args.first()) &&
           !args.contains(QStringLiteral("--dry-run")) && !args.contains(QStringLiteral("--list"));
}

int history(mosim::Context &ctx)
{
    // value(1) gives an empty string when the argument is missing, so a bare "history" also ends
    // in the usage text.
    if (ctx.args.value(1) != QStringLiteral("--json")) {
        ctx.err(QStringLiteral("usage: mo history --json\n"));
        return 2;
    }
    QJsonObject report;
    const QJsonValue document = ctx.option(QStringLiteral("document"));
    if (document.isObject()) {
        report = document.toObject();
    } else {
        QJsonArray sessions;
        QFile log(ctx.simDir() + QStringLiteral("/log.jsonl"));
        // If the log can't be opened, the report still carries an empty "sessions" array.
        if (log.open(QIODevice::ReadOnly)) {
            // A blank or malformed line parses to an empty object, yields no arguments and is
            // dropped by isRealRun.
            for (const QByteArray &line : log.readAll().split('\n')) {
                const QJsonObject run = QJsonDocument::fromJson(line).object();
                QStringList args;
                for (const QJsonValue &arg : run.value(QStringLiteral("args")).toArray()) {
                    args.append(arg.toString());
                }
                if (isRealRun(args)) {
                    // Ids number the kept runs only: "clean --dry-run", "clean", "optimize" gives
                    // "clean" id 1 and "optimize" id 2.
                    sessions.append(QJsonObject{
                        {QStringLiteral("id"), sessions.size() + 1},
                        {QStringLiteral("command"), args.join(QLatin1Char(' '))},
                        {QStringLiteral("started_at"), run.value(QStringLiteral("time"))}});
                }
            }
        }
        report.insert(QStringLiteral("sessions"), sessions);
    }
    ctx.json(report);
    return 0;
}

} // namespace

MOSIM_COMMAND("history", history);
