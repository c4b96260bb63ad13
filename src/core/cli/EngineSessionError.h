#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kelvo {

// A system failure of the interactive removal's terminal session: the pseudo-terminal could
// not be opened, waiting on or reading the engine's output failed, or the answer to the
// engine's prompt could not be written. Carries the system's error number.
class EngineSessionError : public QException
{
public:
    enum class Kind {
        FileReadUnknown, // no terminal, or the engine's output could not be read
        WriteFailed,     // the confirming keypress did not reach the engine
    };

    EngineSessionError(Kind kind, int errorNumber);

    Kind kind() const { return m_kind; }
    int errorNumber() const { return m_errno; }
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    EngineSessionError *clone() const override { return new EngineSessionError(*this); }

private:
    Kind m_kind;
    int m_errno;
    QByteArray m_what;
};

} // namespace kelvo
