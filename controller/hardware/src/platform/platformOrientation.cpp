// The platform's mounting orientation: the rotation matrix of an orientation, the calculated
// reference vector and the gyroscope's zero rate.
#include <cmath>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/platform/hardwarePlatform.h"
#include "controller/hardware/src/sensors/embeddedAccelerometer.h"
#include "controller/hardware/src/sensors/embeddedGyroscope.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cHardwarePlatform";

void logAt(int32_t level, const char* function, const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled(kCategory, level)) log.log(level, kCategory, __LINE__, "HardwarePlatform", function, text);
}

bool infoEnabled() { return Cdebug::getInstance().isEnabled(kCategory, LEV_INFO); }

template <typename T>
void logValue(const char* label, const T& value) {
  std::ostringstream text;
  text << label << value;
  logAt(LEV_INFO, "updateRotationMatrix", text.str());
}

}  // namespace

void HardwarePlatform::setOrientation(Pulsara::Orientation orientation) {
  bool accelerometer;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_orientation = orientation;
    accelerometer = m_accel != nullptr;
  }
  static const char* const kNames[] = {nullptr,
                                       "ECU orientation: Horizontal Label Up",
                                       "ECU orientation: Horizontal Label Down",
                                       "ECU orientation: Vertical Connectors Up",
                                       "ECU orientation: Vertical Connectors Down",
                                       "ECU orientation: Left Edge Up",
                                       "ECU orientation: Right Edge Up",
                                       "ECU orientation: Calculated"};
  Vector3 up;
  if (orientation == Pulsara::OrientationNotSet) {
    logAt(LEV_WARNING, "setOrientation", "ECU orientation not set!");
    return;
  }
  if (orientation == Pulsara::OrientationCalculated) {
    if (!accelerometer) {
      logAt(LEV_WARNING, "setOrientation", "Accelerometer not valid, orientation not set!");
      return;
    }
    logAt(LEV_INFO, "setOrientation", kNames[orientation]);
    std::lock_guard<std::mutex> lock(m_mutex);
    up = Vector3(m_referenceVector.at(0), m_referenceVector.at(1), m_referenceVector.at(2));
  } else if (referenceVectorFor(orientation, m_revision, up)) {
    logAt(LEV_INFO, "setOrientation", kNames[orientation]);
  } else {
    return;  // an unknown value: stored, the matrix stays
  }
  updateRotationMatrix(up.x, up.y, up.z);
}

void HardwarePlatform::updateRotationMatrix(double x, double y, double z) {
  RotationMatrix matrix = getRotationMatrix();
  RotationTrace trace;
  const bool changed = rotationMatrixFor(Vector3(x, y, z), matrix, &trace);
  if (!changed && !(x == 0.0 && y == 0.0 && z == 0.0))
    logAt(LEV_WARNING, "updateRotationMatrix", "reference vector without a direction, rotation unchanged");
  if (changed) {
    // Computed outside the lock, swapped in whole: the thread never rotates with half a matrix.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rotationMatrix = matrix;
  }
  if (!infoEnabled()) return;
  if (trace.general) {
    logValue("v0[0]: ", x);
    logValue("v0[1]: ", y);
    logValue("v0[2]: ", z);
    logValue("A[0]: ", trace.axis[0]);
    logValue("A[1]: ", trace.axis[1]);
    logValue("A[2]: ", trace.axis[2]);
    logValue("Amag ", trace.axisMagnitude);
    logValue("Anorm[0]: ", trace.unitAxis[0]);
    logValue("Anorm[1]: ", trace.unitAxis[1]);
    logValue("Anorm[2]: ", trace.unitAxis[2]);
    logValue("alpha: ", trace.alpha);
    logValue("q0: ", trace.q[0]);
    logValue("q1: ", trace.q[1]);
    logValue("q2: ", trace.q[2]);
    logValue("q3: ", trace.q[3]);
  }
  std::ostringstream accel;
  accel << "accel x: " << x << ", y: " << y << ", z: " << z;
  logAt(LEV_INFO, "updateRotationMatrix", accel.str());
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      std::ostringstream line;
      line << "m_rotationMatrix[" << row << "][" << column << "]: " << matrix[row][column];
      logAt(LEV_INFO, "updateRotationMatrix", line.str());
    }
  }
}

void HardwarePlatform::calculateOrientation() {
  EmbeddedAccelerometer* accel;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    accel = m_accel;
  }
  if (accel == nullptr) {
    logAt(LEV_WARNING, "calculateOrientation", "Accelerometer not valid, orientation not set!");
    return;
  }
  const Vector3 up = accel->getStaticAcceleration();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_referenceVector[0] = up.x;
  m_referenceVector[1] = up.y;
  m_referenceVector[2] = up.z;
}

void HardwarePlatform::resetGyroscope() {
  EmbeddedGyroscope* gyro;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    gyro = m_gyro;
  }
  if (gyro == nullptr) {
    logAt(LEV_WARNING, "resetGyroscope", "Gyroscope not valid, zero rate not set!");
    return;
  }
  gyro->setZeroRate();
}

Pulsara::Orientation HardwarePlatform::getOrientation() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_orientation;
}

RotationMatrix HardwarePlatform::getRotationMatrix() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rotationMatrix;
}

Vector3 HardwarePlatform::getReferenceVector() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Vector3(m_referenceVector.at(0), m_referenceVector.at(1), m_referenceVector.at(2));
}

}  // namespace Ardmoor
