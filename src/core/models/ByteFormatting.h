#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Size texts of engine output and of Kelvo's own rows; all units are decimal (1000-based)
// and nothing depends on the user's locale.
namespace kelvo::ByteFormatting {

// The first size token in the text ("12.5 GB", "3 kb", ".5MB", "512 B"), in bytes,
// rounded half away from zero; nothing when there is none or it does not fit 63 bits.
std::optional<qint64> parseSizeToken(QStringView text);

// File-style byte count with units KB to TB: "1 KB", "1.5 MB", "12.35 GB", "1,500 TB".
// KB has no decimals, MB one, GB and TB two; trailing zeros are dropped.
QString fileSize(qint64 bytes);

// A row's size text: the number and " B" below 1000 bytes, else fileSize().
QString sizeText(qint64 bytes);

// Sum of byte counts that stops at the 64-bit limits instead of wrapping.
qint64 saturatingAdd(qint64 a, qint64 b);

} // namespace kelvo::ByteFormatting
