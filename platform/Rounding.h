#pragma once

#include <cmath>
#include <cstdint>

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 7.5 -> 8).
// std::nearbyint does this under the default rounding mode, which nothing here changes.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }
