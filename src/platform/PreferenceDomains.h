#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kelvo {

// Other applications' preference domains for the current user and any host, as the system
// keeps them. A change made with setValue() takes effect with the next synchronize().
class PreferenceDomains
{
public:
    // The domain every application reads.
    static inline const QString kAnyApplication = QStringLiteral(".GlobalPreferences");

    virtual ~PreferenceDomains() = default;

    // Whether the store can hold a domain of this name.
    virtual bool accepts(const QString &domain) const = 0;
    // Writes the domain's pending changes, then reads it afresh; false when either fails.
    virtual bool synchronize(const QString &domain) = 0;
    // Whether management (an administrator or a profile) forces the key's value.
    virtual bool isForced(const QString &key, const QString &domain) = 0;
    // The key's value; none when it is not set.
    virtual std::optional<QVariant> value(const QString &key, const QString &domain) = 0;
    // Sets the key, or removes it when there is no value.
    virtual void setValue(const QString &key, const std::optional<QVariant> &value,
                          const QString &domain) = 0;

    // The store of this machine.
    static PreferenceDomains &shared();
};

} // namespace kelvo
