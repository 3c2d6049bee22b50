// First-order low-pass filter: parameters and the filter step.
#include "controller/base/src/lowPassFilter.h"

namespace libbase {

LowPassFilter::LowPassFilter(double sampleFrequency, double cutOffFrequency) {
  setParameters(sampleFrequency, cutOffFrequency);
}

void LowPassFilter::setParameters(double sampleFrequency, double cutOffFrequency) {
  // Written as "> 0" so that a NaN fails the test and becomes 0 as well.
  m_sampleFrequency = sampleFrequency > 0.0 ? sampleFrequency : 0.0;
  m_cutOffFrequency = cutOffFrequency > 0.0 ? cutOffFrequency : 0.0;
  if (m_cutOffFrequency == 0.0) {
    m_timeConstant = 0.0;
    m_gain = 0.0;
    return;
  }
  m_timeConstant = 1.0 / (m_cutOffFrequency * kTwoPi);
  m_gain = 1.0 / (m_timeConstant * m_sampleFrequency + 1.0);
}

double LowPassFilter::process(double input) {
  m_output = m_output + m_gain * (input - m_output);
  return m_output;
}

}  // namespace libbase
