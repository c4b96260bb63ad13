/*
 * Both constructors store the UTF-8 text in m_what, so the pointer from what() stays valid while
 * the exception lives.
 */
#include "platform/SystemError.h"

namespace kelvo {

SystemError::SystemError(const QString &what, const QString &path, int errorNumber)
    : m_errno(errorNumber),
      m_description(QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(errorNumber)))
{
    m_what = m_description.toUtf8();
}

SystemError::SystemError(const QString &description) : m_description(description)
{
    m_what = m_description.toUtf8();
}

} // namespace kelvo
