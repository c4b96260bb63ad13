#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kelvo {

// A system call that failed (a file, a folder, a rename), with the system's reason. A
// QException, so it travels through futures as itself.
class SystemError : public QException
{
public:
    // "<what> <path>: <the system's text for errorNumber>"
    SystemError(const QString &what, const QString &path, int errorNumber);
    // A description of its own, for failures that carry no error number.
    explicit SystemError(const QString &description);

    int errorNumber() const { return m_errno; }
    const QString &errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    SystemError *clone() const override { return new SystemError(*this); }

private:
    int m_errno = 0;
    QString m_description;
    QByteArray m_what;
};

} // namespace kelvo
