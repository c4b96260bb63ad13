/*
 * Decides whether an announced release is newer than the installed one, after reading it from
 * JSON. newer() first validates builds, digest and both versions, and throws on the first bad one,
 * so the comparison sees only well-formed numbers. parts() relies on integer() for each piece of a
 * version and adds stricter rules of its own.
 */
#include "core/models/WebsiteRelease.h"

#include "platform/UrlError.h"

#include <limits>

namespace kelvo {
namespace {

[[noreturn]] void invalid()
{
    throw UrlError(UrlError::CannotParseResponse);
}

bool isHexDigest(const QString &text)
{
    // Characters outside ASCII take several UTF-8 bytes, so a shorter text can reach 64 here, but
    // the loop below then refuses it.
    if (text.toUtf8().size() != 64) {
        return false;
    }
    for (const QChar c : text) {
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

} // namespace

WebsiteRelease WebsiteRelease::decodeDocument(const QByteArray &bytes)
{
    return JsonReader::decodeDocument<WebsiteRelease>(bytes);
}

std::optional<qint64> WebsiteRelease::integer(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, whose range holds the 64-bit minimum too.
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c.unicode() - u'0';
        // Checked before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, the digit 8 gives a limit of the same number and lands exactly on
        // the minimum, while 9 gives a limit of -922337203685477579 and is refused.
        if (value < (min + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
        if (value == min) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

qint64 WebsiteRelease::buildNumber(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString) {
        return 0;
    }
    return integer(value.toString()).value_or(0);
}

std::array<qint64, 3> WebsiteRelease::parts(const QString &version)
{
    const QStringList pieces = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    QList<qint64> numbers;
    for (const QString &piece : pieces) {
        if (const std::optional<qint64> number = integer(piece)) {
            numbers << *number;
        }
    }
    if (pieces.size() != 3 || numbers.size() != 3) {
        invalid();
    }
    // The comparison with the plain text cannot catch this case: "1.-2.3" would be written back
    // unchanged.
    for (const qint64 number : numbers) {
        if (number < 0) {
            invalid();
        }
    }
    // Written back plainly, the text must come out the same: no sign, no leading zero.
    const QString plain =
        QStringLiteral("%1.%2.%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]);
    if (plain != version) {
        invalid();
    }
    return {numbers[0], numbers[1], numbers[2]};
}

bool WebsiteRelease::newer(const QString &installedVersion, qint64 installedBuild) const
{
    if (build <= 0 || installedBuild <= 0) {
        invalid();
    }
    if (!isHexDigest(sha256)) {
        invalid();
    }
    const std::array<qint64, 3> installed = parts(installedVersion);
    const std::array<qint64, 3> release = parts(version);
    // Arrays compare number by number from the left, so 1.9.0 is older than 1.10.0.
    if (installed == release) {
        return installedBuild < build;
    }
    return installed < release;
}

} // namespace kelvo
