#pragma once

#include "core/services/QuietPrefs.h"
#include "platform/PreferenceDomains.h"

namespace kelvo {

// Quiet's preference rows in other applications' preference domains, for the current user.
// Every write is proved by reading it back.
class MacPreferences final : public QuietPrefs
{
public:
    explicit MacPreferences(PreferenceDomains &store = PreferenceDomains::shared());

    // The tweak's domain: "global" is the any-application domain. A restriction (no domain)
    // or a name the store cannot hold fails with "no permission to write".
    QString domain(const QuietTweak &tweak) const;

    std::optional<bool> read(const QuietTweak &tweak) override;
    void write(std::optional<bool> value, const QuietTweak &tweak) override;

private:
    PreferenceDomains &m_store;
};

} // namespace kelvo
