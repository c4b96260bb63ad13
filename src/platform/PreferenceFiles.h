#pragma once

#include "platform/FileSystem.h"
#include "platform/PreferenceDomains.h"
#include "platform/PropertyList.h"

#include <QHash>
#include <QVariantMap>

namespace kelvo {

// Preference domains kept as property-list files, one per domain ("<domain>.plist", the
// any-application domain ".GlobalPreferences.plist") under the preferences root. A file is
// read in either format and written back in its own (binary when new) with every other key
// kept; a file that is there but cannot be read or parsed is never written over. Forced values
// come from the same files under the managed root: the user's folder there, then the root.
class PreferenceFiles final : public PreferenceDomains
{
public:
    // Entries of the system path table; "~" stands for the home folder.
    static constexpr const char *kPreferencesRoot = "~/Library/Preferences";
    static constexpr const char *kManagedRoot = "/Library/Managed Preferences";

    explicit PreferenceFiles(FileSystem &fileSystem = FileSystem::system());

    // Letters, digits, ".", "-" and "_", not beginning with ".": a name that stays a file
    // name inside the root. The any-application domain is accepted too.
    bool accepts(const QString &domain) const override;
    bool synchronize(const QString &domain) override;
    bool isForced(const QString &key, const QString &domain) override;
    std::optional<QVariant> value(const QString &key, const QString &domain) override;
    void setValue(const QString &key, const std::optional<QVariant> &value,
                  const QString &domain) override;

    static QString preferencesRoot();
    static QString managedRoot();
    // The domain's file under `root`.
    static QString fileName(const QString &domain);

private:
    struct Domain
    {
        QVariantMap values;
        PropertyList::Format format = PropertyList::Format::Binary;
        bool loaded = false;
        QHash<QString, std::optional<QVariant>> pending;
    };
    struct FileRead
    {
        bool ok = false;
        bool exists = false;
        QVariantMap values;
        PropertyList::Format format = PropertyList::Format::Binary;
    };

    FileRead readFile(const QString &path);
    bool load(const QString &domain, Domain &entry);

    FileSystem &m_fileSystem;
    QHash<QString, Domain> m_domains;
};

} // namespace kelvo
