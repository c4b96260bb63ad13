/*
 * Turns size texts into byte counts and byte counts into size texts. Parsing scans for a number
 * with a unit, converts the digits and scales them by a decimal multiplier. Formatting works in
 * integers, walking a unit table from smallest to largest until the rounded value fits. The
 * functions share no mutable state.
 */
#include "core/models/ByteFormatting.h"

#include "core/models/TextLines.h"

#include <array>
#include <cmath>
#include <limits>

namespace kelvo::ByteFormatting {
namespace {

struct Unit
{
    const char *name;
    quint64 divisor;
    int decimals;
};

// Must stay in ascending order with the largest unit last: fileSize() takes the first unit that
// fits. Each divisor must be divisible by ten to the power of its decimals.
constexpr std::array<Unit, 4> kUnits{{
    {"KB", 1000ULL, 0},
    {"MB", 1000000ULL, 1},
    {"GB", 1000000000ULL, 2},
    {"TB", 1000000000000ULL, 2},
}};

quint64 powerOfTen(int exponent)
{
    quint64 value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= 10;
    }
    return value;
}

// Inserts from the right, so positions still to come stay valid: 1234567 becomes "1234,567", then
// "1,234,567".
QString grouped(quint64 value)
{
    QString digits = QString::number(value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return digits;
}

// ASCII digits with at most one ".": up to 15 digits a quotient of two exact doubles, which
// rounds as the full conversion does; longer numbers take the full conversion.
std::optional<double> decimal(QStringView number)
{
    quint64 mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (const QChar c : number) {
        if (c == QLatin1Char('.')) {
            point = true;
            continue;
        }
        mantissa = mantissa * 10 + (c.unicode() - u'0');
        ++digits;
        decimals += point ? 1 : 0;
        if (digits > 15) {
            bool ok = false;
            const double value = number.toDouble(&ok);
            return ok ? std::optional<double>(value) : std::nullopt;
        }
    }
    // "12.5" arrives here as mantissa 125 with one decimal, giving 125 / 10.
    return double(mantissa) / double(powerOfTen(decimals));
}

} // namespace

std::optional<qint64> parseSizeToken(QStringView text)
{
    // Scanned by hand: the first number ("12", "12.5", ".5") followed, after blanks, by B,
    // KB, MB, GB or TB in any letter case.
    const auto digit = [&text](qsizetype i) {
        return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    };
    const auto letter = [&text](qsizetype i) -> char16_t {
        if (i >= text.size()) {
            return 0;
        }
        const char16_t c = text[i].unicode();
        return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
    };
    // A number without a usable unit doesn't end the search: in "12 items, 5 MB" the starts at
    // "12" and "2" fail and "5 MB" is found.
    for (qsizetype start = 0; start < text.size(); ++start) {
        if (!digit(start) && text[start] != QLatin1Char('.')) {
            continue;
        }
        qsizetype end = start;
        while (digit(end)) {
            ++end;
        }
        if (end < text.size() && text[end] == QLatin1Char('.') && digit(end + 1)) {
            end += 2;
            while (digit(end)) {
                ++end;
            }
        } else if (end == start) {
            continue; // a lone "."
        }
        qsizetype unit = end;
        while (unit < text.size() && TextLines::isRegexSpace(text[unit].unicode())) {
            ++unit;
        }
        double multiplier = 1;
        switch (letter(unit)) {
        case u'B':
            break;
        case u'K':
            multiplier = 1e3;
            break;
        case u'M':
            multiplier = 1e6;
            break;
        case u'G':
            multiplier = 1e9;
            break;
        case u'T':
            multiplier = 1e12;
            break;
        default:
            continue;
        }
        // A bare B is complete by itself, while K, M, G and T count only with a B right after
        // them.
        if (multiplier != 1 && letter(unit + 1) != u'B') {
            continue;
        }
        const std::optional<double> value = decimal(text.sliced(start, end - start));
        if (!value || !std::isfinite(*value)) {
            return std::nullopt;
        }
        const double product = *value * multiplier;
        // 2^63 is exactly representable; anything at or above it would wrap.
        if (!(product < 9223372036854775808.0)) {
            return std::nullopt;
        }
        return static_cast<qint64>(std::round(product));
    }
    return std::nullopt;
}

QString fileSize(qint64 bytes)
{
    const bool negative = bytes < 0;
    // Negating as unsigned keeps the lowest qint64 defined; its magnitude, 2^63, doesn't fit the
    // signed type.
    const quint64 magnitude =
        negative ? quint64(0) - static_cast<quint64>(bytes) : static_cast<quint64>(bytes);

    for (std::size_t u = 0; u < kUnits.size(); ++u) {
        const Unit &unit = kUnits[u];
        const quint64 scale = powerOfTen(unit.decimals);
        // The bytes in one unit of the last decimal shown: for MB, 1000000 / 10 = 100000, so
        // 1550000 bytes scale to 15, round up to 16 and read "1.6 MB".
        const quint64 step = unit.divisor / scale;
        // Rounded to the unit's decimals, half up, without overflowing near the top.
        quint64 scaled = magnitude / step;
        if ((magnitude % step) * 2 >= step) {
            ++scaled;
        }
        const bool last = u + 1 == kUnits.size();
        // Tested after rounding, so 999500 bytes, which round to 1000 KB, move on and read "1 MB".
        // The last unit takes whatever is left.
        if (!last && scaled >= 1000 * scale) {
            continue;
        }
        QString text = grouped(scaled / scale);
        quint64 fraction = scaled % scale;
        int decimals = unit.decimals;
        // In GB, a fraction of 50 shrinks to 5 with one decimal, while 5 keeps two and is padded
        // to "05" below.
        while (decimals > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }
        if (decimals > 0) {
            text += QLatin1Char('.') +
                    QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
        }
        // A negative count that rounds to zero loses its sign: -400 gives "0 KB".
        if (negative && scaled != 0) {
            text.prepend(QLatin1Char('-'));
        }
        return text + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    return QString(); // not reached: the last unit always returns
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1000) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    return fileSize(bytes);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Only operands of the same sign can overflow, so the sign of b alone tells which limit was
    // passed.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

} // namespace kelvo::ByteFormatting
