/*
 * Composes the text of a failed launch once, at construction, so what() can return stored bytes.
 */
#include "core/cli/LaunchError.h"

namespace kelvo {

LaunchError::LaunchError(int errorNumber, const QString &executable)
    : m_errno(errorNumber), m_executable(executable)
{
    m_what = errorDescription().toUtf8();
}

QString LaunchError::errorDescription() const
{
    // One arg() call fills both places, so a "%2" within the path stays untouched.
    return QStringLiteral("Could not start %1: %2").arg(m_executable, qt_error_string(m_errno));
}

} // namespace kelvo
