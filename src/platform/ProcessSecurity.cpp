/*
 * Gives fixed answers to both questions, whatever entitlement name is passed.
 */
#include "platform/ProcessSecurity.h"

namespace kelvo::ProcessSecurity {

bool accessibilityTrusted()
{
    return false;
}

std::optional<QVariant> entitlement(const QString &)
{
    return std::nullopt;
}

} // namespace kelvo::ProcessSecurity
