#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kelvo {

// The failure of the child-process runner, the engine commands and the services that
// carry a ready message; its description is what screens show in their status lines.
class CLIError : public QException
{
public:
    enum class Kind {
        NonZeroExit,
        ParseFailed,
        AdminRequired,
        MoleNotFound,
        TimedOut,
        EmptyOutput,
        Cancelled,
    };

    static CLIError nonZeroExit(qint64 status, const QString &output);
    static CLIError parseFailed(const QString &text);
    static CLIError adminRequired(const QString &message);
    static CLIError moleNotFound() { return CLIError(Kind::MoleNotFound); }
    static CLIError timedOut() { return CLIError(Kind::TimedOut); }
    static CLIError emptyOutput() { return CLIError(Kind::EmptyOutput); }
    static CLIError cancelled() { return CLIError(Kind::Cancelled); }

    Kind kind() const { return m_kind; }
    qint64 exitStatus() const { return m_status; }
    // The carried text: a non-zero exit's output, a parse problem or a ready message.
    const QString &text() const { return m_text; }

    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    CLIError *clone() const override { return new CLIError(*this); }

private:
    explicit CLIError(Kind kind, qint64 status = 0, const QString &text = QString());

    Kind m_kind;
    qint64 m_status = 0;
    QString m_text;
    QByteArray m_what;
};

} // namespace kelvo
