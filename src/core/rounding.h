#pragma once
// Turning a computed real amount into whole money units: the nearest integer,
// halves away from zero (2.5 -> 3, -2.5 -> -3), held inside the 64-bit range
// (beyond it the nearest limit) and 0 for a value that is not a number. Plain
// casts and llround are undefined outside the range, so every such conversion
// goes through here.
#include <cmath>
#include <cstdint>
#include <limits>

namespace orv {

inline std::int64_t round_to_i64(double x) {
  if (std::isnan(x)) return 0;
  double r = std::round(x);
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

}  // namespace orv
