// Sample buffer: size checks, the running window sum, the spread and the limit test.
#include "base/src/values/sampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "base/src/debuglog/cdebug.h"

namespace {

const char* const kCategory = "cSampleBuffer";

void logInvalidSetup(const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled(kCategory, LEV_CRITICAL))
    log.log(LEV_CRITICAL, kCategory, __LINE__, __FILE__, "setSampleBufferSize", text);
}

}  // namespace

SampleBuffer::SampleBuffer(uint32_t nSamples, uint32_t nSamplesAvg, uint32_t firstSamplesAvg) {
  setSampleBufferSize(nSamples, nSamplesAvg, firstSamplesAvg);
}

void SampleBuffer::setSampleBufferSize(uint32_t nSamples, uint32_t nSamplesAvg, uint32_t firstSamplesAvg) {
  clear();
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (nSamples == 0) {
    nSamples = 1;
    logInvalidSetup("Invalid setup. nSamples is 0, min value is 1");
  }
  if (nSamplesAvg == 0) nSamplesAvg = nSamples;
  if (nSamplesAvg > nSamples) {
    logInvalidSetup("Invalid setup. nSamplesAvg is " + std::to_string(nSamplesAvg) + ", max value is " +
                    std::to_string(nSamples));
    nSamplesAvg = nSamples;
  }
  // Written as a difference so that a huge firstSamplesAvg cannot wrap the sum around.
  if (firstSamplesAvg > nSamples - nSamplesAvg) {
    logInvalidSetup("Invalid setup. firstSamplesAvg is " + std::to_string(firstSamplesAvg) + ", max value is " +
                    std::to_string(nSamples - nSamplesAvg));
    firstSamplesAvg = nSamples - nSamplesAvg;
  }
  m_nSamples = nSamples;
  m_nSamplesAvg = nSamplesAvg;
  m_firstSamplesAvg = firstSamplesAvg;
  m_windowEnd = firstSamplesAvg + nSamplesAvg;
}

void SampleBuffer::clear() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  clearLocked();
}

void SampleBuffer::clearLocked() {
  m_history.clear();
  m_deviation = 0.0;
  m_deviationPercent = 0.0;
  m_sum = 0.0;
  m_mean = 0.0;
}

void SampleBuffer::addSample(double sample) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_history.push_front(sample);
  const size_t count = m_history.size();
  if (count > m_firstSamplesAvg) m_sum += m_history[m_firstSamplesAvg];
  if (count > m_windowEnd) m_sum -= m_history[m_windowEnd];
  m_mean = m_sum / static_cast<double>(m_nSamplesAvg);
  if (m_history.size() > m_nSamples) m_history.pop_back();

  // A NaN sample makes the spread NaN, so that no limit can hold while it is in the history
  // (a min/max search would silently step over it).
  double smallest = m_history.front();
  double largest = smallest;
  bool sawNaN = false;
  for (const double value : m_history) {
    if (std::isnan(value)) sawNaN = true;
    smallest = std::min(smallest, value);
    largest = std::max(largest, value);
  }
  m_deviation = sawNaN ? std::numeric_limits<double>::quiet_NaN() : std::max(largest - m_mean, m_mean - smallest);
  if (sawNaN) m_deviationPercent = m_deviation;
  else m_deviationPercent = m_mean == 0.0 ? 100.0 : m_deviation * 100.0 / m_mean;
}

double SampleBuffer::getMean() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_mean;
}

double SampleBuffer::getDeviation() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_deviation;
}

double SampleBuffer::getDeviationPercent() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_deviationPercent;
}

void SampleBuffer::setLimits(libbase::TParam<double> maxDeviationPercent, libbase::TParam<double> maxDeviation,
                             libbase::TParam<double> minMean, libbase::TParam<double> maxMean) {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  m_maxDeviationPercent = maxDeviationPercent;
  m_maxDeviation = maxDeviation;
  m_minMean = minMean;
  m_maxMean = maxMean;
}

bool SampleBuffer::isFull() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_history.size() >= m_nSamples;
}

bool SampleBuffer::isWithinLimits() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  if (m_history.size() < m_nSamples) return false;
  // Each test is written so that a NaN figure fails it.
  if (m_maxDeviation.isSet() && !(m_deviation <= m_maxDeviation.get())) return false;
  if (m_maxDeviationPercent.isSet() && !(m_deviationPercent <= m_maxDeviationPercent.get())) return false;
  if (m_minMean.isSet() && !(m_mean >= m_minMean.get())) return false;
  if (m_maxMean.isSet() && !(m_mean <= m_maxMean.get())) return false;
  return true;
}

uint32_t SampleBuffer::getSampleCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_nSamples;
}

uint32_t SampleBuffer::getAverageCount() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_nSamplesAvg;
}

uint32_t SampleBuffer::getFirstAverageIndex() {
  std::lock_guard<threadfunc::mutex> lock(m_mutex);
  return m_firstSamplesAvg;
}
