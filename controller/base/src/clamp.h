// Clamping a value into an inclusive range, for the controller's settings and outputs.
#pragma once

#include <algorithm>

namespace libbase {

// min(max(value, low), high): when low > high, high wins. A NaN value stays NaN, so callers
// that must never pass a NaN on check for it themselves.
template <typename T>
T clamp(T value, T low, T high) {
  return std::min(std::max(value, low), high);
}

}  // namespace libbase
