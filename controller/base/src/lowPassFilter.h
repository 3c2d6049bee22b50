// First-order low-pass filter for a stream of samples taken at a fixed rate (sensor smoothing).
#pragma once

namespace libbase {

// The discrete RC filter: output += gain * (input - output), gain = (1/S) / (tau + 1/S).
class LowPassFilter {
public:
  // Both frequencies in Hz; a value that is not positive (NaN included) counts as 0.
  LowPassFilter(double sampleFrequency, double cutOffFrequency);
  virtual ~LowPassFilter() = default;

  // New parameters for a running filter; the output is kept, so the signal does not jump.
  // A cut-off of 0 gives gain 0 (the output holds); a sample frequency of 0 gives gain 1.
  void setParameters(double sampleFrequency, double cutOffFrequency);
  // One filter step; returns the new output. The first outputs rise from 0.
  double process(double input);

  double getTimeConstant() const { return m_timeConstant; }
  double getGain() const { return m_gain; }
  double getOutput() const { return m_output; }
  double getSampleFrequency() const { return m_sampleFrequency; }
  double getCutOffFrequency() const { return m_cutOffFrequency; }

  // The factor the time constant is computed with: the stored constant, not the exact 2 pi.
  static constexpr double kTwoPi = 6.2831854;

private:
  double m_sampleFrequency = 0.0;
  double m_cutOffFrequency = 0.0;
  double m_timeConstant = 0.0;
  double m_gain = 0.0;
  double m_output = 0.0;
};

}  // namespace libbase
