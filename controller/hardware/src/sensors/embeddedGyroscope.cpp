// Gyroscope processing: oversampling, filters, settling, history, zero rate and dead band.
#include "controller/hardware/src/sensors/embeddedGyroscope.h"

#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/sensors/sensorHistory.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cEmbeddedGyroscope";

void logDebug(const char* function, const std::string& text) {
  Cdebug::getInstance().log(LEV_DEBUG, kCategory, __LINE__, "EmbeddedGyroscope", function, text);
}

bool debugEnabled() { return Cdebug::getInstance().isEnabled(kCategory, LEV_DEBUG); }

}  // namespace

EmbeddedGyroscope::EmbeddedGyroscope(Observer* observer, double sampleFrequency, uint32_t oversample,
                                     double cutOffFrequency, double deadBand)
    : Subject(observer),
      m_sampleFrequency(sampleFrequency),
      m_deadBand(deadBand),
      m_filterX(sampleFrequency, cutOffFrequency),
      m_filterY(sampleFrequency, cutOffFrequency),
      m_filterZ(sampleFrequency, cutOffFrequency),
      m_historyLength(truncateToCount(kHistoryTime * sampleFrequency)),
      m_oversample(oversample == 0 ? 1 : oversample) {
  m_initCount = truncateToCount(sampleFrequency * m_filterX.getTimeConstant() * 5.0);
  if (debugEnabled()) {
    std::ostringstream text;
    text << "sampleFrq: " << sampleFrequency << ", oversample: " << m_oversample << ", initCount: " << m_initCount
         << ", tInit: " << (m_initCount * 1000.0 / sampleFrequency)
         << ", tHistory: " << (m_historyLength * 1000.0 / sampleFrequency);
    logDebug("EmbeddedGyroscope", text.str());
  }
}

EmbeddedGyroscope::~EmbeddedGyroscope() = default;

void EmbeddedGyroscope::processSample(const Vector3& raw) {
  ++m_oversampleCount;
  m_oversampleSum += raw;
  if (m_oversampleCount < m_oversample) return;

  bool takeZeroRate = false;
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawAverage = m_oversampleSum / static_cast<double>(m_oversample);
    m_oversampleSum.reset();
    m_oversampleCount = 0;
    const Vector3 filtered(m_filterX.process(m_rawAverage.x), m_filterY.process(m_rawAverage.y),
                           m_filterZ.process(m_rawAverage.z));
    appendToHistory(m_history, filtered, m_historyLength);

    switch (m_state) {
      case kSettling:
        if (m_initCount == 0) {
          m_history.clear();
          m_state = kFilling;
        } else {
          --m_initCount;
        }
        break;
      case kFilling:
        if (m_history.size() == m_historyLength) {
          m_state = kRunning;
          takeZeroRate = true;
        }
        break;
      default:
        m_rate = filtered - m_zeroRate;
        applyDeadBand(m_rate, m_deadBand);
        m_events.push(kEventSample);
        report = true;
        break;
    }
  }
  if (takeZeroRate) setZeroRate();
  if (report) notify();
}

int32_t EmbeddedGyroscope::popEvent() { return m_events.pop(); }

std::unique_ptr<PulsaraError> EmbeddedGyroscope::popError() { return m_errors.pop(); }

void EmbeddedGyroscope::clearErrors() { m_errors.clear(); }

void EmbeddedGyroscope::setZeroRate() {
  if (debugEnabled()) logDebug("setZeroRate", "EmbeddedGyroscope::setZeroRate");
  Vector3 mean;
  if (!meanOfFullHistory(m_mutex, m_history, m_historyLength, mean)) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_zeroRate = mean;
  }
  if (debugEnabled()) {
    std::ostringstream text;
    text << "x: " << mean.x << ", y: " << mean.y << "z: " << mean.z;
    logDebug("setZeroRate", text.str());
  }
}

Vector3 EmbeddedGyroscope::getRate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rate;
}

void EmbeddedGyroscope::getSample(Vector3& rate, Vector3& rawAverage) {
  std::lock_guard<std::mutex> lock(m_mutex);
  rate = m_rate;
  rawAverage = m_rawAverage;
}

double EmbeddedGyroscope::getSamplePeriod() const {
  return 1.0 / (m_sampleFrequency * static_cast<double>(m_oversample));
}

int32_t EmbeddedGyroscope::getState() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state;
}

Vector3 EmbeddedGyroscope::getZeroRate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_zeroRate;
}

uint32_t EmbeddedGyroscope::getInitCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_initCount;
}

}  // namespace Ardmoor
