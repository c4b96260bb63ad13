#pragma once

#include <QString>

#include <optional>

// The texts of live readings, shared by the menu-bar panel and Pulse. A missing reading is "—",
// never 0. Independent of the user's locale.
namespace kelvo::ReadingFormat {

// The engine's network rates are megabytes of 2^20 bytes per second.
inline constexpr double kBytesPerEngineMegabyte = 1048576.0;

// "%.0f%%": 49.6 gives "50%".
QString percent(std::optional<double> value);
// "%.0f°C".
QString degrees(std::optional<double> value);
// Bytes per second in decimal units: "%.2f MB/s" from 1,000,000, "%.1f KB/s" from 1,000, else
// "%.0f B/s".
QString speed(std::optional<double> bytesPerSecond);

} // namespace kelvo::ReadingFormat
