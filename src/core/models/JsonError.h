#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kelvo {

// A JSON document that is not of the record's shape: unreadable, a missing required key,
// or one value of the wrong type anywhere in it. The description names the place.
class JsonError : public QException
{
public:
    explicit JsonError(const QString &description);

    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    JsonError *clone() const override { return new JsonError(*this); }

private:
    QString m_description;
    QByteArray m_what;
};

} // namespace kelvo
