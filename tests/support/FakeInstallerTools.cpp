/*
 * Swaps four macOS command-line tools for shell scripts that do their work on folders in the
 * test's temporary space. The constructor writes the scripts and redirects the tool and path
 * tables to them. After that, this class and the scripts share state through files in m_dir:
 * setters write small setting files, the scripts read them on each run, and each run adds a line
 * to a log that runs() parses. Settings can therefore change between two runs, while the log keeps
 * growing for the life of the object.
 */
#include "support/FakeInstallerTools.h"

#include "platform/SystemTools.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace kelvo::test {
namespace {

// These words are a contract with the scripts: setExitCode writes the file "exit-<word>" and the
// shell function code() looks it up under the same word. Renaming one here without the script
// leaves that step exiting 0.
const char *stepName(FakeInstallerTools::Step step)
{
    switch (step) {
    case FakeInstallerTools::Step::Attach:
        return "attach";
    case FakeInstallerTools::Step::Detach:
        return "detach";
    case FakeInstallerTools::Step::Copy:
        return "copy";
    case FakeInstallerTools::Step::Requirement:
        return "requirement";
    case FakeInstallerTools::Step::VerifySignature:
        return "verify";
    case FakeInstallerTools::Step::AssessOpen:
        return "open";
    case FakeInstallerTools::Step::AssessExecute:
        return "execute";
    }
    return "unknown";
}

// The first column is both the script's file name in m_dir and the first field of its log entry,
// because the scripts log the basename of $0. The second column is the key in the tool table. A
// new tool needs a row here and a script written in the constructor.
const char *const kTools[][2] = {{"hdiutil", "/usr/bin/hdiutil"},
                                 {"codesign", "/usr/bin/codesign"},
                                 {"spctl", "/usr/sbin/spctl"},
                                 {"ditto", "/usr/bin/ditto"}};

} // namespace

QByteArray FakeInstallerTools::defaultRequirement()
{
    // The first line is a comment that also contains "designated =>", with a shorter requirement.
    // A parser that takes the first match instead of skipping the comment gets the wrong text.
    return "# designated => identifier \"com.example.app\"\n"
           "designated => anchor apple generic and identifier \"com.example.app\" and "
           "(certificate leaf[field.1.2.840.113635.100.6.1.9] /* exists */ or certificate "
           "1[field.1.2.840.113635.100.6.2.6] /* exists */ and certificate "
           "leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate "
           "leaf[subject.OU] = ABCDE12345)\n";
}

FakeInstallerTools::FakeInstallerTools()
    : m_dir(makeTempDir(QStringLiteral("tools"))), m_volumes(makeTempDir(QStringLiteral("Volumes")))
{
    // Logging sits in the shared head, so a run is recorded before its exit status is looked up
    // and failing runs show in the log too. Fields are separated by tabs and runs by newlines, so
    // arguments must contain neither. The paths land inside single quotes in the shell and must
    // not hold one.
    const QString head = QStringLiteral(R"sh(#!/bin/sh
dir='%1'
volumes='%2'
home='%3'
code() { cat "$dir/exit-$1" 2>/dev/null || echo 0; }
{ printf '%s' "$(basename "$0")"; for a in "$@"; do printf '\t%s' "$a"; done; printf '\n'; } >> "$dir/log"
)sh")
                             .arg(m_dir, m_volumes, testHome());
    // A failing attach exits before anything is copied. With a set output, mount points are found
    // by a pattern that wants the key and its string side by side, so white space between them
    // means no mount. Detach deletes only a path below the test home: "detach /dev/disk4" is
    // logged and succeeds but removes nothing.
    writeScript(m_dir + QStringLiteral("/hdiutil"), head + QStringLiteral(R"sh(
case "$1" in
attach)
  status=$(code attach)
  [ "$status" = 0 ] || { echo "hdiutil: attach failed - image not recognized" >&2; exit "$status"; }
  name=$(cat "$dir/volume" 2>/dev/null || echo Kelvo)
  if [ -f "$dir/attach-output" ]; then
    # The image is mounted at every mount point the set output names.
    sed "s|@VOLUMES@|$volumes|g" "$dir/attach-output" > "$dir/attached"
    grep -o '<key>mount-point</key><string>[^<]*</string>' "$dir/attached" |
      sed 's|.*<string>\(.*\)</string>|\1|' | while read -r point; do
        case "$point" in "$home"/*)
          mkdir -p "$point" && [ -f "$dir/image" ] && cp -R "$(cat "$dir/image")/." "$point/" ;;
        esac
      done
    cat "$dir/attached"
  else
    if [ -f "$dir/image" ]; then
      mkdir -p "$volumes/$name" && cp -R "$(cat "$dir/image")/." "$volumes/$name/"
    fi
    cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>system-entities</key>
  <array>
    <dict><key>content-hint</key><string>GUID_partition_scheme</string><key>dev-entry</key><string>/dev/disk4</string></dict>
    <dict><key>content-hint</key><string>Apple_HFS</string><key>dev-entry</key><string>/dev/disk4s1</string><key>mount-point</key><string>$volumes/$name</string></dict>
  </array>
</dict>
</plist>
EOF
  fi
  ;;
detach)
  status=$(code detach)
  [ "$status" = 0 ] || { echo "hdiutil: couldn't unmount \"disk4\" - Resource busy" >&2; exit "$status"; }
  case "$2" in "$home"/*) rm -rf -- "$2" ;; esac
  ;;
esac
)sh"));
    // For "-dr - <app>" the app is the third argument. The requirement is printed before the exit
    // status is applied, so a failing read still has text on standard output. Any other first
    // argument counts as a verification.
    writeScript(m_dir + QStringLiteral("/codesign"), head + QStringLiteral(R"sh(
if [ "$1" = "-dr" ]; then
  echo "Executable=$3/Contents/MacOS/app" >&2
  cat "$dir/requirement"
  exit "$(code requirement)"
fi
status=$(code verify)
[ "$status" = 0 ] || echo "codesign: a sealed resource is missing or invalid" >&2
exit "$status"
)sh"));
    // The third argument picks the exit file directly: "--assess --type open" reads exit-open,
    // which is why stepName uses spctl's own type words.
    writeScript(m_dir + QStringLiteral("/spctl"), head + QStringLiteral(R"sh(
status=$(code "$3")
[ "$status" = 0 ] || echo "spctl: rejected" >&2
exit "$status"
)sh"));
    // cp -R puts the source inside a destination that already exists, so the target must be a new
    // path for the copy to land there itself.
    writeScript(m_dir + QStringLiteral("/ditto"), head + QStringLiteral(R"sh(
status=$(code copy)
[ "$status" = 0 ] || { echo "ditto: $2: Permission denied" >&2; exit "$status"; }
cp -R "$1" "$2"
)sh"));
    // The codesign script prints this file without checking for it, so it has to exist before the
    // first run.
    setRequirement(defaultRequirement());
    for (const auto &[name, fixed] : kTools) {
        SystemTools::table().setOverride(QString::fromLatin1(fixed),
                                         m_dir + QLatin1Char('/') + QLatin1String(name));
    }
    SystemPaths::table().setOverride(QStringLiteral("/Volumes"), m_volumes);
}

FakeInstallerTools::~FakeInstallerTools()
{
    // The entries are pointed at names that nothing here creates, not back at the real tools. Code
    // that runs later in the same process then fails to start a tool instead of mounting or
    // copying for real.
    for (const auto &[name, fixed] : kTools) {
        SystemTools::table().setOverride(QString::fromLatin1(fixed),
                                         m_dir + QStringLiteral("/missing-") + QLatin1String(name));
    }
}

// Only the folder's path is stored, and the content is copied at attach time, so later changes to
// the folder still count. Without an image, the generated output names a mount point that was not
// created.
void FakeInstallerTools::setImage(const QString &folder, const QString &volumeName)
{
    writeFile(m_dir + QStringLiteral("/image"), folder.toUtf8());
    writeFile(m_dir + QStringLiteral("/volume"), volumeName.toUtf8());
}

void FakeInstallerTools::setAttachOutput(const QByteArray &text)
{
    // The script tests that this file exists, not that it has content, so once set it replaces the
    // generated output for good, and the volume name from setImage no longer matters.
    writeFile(m_dir + QStringLiteral("/attach-output"), text);
}

void FakeInstallerTools::setRequirement(const QByteArray &text)
{
    writeFile(m_dir + QStringLiteral("/requirement"), text);
}

// Setting AssessOpen to 3 writes "3" to exit-open, and the next spctl run of that type exits 3.
// Writing 0 makes the step succeed again. Codes belong in 0 to 255, the range a process can
// report.
void FakeInstallerTools::setExitCode(Step step, int code)
{
    writeFile(m_dir + QStringLiteral("/exit-") + QLatin1String(stepName(step)),
              QByteArray::number(code));
}

QList<QStringList> FakeInstallerTools::runs() const
{
    QList<QStringList> all;
    QFile log(m_dir + QStringLiteral("/log"));
    if (log.open(QIODevice::ReadOnly)) {
        // The log ends in a newline, so the last piece is empty and is skipped. Empty arguments
        // inside a line are kept, which keeps the positions of the later ones right.
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (!line.isEmpty()) {
                all << QString::fromUtf8(line).split(QLatin1Char('\t'));
            }
        }
    }
    return all;
}

QList<QStringList> FakeInstallerTools::runs(const QString &tool) const
{
    QList<QStringList> found;
    for (const QStringList &run : runs()) {
        if (run.value(0) == tool) {
            found << run;
        }
    }
    return found;
}

// Lists attempts, including those that exited with an error; mounted() tells what is really gone.
// The point is taken from the argument right after "detach", so an option placed there would be
// returned instead.
QStringList FakeInstallerTools::detached() const
{
    QStringList points;
    for (const QStringList &run : runs(QStringLiteral("hdiutil"))) {
        if (run.value(1) == QLatin1String("detach")) {
            points << run.value(2);
        }
    }
    return points;
}

// Looks only at the top level of the fake /Volumes; an image that a set attach output mounted
// elsewhere does not appear.
QStringList FakeInstallerTools::mounted() const
{
    return QDir(m_volumes).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace kelvo::test
