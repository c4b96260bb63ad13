#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kelvo::ProcessSecurity {

// Whether the user let Kelvo control the computer through the accessibility interface. This
// desktop has no such trust list: never.
bool accessibilityTrusted();

// The value of one of the running app's entitlements: nothing when the system cannot be asked,
// an invalid QVariant when the app does not carry it. Apps here carry no entitlements the
// system could be asked about: always nothing.
std::optional<QVariant> entitlement(const QString &name);

} // namespace kelvo::ProcessSecurity
