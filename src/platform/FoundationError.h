#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kelvo {

// A file or property-list failure of the kind the system's Foundation reports: a fixed code and
// no further information. Users see the standard text of the code.
class FoundationError : public QException
{
public:
    enum Code {
        FileNoSuchFile = 4,
        FileReadUnknown = 256,
        FileReadNoPermission = 257,
        FileWriteUnknown = 512,
        FileWriteNoPermission = 513,
        FileWriteInvalidFileName = 514,
        PropertyListReadCorrupt = 3840,
    };

    explicit FoundationError(Code code);

    Code code() const { return m_code; }
    // The text users see for the code.
    QString description() const { return description(m_code); }
    static QString description(Code code);

    const char *what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    FoundationError *clone() const override { return new FoundationError(*this); }

private:
    Code m_code;
    QByteArray m_what;
};

} // namespace kelvo
