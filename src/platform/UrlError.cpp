/*
 * Gives each error code a readable sentence, built once at construction and kept as UTF-8 bytes.
 */
#include "platform/UrlError.h"

namespace kelvo {

// m_code is declared before m_what, so description() already sees the code here.
UrlError::UrlError(Code code) : m_code(code), m_what(description().toUtf8())
{
}

QString UrlError::description() const
{
    switch (m_code) {
    case BadServerResponse:
        return QStringLiteral("The server returned an unexpected response.");
    case CannotParseResponse:
        return QStringLiteral("The server’s response couldn’t be read.");
    case DataLengthExceedsMaximum:
        return QStringLiteral("The server’s response is too long.");
    }
    return QStringLiteral("The operation couldn’t be completed.");
}

} // namespace kelvo
