// Rotation matrices of the mounting orientations, through the quaternion of the axis and angle
// between the measured "up" direction and the vehicle's vertical axis.
#include "controller/hardware/src/platform/rotationMatrix.h"

#include <algorithm>
#include <cmath>

namespace Ardmoor {

namespace {

// The magnitude as the target computes it: single-precision squares and sum, then widened.
double singleMagnitude(double a, double b, double c) {
  const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c);
  return static_cast<double>(std::sqrt(fa * fa + fb * fb + fc * fc));
}

double diagonal(double p, double q) {
  const float fp = static_cast<float>(p), fq = static_cast<float>(q);
  return static_cast<double>(1.0f - 2.0f * (fp * fp + fq * fq));
}

}  // namespace

Vector3 rotate(const RotationMatrix& m, const Vector3& v) {
  return Vector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                 m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

bool rotationMatrixFor(const Vector3& up, RotationMatrix& matrix, RotationTrace* trace) {
  const double x = up.x, y = up.y, z = up.z;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  if (x == 0.0 && y == 0.0) {
    if (z > 0.0) {
      matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      return true;
    }
    if (z < 0.0) {  // a half turn about x
      matrix = {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
      return true;
    }
    return false;
  }

  const double kx = 0.0, ky = 0.0, kz = 1.0;
  const double axis[3] = {y * kz - z * ky, z * kx - x * kz, x * ky - y * kx};
  const double axisMagnitude = singleMagnitude(axis[0], axis[1], axis[2]);
  if (!(axisMagnitude > 0.0) || !std::isfinite(axisMagnitude)) return false;  // float underflow or overflow
  const double n[3] = {axis[0] / axisMagnitude, axis[1] / axisMagnitude, axis[2] / axisMagnitude};

  const double vMagnitude = singleMagnitude(x, y, z);
  const double kMagnitude = singleMagnitude(kx, ky, kz);
  // |v| is summed in single precision while v.k is not: a vector within a few ten-thousandths
  // of the vertical can give a cosine just outside [-1, 1], which arccos would turn into NaN.
  double cosine = (x * kx + y * ky + z * kz) / (vMagnitude * kMagnitude);
  if (!std::isfinite(cosine)) return false;
  cosine = std::min(1.0, std::max(-1.0, cosine));
  const double alpha = std::acos(cosine);

  const float half = static_cast<float>(alpha / 2.0);
  const double q0 = static_cast<double>(std::cos(half));
  const double s = static_cast<double>(std::sin(half));
  const double q1 = s * n[0], q2 = s * n[1], q3 = s * n[2];

  RotationMatrix result;
  result[0][0] = diagonal(q2, q3);
  result[1][1] = diagonal(q1, q3);
  result[2][2] = diagonal(q1, q2);
  result[0][1] = 2.0 * (q1 * q2 - q0 * q3);
  result[0][2] = 2.0 * (q0 * q2 + q1 * q3);
  result[1][0] = 2.0 * (q1 * q2 + q0 * q3);
  result[1][2] = 2.0 * (q2 * q3 - q0 * q1);
  result[2][0] = 2.0 * (q1 * q3 - q0 * q2);
  result[2][1] = 2.0 * (q0 * q1 + q2 * q3);
  matrix = result;

  if (trace != nullptr) {
    trace->general = true;
    for (int i = 0; i < 3; ++i) {
      trace->axis[i] = axis[i];
      trace->unitAxis[i] = n[i];
    }
    trace->axisMagnitude = axisMagnitude;
    trace->alpha = alpha;
    trace->q[0] = q0;
    trace->q[1] = q1;
    trace->q[2] = q2;
    trace->q[3] = q3;
  }
  return true;
}

bool referenceVectorFor(Pulsara::Orientation orientation, int32_t revision, Vector3& up) {
  const bool turned = revision >= 4;
  switch (orientation) {
    case Pulsara::OrientationHorizontalLabelUp: up = Vector3(0, 0, 1); return true;
    case Pulsara::OrientationHorizontalLabelDown: up = Vector3(0, 0, -1); return true;
    case Pulsara::OrientationVerticalConnectorsUp: up = turned ? Vector3(1, 0, 0) : Vector3(-1, 0, 0); return true;
    case Pulsara::OrientationVerticalConnectorsDown: up = turned ? Vector3(-1, 0, 0) : Vector3(1, 0, 0); return true;
    case Pulsara::OrientationLeftEdgeUp: up = turned ? Vector3(0, -1, 0) : Vector3(0, 1, 0); return true;
    case Pulsara::OrientationRightEdgeUp: up = turned ? Vector3(0, 1, 0) : Vector3(0, -1, 0); return true;
    default: return false;
  }
}

}  // namespace Ardmoor
