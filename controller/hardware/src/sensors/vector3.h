// Three-axis sample of the gyroscope, the accelerometer and the platform's rotated values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Ardmoor {

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  Vector3() = default;
  Vector3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

  Vector3& operator+=(const Vector3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
  }
  Vector3 operator-(const Vector3& other) const { return Vector3(x - other.x, y - other.y, z - other.z); }
  Vector3 operator/(double divisor) const { return Vector3(x / divisor, y / divisor, z / divisor); }
  Vector3& operator/=(double divisor) {
    x /= divisor;
    y /= divisor;
    z /= divisor;
    return *this;
  }
  bool operator==(const Vector3& other) const { return x == other.x && y == other.y && z == other.z; }
  bool operator!=(const Vector3& other) const { return !(*this == other); }
  void reset() { x = y = z = 0.0; }
};

// Every component strictly inside (-threshold, threshold) becomes 0; a component equal to plus
// or minus the threshold is kept, so a threshold of 0 changes nothing.
inline void applyDeadBand(Vector3& value, double threshold) {
  for (double* component : {&value.x, &value.y, &value.z}) {
    if (*component > -threshold && *component < threshold) *component = 0.0;
  }
}

// Truncation of a count computed in floating point (history length, settling samples): 0 for a
// value that is not positive or not a number, so that a bad frequency cannot make the
// conversion undefined.
inline uint32_t truncateToCount(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

}  // namespace Ardmoor
