// The chip-independent accelerometer: a low-pass filter per axis, a 5-second history, settling,
// a dead band, one notification per reading and the static acceleration (gravity as mounted).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "controller/base/src/lowPassFilter.h"
#include "controller/hardware/src/notify/errorRecordFifo.h"
#include "controller/hardware/src/notify/eventFifo.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"
#include "controller/hardware/src/sensors/vector3.h"

namespace Ardmoor {

// Works in the chip's raw counts: no scale, no offset, no oversampling, no zero correction.
// States: 0 settling (five filter time constants), 1 running (every reading is event 2).
class EmbeddedAccelerometer : public Subject {
public:
  enum Event : int32_t { kEventSample = 2 };
  enum State : int32_t { kSettling = 0, kRunning = 1 };
  static constexpr double kHistoryTime = 5.0;  // seconds

  EmbeddedAccelerometer(Observer* observer, double sampleFrequency, double cutOffFrequency, double deadBand);
  ~EmbeddedAccelerometer() override;

  void processSample(const Vector3& raw);

  int32_t popEvent();
  std::unique_ptr<PulsaraError> popError();
  void clearErrors();

  // The mean of the full history; 0, 0, 0 while it is not full.
  Vector3 getStaticAcceleration();
  Vector3 getAcceleration();
  void getSample(Vector3& acceleration, Vector3& raw);
  double getHistoryTime() const { return kHistoryTime; }
  double getSampleFrequency() const { return m_sampleFrequency; }

  int32_t getState();
  uint32_t getInitCount();
  uint32_t getHistoryLength() const { return m_historyLength; }

private:
  std::mutex m_mutex;
  EventFifo m_events;
  ErrorRecordFifo m_errors;
  int32_t m_state = kSettling;
  double m_sampleFrequency;
  double m_deadBand;
  uint32_t m_initCount = 0;
  Vector3 m_raw;
  Vector3 m_acceleration;
  libbase::LowPassFilter m_filterX;
  libbase::LowPassFilter m_filterY;
  libbase::LowPassFilter m_filterZ;
  std::deque<Vector3> m_history;
  uint32_t m_historyLength;
};

}  // namespace Ardmoor
