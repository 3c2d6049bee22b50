// The rotation that turns the ECU's measured "up" direction onto the vehicle's vertical axis, and
// the reference vector of each mounting orientation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/hardware/src/sensors/vector3.h"
#include "implment/pulsara/src/records/pulsaraOrientation.h"

namespace Ardmoor {

// Row-major: a sensor vector v becomes R * v.
using RotationMatrix = std::array<std::array<double, 3>, 3>;

Vector3 rotate(const RotationMatrix& matrix, const Vector3& v);

// The intermediate values of one computation, for the log.
struct RotationTrace {
  bool general = false;  // not one of the axis-aligned special cases
  double axis[3] = {0, 0, 0};
  double axisMagnitude = 0;
  double unitAxis[3] = {0, 0, 0};
  double alpha = 0;
  double q[4] = {0, 0, 0, 0};
};

// The matrix that rotates up (sensor axes) onto (0, 0, 1), computed with the single-precision
// steps of the target; R * up points along +z with the length of up. False, and matrix left
// as it is, for (0, 0, 0) or a vector with a component that is not finite.
bool rotationMatrixFor(const Vector3& up, RotationMatrix& matrix, RotationTrace* trace = nullptr);

// The up direction in sensor axes of a fixed orientation (1 horizontal label up, 2 label down,
// 3 vertical connectors up, 4 connectors down, 5 left edge up, 6 right edge up) on a board revision (boards
// from revision 4 on carry the sensors turned); false for any other orientation.
bool referenceVectorFor(Pulsara::Orientation orientation, int32_t revision, Vector3& up);

}  // namespace Ardmoor
