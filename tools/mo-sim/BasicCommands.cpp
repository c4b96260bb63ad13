#include "Sim.h"

#include <QFileInfo>

#include <sys/utsname.h>

namespace {

// "Kernel: Linux 6.1.0-18-amd64", as `uname -sr` names this machine's kernel.
QString machineKernel()
{
    struct utsname names;
    if (::uname(&names) != 0) {
        return QStringLiteral("unknown");
    }
    return QString::fromLocal8Bit(names.sysname) + QLatin1Char(' ') +
           QString::fromLocal8Bit(names.release);
}

// The user's login shell by its file name, as the engine reports it.
QString machineShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    return shell.isEmpty() ? QStringLiteral("sh") : QFileInfo(shell).fileName();
}

// The lines after the version: each scenario key under "--version" ("kernel", "install", "sip",
// "shell") is its line's text, false leaves the line out; without a key, the kernel and shell
// are this machine's and there is no install or SIP line.
QStringList environmentLines(const mosim::Context &ctx)
{
    const struct
    {
        const char *key;
        const char *label;
        QString fallback;
    } lines[] = {{"kernel", "Kernel", machineKernel()},
                 {"install", "Install", QString()},
                 {"sip", "SIP", QString()},
                 {"shell", "Shell", machineShell()}};
    QStringList result;
    for (const auto &line : lines) {
        const QJsonValue value = ctx.option(QString::fromUtf8(line.key));
        const QString text = value.isString() ? value.toString()
                             : value.isBool() ? QString()
                                              : line.fallback;
        if (!text.isEmpty()) {
            result << QStringLiteral("%1: %2").arg(QString::fromUtf8(line.label), text);
        }
    }
    return result;
}

int version(mosim::Context &ctx)
{
    const QString text = ctx.option(QStringLiteral("version")).toString();
    QStringList lines{
        text.isEmpty()
            ? QStringLiteral("Mole version %1")
                  .arg(QString::fromUtf8(ctx.current ? mosim::kCurrentVersion : mosim::kVersion))
            : text};
    lines << environmentLines(ctx);
    if (ctx.current) {
        // A blank line first and Windows line ends, as current releases print it.
        ctx.out(QStringLiteral("\r\n%1\r\n").arg(lines.join(QStringLiteral("\r\n"))));
        return 0;
    }
    ctx.line(lines.join(QLatin1Char('\n')));
    return 0;
}

int help(mosim::Context &ctx)
{
    ctx.line(QStringLiteral("Mole %1 - stand-in engine for Kelvo's tests and demo")
                 .arg(QString::fromUtf8(ctx.current ? mosim::kCurrentVersion : mosim::kVersion)));
    ctx.line(QString());
    ctx.line(QStringLiteral("Usage: mo <command> [options]"));
    ctx.line(QStringLiteral("  clean [--dry-run]      remove caches and logs"));
    ctx.line(QStringLiteral("  optimize [--dry-run]   run maintenance tasks"));
    ctx.line(QStringLiteral("  analyze --json [path]  disk usage as JSON"));
    ctx.line(QStringLiteral("  status --json          live system status as JSON"));
    ctx.line(QStringLiteral("  history --json         past sessions as JSON"));
    ctx.line(QStringLiteral("  uninstall [--list]     remove apps"));
    ctx.line(QStringLiteral("Install with: brew install mole"));
    return 0;
}

} // namespace

MOSIM_COMMAND("--version", version);
MOSIM_COMMAND("--help", help);
