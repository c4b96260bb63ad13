/*
 * Runs a shell script in place of launchctl and shares its state with the test through files in
 * one folder. Setters write those files before a run, the script reads and may rewrite them, and
 * overrides() and calls() read them back. In the script the order is fixed: log the call, sleep,
 * fail if told to, and only then touch the state.
 */
#include "support/FakeLaunchctl.h"

#include "platform/SystemTools.h"
#include "support/TestEnvironment.h"

#include <QFile>

namespace kelvo::test {
namespace {

const QString kTool = QStringLiteral("/bin/launchctl");

// State lives in files beside the script: overrides ("label<TAB>enabled"), loaded (labels),
// apply, <command>.exit, <command>.sleep and the calls log.
const char kScript[] = R"sh(#!/bin/sh
dir=$(dirname "$0")
cmd=$1
printf '%s\n' "$*" >> "$dir/calls"
if [ -f "$dir/$cmd.sleep" ]; then sleep "$(cat "$dir/$cmd.sleep")"; fi
if [ -f "$dir/$cmd.exit" ]; then
    echo "launchctl $cmd: failed" >&2
    exit "$(cat "$dir/$cmd.exit")"
fi
touch "$dir/overrides" "$dir/loaded"
case "$cmd" in
print-disabled)
    echo "disabled services = {"
    while IFS='	' read -r label state; do
        [ -n "$label" ] && printf '\t"%s" => %s\n' "$label" "$state"
    done < "$dir/overrides"
    echo "}"
    ;;
print)
    echo "$2 = {"
    echo "	active count = 1"
    echo "	services = {"
    while read -r label; do
        [ -n "$label" ] && printf '\t\t123\t0\t%s\n' "$label"
    done < "$dir/loaded"
    echo "	}"
    echo "}"
    ;;
enable|disable)
    label=${2#gui/*/}
    apply=$(cat "$dir/apply" 2>/dev/null)
    if [ "$cmd" = enable ]; then wanted=enabled; other=disabled; else wanted=disabled; other=enabled; fi
    case "$apply" in
    nothing) exit 0 ;;
    clear) : > "$dir/overrides"; exit 0 ;;
    opposite) state=$other ;;
    *) state=$wanted ;;
    esac
    awk -F '	' -v l="$label" '$1 != l' "$dir/overrides" > "$dir/overrides.new"
    printf '%s\t%s\n' "$label" "$state" >> "$dir/overrides.new"
    mv "$dir/overrides.new" "$dir/overrides"
    ;;
*)
    echo "Unrecognized subcommand: $cmd" >&2
    exit 64
    ;;
esac
)sh";

} // namespace

FakeLaunchctl::FakeLaunchctl() : m_dir(makeTempDir(QStringLiteral("launchctl")))
{
    // The script finds its state files through the folder in $0, so it must stay in m_dir and be
    // started by its full path.
    writeScript(path(), QString::fromUtf8(kScript));
    SystemTools::table().setOverride(kTool, path());
}

FakeLaunchctl::~FakeLaunchctl()
{
    // Mapping the path to itself makes lookups lead to the real tool again.
    SystemTools::table().setOverride(kTool, kTool);
}

// Replaces the whole file, so labels missing from the map are forgotten. A label mapped to false
// becomes the line "label<TAB>disabled".
void FakeLaunchctl::setOverrides(const QMap<QString, bool> &overrides)
{
    QByteArray text;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        text += it.key().toUtf8() + '\t' + (it.value() ? "enabled" : "disabled") + '\n';
    }
    writeFile(m_dir + QStringLiteral("/overrides"), text);
}

QMap<QString, bool> FakeLaunchctl::overrides() const
{
    QMap<QString, bool> result;
    const QList<QByteArray> lines = readFile(m_dir + QStringLiteral("/overrides")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // Drops the empty piece after the last newline. The result includes changes the script
        // made in enable and disable runs, not just what setOverrides wrote.
        if (fields.size() == 2) {
            result.insert(QString::fromUtf8(fields.at(0)), fields.at(1) == "enabled");
        }
    }
    return result;
}

void FakeLaunchctl::setLoaded(const QStringList &labels)
{
    // The closing newline matters: the shell's read reports failure on an unterminated last line,
    // and the loop would lose the last label. An empty list leaves one blank line, which the
    // script skips.
    writeFile(m_dir + QStringLiteral("/loaded"), (labels.join(QLatin1Char('\n')) + '\n').toUtf8());
}

void FakeLaunchctl::setApply(Apply apply)
{
    // Indexed by the enumerator's value, so the words must stay in the order of Apply. With
    // "opposite", "enable gui/501/a.b" strips the domain and stores a.b as disabled. "wanted" has
    // no branch of its own and falls to the script's default, as does a missing file.
    static const char *const words[] = {"wanted", "nothing", "opposite", "clear"};
    writeFile(m_dir + QStringLiteral("/apply"), words[static_cast<int>(apply)]);
}

// The script checks only that the file exists before it gives up, so the call is logged but
// changes nothing. Status 0 does not undo a failure: the run would still stop early, just with
// exit status 0.
void FakeLaunchctl::failWith(const QString &command, int status)
{
    writeFile(m_dir + QLatin1Char('/') + command + QStringLiteral(".exit"),
              QByteArray::number(status));
}

// The call is logged before the sleep, so calls() can already show a run that has not answered
// yet. Fractions such as 0.5 are passed on to the shell's sleep.
void FakeLaunchctl::sleepIn(const QString &command, double seconds)
{
    writeFile(m_dir + QLatin1Char('/') + command + QStringLiteral(".sleep"),
              QByteArray::number(seconds));
}

QStringList FakeLaunchctl::calls() const
{
    const QString log = QString::fromUtf8(readFile(m_dir + QStringLiteral("/calls")));
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Picks calls by what was asked, so runs that failed or were told to apply nothing are included.
QStringList FakeLaunchctl::switches() const
{
    QStringList changes;
    for (const QString &call : calls()) {
        if (call.startsWith(QLatin1String("enable ")) ||
            call.startsWith(QLatin1String("disable "))) {
            changes << call;
        }
    }
    return changes;
}

} // namespace kelvo::test
