#include "Sim.h"

namespace {

int version(mosim::Context &ctx)
{
    const QString text = ctx.option(QStringLiteral("version")).toString();
    if (ctx.current) {
        // A blank line first and Windows line ends, as current releases print it.
        ctx.out(QStringLiteral("\r\n%1\r\n")
                    .arg(text.isEmpty() ? QStringLiteral("Mole version %1")
                                              .arg(QString::fromUtf8(mosim::kCurrentVersion))
                                        : text));
        return 0;
    }
    ctx.line(text.isEmpty()
                 ? QStringLiteral("Mole version %1").arg(QString::fromUtf8(mosim::kVersion))
                 : text);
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
