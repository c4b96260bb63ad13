#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kelvo {

// The system refused to start a child process (missing or non-executable file, no pipes or
// processes left). Carries the system's error number; deliberately not a CLIError, so callers
// can tell "could not start" from "ran and failed".
class LaunchError : public QException
{
public:
    LaunchError(int errorNumber, const QString &executable);

    int errorNumber() const { return m_errno; }
    const QString &executable() const { return m_executable; }
    // "Could not start /path: No such file or directory"
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    LaunchError *clone() const override { return new LaunchError(*this); }

private:
    int m_errno;
    QString m_executable;
    QByteArray m_what;
};

} // namespace kelvo
