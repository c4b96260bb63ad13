#pragma once

#include <QFuture>

#include <optional>

namespace kelvo {

// A rough download speed: one GET of 5,000,000 bytes from a speed-test endpoint, timed over the
// whole request. The bytes are counted as they arrive and dropped.
namespace NetworkSpeedTest {

inline constexpr const char *kAddressKey = "kelvo.network.speedTestAddress";
inline constexpr const char *kDefaultAddress = "https://speed.cloudflare.com";
inline constexpr qint64 kBytes = 5000000;

// GUI thread; the future ends on the GUI thread and never fails. Megabits per second (bytes × 8
// ÷ seconds ÷ 1,000,000), counting at most 5,000,000 bytes; nothing for a non-2xx answer, no
// answer or a time-out. A 2xx answer cut short still gives a speed from what arrived.
QFuture<std::optional<double>> roughMbps();

// What roughMbps() computes from: the bytes counted and the seconds the request took.
struct Measurement
{
    qint64 bytes = 0;
    double seconds = 0;
};
QFuture<std::optional<Measurement>> measure();

// The speed for a byte count and the seconds it took; nothing unless the time is above 0.
std::optional<double> megabits(qint64 bytes, double seconds);

} // namespace NetworkSpeedTest
} // namespace kelvo
