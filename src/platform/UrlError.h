#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kelvo {

// A failure of the kind the system's URL loading reports: a fixed code, no further
// information.
class UrlError : public QException
{
public:
    enum Code {
        BadServerResponse = -1011,
        CannotParseResponse = -1017,
        DataLengthExceedsMaximum = -1103,
    };

    explicit UrlError(Code code);

    Code code() const { return m_code; }
    QString description() const;

    const char *what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    UrlError *clone() const override { return new UrlError(*this); }

private:
    Code m_code;
    QByteArray m_what;
};

} // namespace kelvo
