/*
 * Stores the description as UTF-8 too, because what() returns a pointer into those bytes.
 */
#include "core/models/JsonError.h"

namespace kelvo {

JsonError::JsonError(const QString &description)
    : m_description(description), m_what(description.toUtf8())
{
}

} // namespace kelvo
