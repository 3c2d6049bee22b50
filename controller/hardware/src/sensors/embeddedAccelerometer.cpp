// Accelerometer processing: filters, settling, history, dead band and the static acceleration.
#include "controller/hardware/src/sensors/embeddedAccelerometer.h"

#include <sstream>
#include <vector>

#include "base/src/debuglog/cdebug.h"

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
    m_history.push_back(filtered);
    while (m_history.size() > m_historyLength) m_history.pop_front();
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

std::unique_ptr<PulsaraError> EmbeddedAccelerometer::popError() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_errors.empty()) return nullptr;
  std::unique_ptr<PulsaraError> error = std::move(m_errors.front());
  m_errors.pop_front();
  return error;
}

void EmbeddedAccelerometer::clearErrors() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_errors.clear();
}

Vector3 EmbeddedAccelerometer::getStaticAcceleration() {
  std::vector<Vector3> copy;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_historyLength > 0 && m_history.size() == m_historyLength) copy.assign(m_history.begin(), m_history.end());
  }
  Vector3 result;
  if (copy.empty()) return result;
  for (const Vector3& entry : copy) result += entry;
  result /= static_cast<double>(copy.size());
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
