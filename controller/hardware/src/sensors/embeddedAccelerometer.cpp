// Accelerometer processing: filters, settling, history, dead band and the static acceleration.
#include "controller/hardware/src/sensors/embeddedAccelerometer.h"

#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/sensors/sensorHistory.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cEmbeddedAccelerometer";

bool debugEnabled() { return Cdebug::getInstance().isEnabled(kCategory, LEV_DEBUG); }

void logDebug(const char* function, const std::string& text) {
  Cdebug::getInstance().log(LEV_DEBUG, kCategory, __LINE__, "EmbeddedAccelerometer", function, text);
}

}  // namespace

EmbeddedAccelerometer::EmbeddedAccelerometer(Observer* observer, double sampleFrequency, double cutOffFrequency,
                                             double deadBand)
    : Subject(observer),
      m_sampleFrequency(sampleFrequency),
      m_deadBand(deadBand),
      m_filterX(sampleFrequency, cutOffFrequency),
      m_filterY(sampleFrequency, cutOffFrequency),
      m_filterZ(sampleFrequency, cutOffFrequency),
      m_historyLength(truncateToCount(kHistoryTime * sampleFrequency)) {
  m_initCount = truncateToCount(sampleFrequency * m_filterX.getTimeConstant() * 5.0);
  if (debugEnabled()) {
    std::ostringstream text;
    text << "sampleFrq: " << sampleFrequency << ", initCount: " << m_initCount
         << ", tInit: " << (m_initCount * 1000.0 / sampleFrequency)
         << ", tHistory: " << (m_historyLength * 1000.0 / sampleFrequency);
    logDebug("EmbeddedAccelerometer", text.str());
  }
}

EmbeddedAccelerometer::~EmbeddedAccelerometer() = default;

void EmbeddedAccelerometer::processSample(const Vector3& raw) {
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_raw = raw;
    const Vector3 filtered(m_filterX.process(raw.x), m_filterY.process(raw.y), m_filterZ.process(raw.z));
    appendToHistory(m_history, filtered, m_historyLength);
    if (m_state == kSettling) {
      if (m_initCount == 0) {
        m_history.clear();
        m_state = kRunning;
      } else {
        --m_initCount;
      }
    } else {
      m_acceleration = filtered;
      applyDeadBand(m_acceleration, m_deadBand);
      m_events.push(kEventSample);
      report = true;
    }
  }
  if (report) notify();
}

int32_t EmbeddedAccelerometer::popEvent() { return m_events.pop(); }

std::unique_ptr<PulsaraError> EmbeddedAccelerometer::popError() { return m_errors.pop(); }

void EmbeddedAccelerometer::clearErrors() { m_errors.clear(); }

Vector3 EmbeddedAccelerometer::getStaticAcceleration() {
  Vector3 result;
  if (!meanOfFullHistory(m_mutex, m_history, m_historyLength, result)) return result;
  if (debugEnabled()) {
    std::ostringstream text;
    text << "x: " << result.x << ", y: " << result.y << "z: " << result.z;
    logDebug("getStaticAcceleration", text.str());
  }
  return result;
}

Vector3 EmbeddedAccelerometer::getAcceleration() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_acceleration;
}

void EmbeddedAccelerometer::getSample(Vector3& acceleration, Vector3& raw) {
  std::lock_guard<std::mutex> lock(m_mutex);
  acceleration = m_acceleration;
  raw = m_raw;
}

int32_t EmbeddedAccelerometer::getState() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state;
}

uint32_t EmbeddedAccelerometer::getInitCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_initCount;
}

}  // namespace Ardmoor
