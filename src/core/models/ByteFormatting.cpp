#include "core/models/ByteFormatting.h"

#include "core/cli/EngineDisplay.h"

#include <QRegularExpression>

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

QString grouped(quint64 value)
{
    QString digits = QString::number(value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return digits;
}

} // namespace

std::optional<qint64> parseSizeToken(const QString &text)
{
    static const QRegularExpression token =
        EngineDisplay::unicodeRegex(QStringLiteral("([0-9]*\\.?[0-9]+)\\s*(B|KB|MB|GB|TB)"));

    const QString upper = text.trimmed().toUpper();
    const QRegularExpressionMatch match = token.match(upper);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString matched = match.captured(0);
    QString number;
    for (const QChar c : matched) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) {
            number.append(c);
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }

    double multiplier = 1;
    if (matched.contains(QLatin1String("TB"))) {
        multiplier = 1e12;
    } else if (matched.contains(QLatin1String("GB"))) {
        multiplier = 1e9;
    } else if (matched.contains(QLatin1String("MB"))) {
        multiplier = 1e6;
    } else if (matched.contains(QLatin1String("KB"))) {
        multiplier = 1e3;
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double product = value * multiplier;
    // 2^63 is exactly representable; anything at or above it would wrap.
    if (!(product < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::round(product));
}

QString fileSize(qint64 bytes)
{
    const bool negative = bytes < 0;
    const quint64 magnitude =
        negative ? quint64(0) - static_cast<quint64>(bytes) : static_cast<quint64>(bytes);

    for (std::size_t u = 0; u < kUnits.size(); ++u) {
        const Unit &unit = kUnits[u];
        const quint64 scale = powerOfTen(unit.decimals);
        const quint64 step = unit.divisor / scale;
        // Rounded to the unit's decimals, half up, without overflowing near the top.
        quint64 scaled = magnitude / step;
        if ((magnitude % step) * 2 >= step) {
            ++scaled;
        }
        const bool last = u + 1 == kUnits.size();
        if (!last && scaled >= 1000 * scale) {
            continue;
        }
        QString text = grouped(scaled / scale);
        quint64 fraction = scaled % scale;
        int decimals = unit.decimals;
        while (decimals > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }
        if (decimals > 0) {
            text += QLatin1Char('.') +
                    QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
        }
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
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

} // namespace kelvo::ByteFormatting
