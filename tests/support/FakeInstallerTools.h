#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::test {

// Stand-ins for the installer's system tools, through the system-tool table, with the
// "/Volumes" folder of the path table in a test folder. Every run is logged.
//
// - hdiutil attach: copies the image folder (setImage) to volumes()/<volume name> and prints
//   the attach property list naming it; with a text set by setAttachOutput, prints that and
//   mounts the image at each mount point it names. hdiutil detach: removes that copy (inside
//   the test home only).
// - codesign -dr -: prints the designated requirement (setRequirement) on standard output
//   and an "Executable=" line on standard error; codesign --verify: checks nothing.
// - spctl --assess: checks nothing.
// - ditto <from> <to>: copies the folder.
// Each step exits 0 unless set otherwise; every setting is read when the tool runs.
// For the installer's own tests and those of the self-update.
class FakeInstallerTools
{
public:
    // The steps whose exit status can be set.
    enum class Step {
        Attach,
        Detach,
        Copy,
        Requirement,
        VerifySignature,
        AssessOpen,
        AssessExecute
    };

    FakeInstallerTools();
    ~FakeInstallerTools();
    FakeInstallerTools(const FakeInstallerTools &) = delete;
    FakeInstallerTools &operator=(const FakeInstallerTools &) = delete;

    // The test's "/Volumes".
    QString volumes() const { return m_volumes; }
    // The folder whose content a successful attach mounts, and the volume's name.
    void setImage(const QString &folder, const QString &volumeName = QStringLiteral("Kelvo"));
    // The attach output instead of the generated one; "@VOLUMES@" stands for volumes().
    void setAttachOutput(const QByteArray &text);
    void setRequirement(const QByteArray &text);
    void setExitCode(Step step, int code);

    // One entry per run: the tool's name, then its arguments.
    QList<QStringList> runs() const;
    QList<QStringList> runs(const QString &tool) const;
    // The mount points detached, in order.
    QStringList detached() const;
    // What is still mounted under volumes().
    QStringList mounted() const;

    static QByteArray defaultRequirement();

private:
    QString m_dir;
    QString m_volumes;
};

} // namespace kelvo::test
