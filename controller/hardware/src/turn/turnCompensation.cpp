// Turn compensation: location speeds, flow factors and the "02," data-log record.
#include "controller/hardware/src/turn/turnCompensation.h"

#include <cstdio>
#include <string>

namespace Ardmoor {

namespace {

const char* const kHeader = "02, angular rate, vehicle speed, delta location speed, location spacing, location center\r\n";

}  // namespace

TurnCompensation::TurnCompensation(RecordLog* log) : m_log(log) {}

void TurnCompensation::setActive(bool active) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_active = active;
}

void TurnCompensation::setNozzleSpacing(int32_t spacingCm) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_locationSpacing = static_cast<float>(spacingCm) * 10.0f;
  updateDelta();
}

void TurnCompensation::setNumberOfLocations(uint16_t count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_locationCount = count;
  m_locationCentre = static_cast<float>((static_cast<double>(count) + 1.0) * 0.5);
}

void TurnCompensation::setVehicleSpeed(int32_t speedMmPerS, bool reverse) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vehicleSpeed = reverse ? 0.0f : static_cast<float>(speedMmPerS);
}

void TurnCompensation::setAngularRate(float rateDegPerS) {
  float rate, speed, delta, spacing, centre;
  bool writeHeader = false;
  RecordLog& log = recordLogOr(m_log);
  const bool enabled = log.isStreamEnabled(kTurnCompensationStream);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_angularRate = rateDegPerS;
    updateDelta();
    // The header opens every period of enabled logging.
    if (!enabled) {
      m_headerPending = true;
      return;
    }
    writeHeader = m_headerPending;
    m_headerPending = false;
    rate = m_angularRate;
    speed = m_vehicleSpeed;
    delta = m_deltaLocationSpeed;
    spacing = m_locationSpacing;
    centre = m_locationCentre;
  }
  if (writeHeader) log.logLine(kHeader);
  char line[512];  // room for any float in the five fields
  std::snprintf(line, sizeof(line), "02,%+7.3f,%5.0f,%+7.3f,%4.0f,%5.1f\r\n", static_cast<double>(rate),
                static_cast<double>(speed), static_cast<double>(delta), static_cast<double>(spacing),
                static_cast<double>(centre));
  log.logLine(line);
}

float TurnCompensation::getFactor(uint16_t location) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_active || location == 0) return 1.0f;
  if (!(m_vehicleSpeed > kSpeedThreshold)) return 1.0f;
  return 1.0f + ((static_cast<float>(location) - m_locationCentre) * m_deltaLocationSpeed) / m_vehicleSpeed;
}

float TurnCompensation::getLocationSpeed(uint16_t location) {
  std::lock_guard<std::mutex> lock(m_mutex);
  float speed = m_vehicleSpeed;
  if (m_active && location != 0) speed = speed + (static_cast<float>(location) - m_locationCentre) * m_deltaLocationSpeed;
  return speed / 1000.0f;
}

float TurnCompensation::getLocationValue(uint16_t location, bool compensate) {
  std::lock_guard<std::mutex> lock(m_mutex);
  float speed = m_vehicleSpeed;
  if (m_active && compensate && location != 0)
    speed = m_vehicleSpeed + (static_cast<float>(location) - m_locationCentre) * m_deltaLocationSpeed;
  return m_locationSpacing * speed / 1000000.0f;
}

float TurnCompensation::getDeltaLocationSpeed() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_deltaLocationSpeed;
}

float TurnCompensation::getLocationCentre() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_locationCentre;
}

uint16_t TurnCompensation::getNumberOfLocations() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_locationCount;
}

void TurnCompensation::updateDelta() {
  // The spacing times the rate in radians per second, with pi taken as 3.14159.
  const float p = m_locationSpacing * m_angularRate;
  m_deltaLocationSpeed = (p + p) * 3.14159f / 360.0f;
}

}  // namespace Ardmoor
