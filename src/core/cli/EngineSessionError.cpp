/*
 * Builds the message of a terminal-session failure once, at construction, by joining wording
 * chosen by kind with the system's text for the error number.
 */
#include "core/cli/EngineSessionError.h"

namespace kelvo {

EngineSessionError::EngineSessionError(Kind kind, int errorNumber)
    : m_kind(kind), m_errno(errorNumber)
{
    // Both members must be set first, as errorDescription() reads them; what() later points into
    // these stored bytes.
    m_what = errorDescription().toUtf8();
}

QString EngineSessionError::errorDescription() const
{
    switch (m_kind) {
    case Kind::FileReadUnknown:
        return QStringLiteral("Kelvo couldn’t read from its engine: %1")
            .arg(qt_error_string(m_errno));
    case Kind::WriteFailed:
        return QStringLiteral("Kelvo couldn’t answer its engine: %1").arg(qt_error_string(m_errno));
    }
    return QString();
}

} // namespace kelvo
