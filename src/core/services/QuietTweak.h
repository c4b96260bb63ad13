#pragma once

#include "core/services/QuietCategory.h"

#include <QString>

#include <optional>

namespace kelvo {

// One row of the tweak catalogue: a preference of another application (with its domain) or,
// without a domain, a restriction carried by the configuration profile.
struct QuietTweak
{
    QuietCategory category = QuietCategory::Intelligence;
    QString title;
    // The preference or restriction key; unique across the catalogue.
    QString key;
    // The application's identifier, or "global" for the domain every application reads.
    std::optional<QString> domain;
    // What applying the tweak writes.
    bool value = false;

    const QString &id() const { return key; }
    bool isRestriction() const { return !domain; }

    friend bool operator==(const QuietTweak &, const QuietTweak &) = default;
};

} // namespace kelvo
