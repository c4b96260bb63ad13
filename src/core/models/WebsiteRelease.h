#pragma once

#include "core/models/JsonReader.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <optional>

namespace kelvo {

// One release of Kelvo as the maker's release feed announces it. Releases are told apart by
// `build` alone.
struct WebsiteRelease
{
    QString version;
    qint64 build = 0;
    // SHA-256 of the release's disk image, hexadecimal.
    QString sha256;

    template <typename Self, typename Visit> static void fields(Self &self, Visit &&visit)
    {
        visit(QStringLiteral("version"), self.version);
        visit(QStringLiteral("build"), self.build);
        visit(QStringLiteral("sha256"), self.sha256);
    }
    static WebsiteRelease decode(const JsonReader &json)
    {
        return json.decodeFields<WebsiteRelease>();
    }
    // One JSON object with all three keys (others ignored); throws JsonError otherwise.
    static WebsiteRelease decodeDocument(const QByteArray &bytes);

    // Whether this release is newer than the installed version and build. Throws
    // UrlError::CannotParseResponse when the record or the installed version is not valid:
    // builds above 0, a digest of 64 hexadecimal digits, both versions three plain numbers.
    // The build decides only between equal versions.
    bool newer(const QString &installedVersion, qint64 installedBuild) const;

    // The three numbers of a version written exactly as "N.N.N" (no sign, no leading zero, no
    // space); throws UrlError::CannotParseResponse otherwise.
    static std::array<qint64, 3> parts(const QString &version);

    // A base-10 64-bit integer: one optional sign, then digits only.
    static std::optional<qint64> integer(QStringView text);
    // A build number from an Info value: the integer of a text, else 0.
    static qint64 buildNumber(const QVariant &value);
};

} // namespace kelvo
