#pragma once

#include <QString>

namespace kelvo {

// A number with a fixed count of decimals as printf's "%.*f" writes it in the C locale: ties of
// the exact binary value go to even, and the decimal separator is always a point.
QString fixedPoint(double value, int decimals);

} // namespace kelvo
