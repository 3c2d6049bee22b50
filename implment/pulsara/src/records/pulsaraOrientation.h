// The mounting orientation of the controller's electronics, as the settings and the sensors use it.
#pragma once

#include <cstdint>

namespace Pulsara {

enum Orientation : uint32_t {
  OrientationNotSet = 0,
  OrientationHorizontalLabelUp = 1,
  OrientationHorizontalLabelDown = 2,
  OrientationVerticalConnectorsUp = 3,
  OrientationVerticalConnectorsDown = 4,
  OrientationLeftEdgeUp = 5,
  OrientationRightEdgeUp = 6,
  // Worked out from the accelerometer instead of set by hand.
  OrientationCalculated = 7,
  OrientationCount = 8
};

// A value from outside (a request, a settings file) as an orientation: 8 and above count as not set.
inline Orientation orientationFromValue(uint32_t value) {
  return value < OrientationCount ? static_cast<Orientation>(value) : OrientationNotSet;
}

}  // namespace Pulsara
