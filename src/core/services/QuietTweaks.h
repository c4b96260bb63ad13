#pragma once

#include "core/services/QuietPrefs.h"
#include "core/services/QuietTweak.h"
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

// Applies Quiet's preference rows with an undo record and restores them from it. The record
// ("undo.json") keeps, per key, the value before Quiet changed it and the value written; it is
// saved before each write, so no changed preference is ever left without its entry. Restore
// writes a value back only where the preference still holds what Quiet wrote. Restriction rows
// are never touched here. Failures are thrown as FoundationError.
class QuietTweaks
{
public:
    struct Record
    {
        // Absent when the key was not set.
        std::optional<bool> original;
        bool applied = false;

        friend bool operator==(const Record &, const Record &) = default;
    };
    using Records = QMap<QString, Record>;

    // The undo file defaults to "Quiet/undo.json" in Kelvo's folder.
    explicit QuietTweaks(std::shared_ptr<QuietPrefs> prefs,
                         std::optional<QString> url = std::nullopt,
                         FileSystem &fileSystem = FileSystem::system());

    static QString defaultUrl();

    QuietPrefs &prefs() const { return *m_prefs; }
    const QString &url() const { return m_url; }

    // Writes the tweaks' values where they differ; the number written.
    int apply(const QList<QuietTweak> &tweaks);
    // Puts back recorded values that Quiet's value still holds; the number written.
    int restore();
    // Writes the record to the undo file, creating its folder.
    void save(const Records &records);

    // The file's form: a compact JSON object of key → {"original"?, "applied"}.
    static QByteArray encode(const Records &records);
    // Throws FoundationError (corrupt data) for anything else.
    static Records decode(const QByteArray &bytes);

private:
    Records load();

    std::shared_ptr<QuietPrefs> m_prefs;
    QString m_url;
    FileSystem &m_fileSystem;
};

} // namespace kelvo
