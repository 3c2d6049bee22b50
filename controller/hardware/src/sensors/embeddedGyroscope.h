// The chip-independent gyroscope: oversampling, a low-pass filter per axis, a 5-second history,
// settling, the zero rate taken from the history, a dead band and one notification per rate.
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

// States: 0 settling (five filter time constants), 1 filling the history, 2 running. The sample
// that completes the history sets the zero rate and is not reported; from then on every
// processed sample is reported as event 2: rate = filtered - zero rate, dead-banded, in degrees
// per second. processSample runs on the driver's reader thread; the getters on any thread.
class EmbeddedGyroscope : public Subject {
public:
  enum Event : int32_t { kEventSample = 2 };
  enum State : int32_t { kSettling = 0, kFilling = 1, kRunning = 2 };
  static constexpr double kHistoryTime = 5.0;  // seconds

  EmbeddedGyroscope(Observer* observer, double sampleFrequency, uint32_t oversample, double cutOffFrequency,
                    double deadBand);
  ~EmbeddedGyroscope() override;

  // One scaled reading of the chip (degrees per second).
  void processSample(const Vector3& raw);

  int32_t popEvent();
  // No error records are made for the gyroscope; these serve the observers' pattern.
  std::unique_ptr<PulsaraError> popError();
  void clearErrors();

  // The zero rate becomes the mean of the full history; nothing changes while it is not full.
  void setZeroRate();
  Vector3 getRate();
  void getSample(Vector3& rate, Vector3& rawAverage);
  // The period at which the chip must deliver raw samples: 1 / (frequency x oversample).
  double getSamplePeriod() const;
  double getHistoryTime() const { return kHistoryTime; }

  int32_t getState();
  Vector3 getZeroRate();
  uint32_t getInitCount();
  uint32_t getHistoryLength() const { return m_historyLength; }
  uint32_t getOversample() const { return m_oversample; }

private:
  std::mutex m_mutex;
  EventFifo m_events;
  ErrorRecordFifo m_errors;
  int32_t m_state = kSettling;
  double m_sampleFrequency;
  double m_deadBand;
  uint32_t m_initCount = 0;
  Vector3 m_zeroRate;
  Vector3 m_rawAverage;
  Vector3 m_rate;
  libbase::LowPassFilter m_filterX;
  libbase::LowPassFilter m_filterY;
  libbase::LowPassFilter m_filterZ;
  std::deque<Vector3> m_history;
  uint32_t m_historyLength;
  uint32_t m_oversample;
  // Reader thread only.
  uint32_t m_oversampleCount = 0;
  Vector3 m_oversampleSum;
};

}  // namespace Ardmoor
