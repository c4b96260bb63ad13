// The release feed's record (before the first NUL) against an installed version: "N.N.N",
// a line feed and the build (after it). The record decodes strictly and is written back to
// the same document; `newer` either refuses or answers, and never calls both sides newer.
#include "core/models/WebsiteRelease.h"
#include "core/models/JsonError.h"
#include "core/models/JsonWriter.h"
#include "platform/UrlError.h"

#include <QJsonDocument>

#include "support/FuzzInput.h"

namespace {

using namespace kelvo;

void checkInteger(const QString &text)
{
    const std::optional<qint64> value = WebsiteRelease::integer(text);
    if (value) {
        bool ok = false;
        KELVO_FUZZ_CHECK(text.toLongLong(&ok) == *value && ok);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [record, installed] = fuzz::split(data, size);
    const QString installedText = QString::fromUtf8(installed);
    const QString installedVersion = installedText.section(QLatin1Char('\n'), 0, 0);
    const QString buildText = installedText.section(QLatin1Char('\n'), 1);
    checkInteger(buildText);
    const qint64 installedBuild = WebsiteRelease::integer(buildText).value_or(0);

    try {
        const std::array<qint64, 3> parts = WebsiteRelease::parts(installedVersion);
        KELVO_FUZZ_CHECK(QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]) ==
                         installedVersion);
    } catch (const UrlError &) {
    }

    WebsiteRelease release;
    try {
        release = WebsiteRelease::decodeDocument(record);
    } catch (const JsonError &) {
        return 0;
    }
    const QJsonObject once = JsonWriter::encodeFields(release);
    const WebsiteRelease again =
        WebsiteRelease::decodeDocument(QJsonDocument(once).toJson(QJsonDocument::Compact));
    KELVO_FUZZ_CHECK(JsonWriter::encodeFields(again) == once);

    try {
        const bool newer = release.newer(installedVersion, installedBuild);
        const WebsiteRelease mine{installedVersion, installedBuild, release.sha256};
        KELVO_FUZZ_CHECK(!(newer && mine.newer(release.version, release.build)));
        KELVO_FUZZ_CHECK(!release.newer(release.version, release.build));
    } catch (const UrlError &) {
    }
    return 0;
}
