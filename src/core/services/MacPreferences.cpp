/*
 * Resolves a tweak to a preference domain, then reads or writes one boolean there through the
 * store. Refusals and failures are thrown as FoundationError. Because write() checks itself
 * through read(), the errors of read() can come out of a write as well.
 */
#include "core/services/MacPreferences.h"

#include "platform/FoundationError.h"

namespace kelvo {

MacPreferences::MacPreferences(PreferenceDomains &store) : m_store(store)
{
}

QString MacPreferences::domain(const QuietTweak &tweak) const
{
    if (!tweak.domain) {
        throw FoundationError(FoundationError::FileWriteNoPermission);
    }
    if (*tweak.domain == QStringLiteral("global")) {
        return PreferenceDomains::kAnyApplication;
    }
    // Only "global" names the any-application domain.
    if (*tweak.domain == PreferenceDomains::kAnyApplication || !m_store.accepts(*tweak.domain)) {
        throw FoundationError(FoundationError::FileWriteNoPermission);
    }
    return *tweak.domain;
}

std::optional<bool> MacPreferences::read(const QuietTweak &tweak)
{
    const QString name = domain(tweak);
    if (!m_store.synchronize(name)) {
        throw FoundationError(FoundationError::FileReadNoPermission);
    }
    // A value management forces cannot be changed, so it is not offered as readable either.
    if (m_store.isForced(tweak.key, name)) {
        throw FoundationError(FoundationError::FileReadNoPermission);
    }
    const std::optional<QVariant> value = m_store.value(tweak.key, name);
    // An absent key is a normal answer, distinct from false.
    if (!value) {
        return std::nullopt;
    }
    // No conversion is tried: a stored integer 1 is reported as corrupt, not read as true.
    if (value->metaType().id() != QMetaType::Bool) {
        throw FoundationError(FoundationError::PropertyListReadCorrupt);
    }
    return value->toBool();
}

void MacPreferences::write(std::optional<bool> value, const QuietTweak &tweak)
{
    const QString name = domain(tweak);
    m_store.setValue(tweak.key, value ? std::optional<QVariant>(*value) : std::nullopt, name);
    if (!m_store.synchronize(name)) {
        throw FoundationError(FoundationError::FileWriteUnknown);
    }
    // The optionals are compared whole, so writing false and finding no value counts as a failure,
    // as does clearing a key that still has one.
    if (read(tweak) != value) {
        throw FoundationError(FoundationError::FileWriteUnknown);
    }
}

} // namespace kelvo
