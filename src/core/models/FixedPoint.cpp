#include "core/models/FixedPoint.h"

#include <charconv>

namespace kelvo {

QString fixedPoint(double value, int decimals)
{
    // to_chars never consults the locale (QString::asprintf rounds ties away from zero).
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace kelvo
