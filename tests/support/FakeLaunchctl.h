#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kelvo::test {

// A launchctl that keeps the user domain's overrides in a file: "print-disabled" prints them,
// "print" prints the loaded jobs, "enable" and "disable" change them. While alive it stands in
// for "/bin/launchctl" in the SystemTools table. Every run is logged.
class FakeLaunchctl
{
public:
    FakeLaunchctl();
    ~FakeLaunchctl();
    FakeLaunchctl(const FakeLaunchctl &) = delete;
    FakeLaunchctl &operator=(const FakeLaunchctl &) = delete;

    QString path() const { return m_dir + QStringLiteral("/launchctl"); }

    // The overrides kept now (label → enabled).
    void setOverrides(const QMap<QString, bool> &overrides);
    QMap<QString, bool> overrides() const;
    // The labels "print" lists as loaded jobs.
    void setLoaded(const QStringList &labels);

    // What "enable" and "disable" do to the overrides.
    enum class Apply {
        Wanted,   // the asked state
        Nothing,  // leave them as they are
        Opposite, // the other state
        Clear,    // forget every override
    };
    void setApply(Apply apply);
    // The command ("print-disabled", "print", "enable", "disable") exits with the status.
    void failWith(const QString &command, int status);
    // The command sleeps that long before it answers.
    void sleepIn(const QString &command, double seconds);

    // Every run's arguments, joined by blanks, oldest first.
    QStringList calls() const;
    // Only the runs that change something.
    QStringList switches() const;

private:
    QString m_dir;
};

} // namespace kelvo::test
