// Turn compensation: each nozzle location's ground speed and flow factor in a turn, from the
// turn rate, the vehicle speed, the nozzle spacing and the number of locations across the boom.
#pragma once

#include <cstdint>
#include <mutex>

#include "controller/hardware/src/records/recordLog.h"

namespace Ardmoor {

// Locations are numbered 1 to the location count; location 0 stands for no particular location
// and always gets the uncompensated values. All arithmetic is single precision. Every field is
// read and written under the lock; the "02," record is written after it is released.
class TurnCompensation {
public:
  // Records go to the given log, or to the process-wide one when none is given.
  explicit TurnCompensation(RecordLog* log = nullptr);
  TurnCompensation(const TurnCompensation&) = delete;
  TurnCompensation& operator=(const TurnCompensation&) = delete;
  ~TurnCompensation() = default;

  void setActive(bool active);
  // Spacing in centimetres.
  void setNozzleSpacing(int32_t spacingCm);
  void setNumberOfLocations(uint16_t count);
  // Millimetres per second; reversing counts as speed 0.
  void setVehicleSpeed(int32_t speedMmPerS, bool reverse);
  // Degrees per second; then writes the "02," record when its stream is on.
  void setAngularRate(float rateDegPerS);

  // Ground speed of the location over the vehicle speed; 1.0 for location 0, while inactive and
  // at 833 mm/s (3 km/h) or less. May be negative on the inner side of a tight turn.
  float getFactor(uint16_t location);
  // Ground speed of the location in metres per second (no speed threshold).
  float getLocationSpeed(uint16_t location);
  // Area the location covers per second, in square metres.
  float getLocationValue(uint16_t location, bool compensate);

  // Ground-speed difference between neighbouring locations (mm/s per location).
  float getDeltaLocationSpeed();
  float getLocationCentre();
  uint16_t getNumberOfLocations();

  static constexpr float kSpeedThreshold = 833.0f;  // mm/s

private:
  void updateDelta();  // with the lock held

  std::mutex m_mutex;
  RecordLog* m_log;
  bool m_active = false;
  bool m_headerPending = true;
  float m_locationSpacing = 0.0f;  // mm
  uint16_t m_locationCount = 0;
  float m_locationCentre = 0.0f;
  float m_vehicleSpeed = 0.0f;        // mm/s
  float m_deltaLocationSpeed = 0.0f;  // mm/s per location
  float m_angularRate = 0.0f;         // deg/s
};

}  // namespace Ardmoor
