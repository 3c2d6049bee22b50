// History of a measured value with the mean of a window inside it, the spread around that mean
// and optional limits: tells whether the value has been steady and in range for long enough.
#pragma once

#include <cstdint>
#include <deque>

#include "sw_drv/RTkernel/linux/src/libbaseParam.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

// Index 0 of the history is the newest sample. The mean window covers the indices
// firstSamplesAvg .. firstSamplesAvg + nSamplesAvg - 1, so the newest firstSamplesAvg samples are
// left out of the mean (they still count for the spread). Every operation takes the buffer's
// own lock, so samples may be added on one thread while another reads the figures.
class SampleBuffer {
public:
  SampleBuffer(uint32_t nSamples, uint32_t nSamplesAvg, uint32_t firstSamplesAvg);
  SampleBuffer(const SampleBuffer&) = delete;
  SampleBuffer& operator=(const SampleBuffer&) = delete;
  virtual ~SampleBuffer() = default;

  // Empties the buffer, then checks and stores the sizes (invalid ones are corrected and logged
  // in "cSampleBuffer"). Not atomic against a concurrent addSample: the caller serialises.
  void setSampleBufferSize(uint32_t nSamples, uint32_t nSamplesAvg, uint32_t firstSamplesAvg);
  // Empties the history and zeroes the figures; sizes and limits stay.
  void clear();
  void addSample(double sample);

  double getMean();
  // The larger of (largest sample - mean) and (mean - smallest sample), over the whole history.
  double getDeviation();
  // Deviation * 100 / mean; 100 when the mean is exactly 0.
  double getDeviationPercent();

  // Each limit takes part only when it is set. Note the order: the percent limit comes first.
  void setLimits(libbase::TParam<double> maxDeviationPercent, libbase::TParam<double> maxDeviation,
                 libbase::TParam<double> minMean, libbase::TParam<double> maxMean);
  bool isFull();
  // Full, and every limit that is set holds (a NaN figure fails).
  bool isWithinLimits();

  uint32_t getSampleCount();
  uint32_t getAverageCount();
  uint32_t getFirstAverageIndex();

private:
  void clearLocked();

  std::deque<double> m_history;
  uint32_t m_nSamples = 1;
  uint32_t m_nSamplesAvg = 1;
  uint32_t m_firstSamplesAvg = 0;
  uint32_t m_windowEnd = 1;
  double m_deviation = 0.0;
  double m_deviationPercent = 0.0;
  libbase::TParam<double> m_maxDeviation;
  libbase::TParam<double> m_maxDeviationPercent;
  libbase::TParam<double> m_minMean;
  libbase::TParam<double> m_maxMean;
  double m_sum = 0.0;
  double m_mean = 0.0;
  threadfunc::mutex m_mutex;
};
