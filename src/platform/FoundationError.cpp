/*
 * Turns an error code into the sentence users see and stores it in the exception as UTF-8 when
 * that is built.
 */
#include "platform/FoundationError.h"

namespace kelvo {

// The text is made here because what() is noexcept and only returns a pointer into m_what, which
// stays valid as long as the exception does.
FoundationError::FoundationError(Code code) : m_code(code), m_what(description(code).toUtf8())
{
}

QString FoundationError::description(Code code)
{
    switch (code) {
    case FileNoSuchFile:
        return QStringLiteral("The file doesn’t exist.");
    case FileReadUnknown:
        return QStringLiteral("The file couldn’t be opened.");
    case FileReadNoPermission:
        return QStringLiteral(
            "The file couldn’t be opened because you don’t have permission to view it.");
    case FileWriteUnknown:
        return QStringLiteral("The file couldn’t be saved.");
    case FileWriteNoPermission:
        return QStringLiteral("The file couldn’t be saved because you don’t have permission.");
    case FileWriteInvalidFileName:
        return QStringLiteral("The file name is invalid.");
    case PropertyListReadCorrupt:
        return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
    }
    // Reached only by a value that matches no enumerator, such as a cast integer.
    return QStringLiteral("The operation couldn’t be completed.");
}

} // namespace kelvo
