// Sampled curves kept on disk: a row of bins with a value and a sample count each, filled by
// smoothed samples with straight-line interpolation of unsampled neighbours; and the nozzle K
// curve built on it, whose bins are flow bins of a width that follows the nozzle's reference data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/base/src/settings/persistentArray.h"

// An array of doubles whose elements its owner writes directly and then saves.
class PersistentDoubles : public PersistentArray<double> {
public:
  using PersistentArray<double>::PersistentArray;
  using PersistentArray<double>::elementForWrite;
  std::vector<double>& values() { return elements; }
  const std::vector<double>& values() const { return elements; }
};

// The bin values are this array itself (one value per line in the file named by the curve's
// name), the sample counts a second array (name + "_sampleCount"); both are written behind the
// changes (1000 ms quiet time, at the latest after 10000 ms).
class PersistentCurve : public PersistentArray<double> {
public:
  static constexpr int kWriteDelayMs = 1000;
  static constexpr int kWriteMaximumDelayMs = 10000;

  // Loads both arrays; when their lengths differ the curve is cleared to the initial value.
  PersistentCurve(const std::string& name, double initialValue, double smoothingWeight);
  ~PersistentCurve() override = default;

  // Every bin reads the value and has no samples afterwards; both arrays are stored.
  void clear(double value);
  // Halves the number of bins: pairs merge (mean value, summed counts), an odd last bin stays.
  void reduce();
  // Adds one sample to the bin (below kMaxBins); unsampled neighbours follow (see the .cpp).
  void insert(size_t bin, double value);
  // The bin's value; the last bin's beyond the end; the default while the curve has no bins.
  double valueAt(size_t bin) const;
  double countAt(size_t bin) const;
  size_t binCount() const { return size(); }
  double defaultValue() const { return m_defaultValue; }
  // "," and each value "%.2f"; "," and each count in "%f" form.
  std::string valuesText() const;
  std::string countsText() const;

  // No curve of this system has more bins: an index beyond is refused, not grown into.
  static constexpr size_t kMaxBins = 41;

private:
  PersistentDoubles m_counts;
  double m_smoothingWeight;
  double m_defaultValue;
};

// The nozzle's K factor over its flow, learnt in operation: K = flow / (duty x sqrt(pressure)).
// The reference data (name + "_refFlowAndPressure", written at once) hold the reference flow,
// the reference pressure, K0 = flow / sqrt(pressure) and the bin width.
class PersistentNozzleK : public PersistentCurve {
public:
  static constexpr double kMinimumBinWidth = 300.0;  // ul/s
  static constexpr size_t kLastBin = kMaxBins - 1;

  PersistentNozzleK(const std::string& name, double initialValue, double smoothingWeight);
  ~PersistentNozzleK() override = default;

  // A new reference resets the curve to its K0; the same reference (K0 within 0.001) changes
  // nothing. A reference that gives no K0 (pressure not above 0, a flow below 0, a value that
  // is not finite) is refused: false, and the old reference stays.
  bool setReference(double referenceFlow, double referencePressure);
  // A K sample at the bin of the flow; a flow beyond the last bin widens the bins (doubling the
  // width, merging the bins pairwise) until it fits. A flow below 0 or not finite is refused.
  bool insert(double flow, double k);
  double lookup(double flow) const;
  uint32_t binIndex(double flow) const;
  double binWidth() const { return m_binWidth; }
  double referenceFlow() const { return m_reference.at(0); }
  double referencePressure() const { return m_reference.at(1); }
  double referenceK() const { return m_reference.at(2); }
  // The bin width in ml/min ("%.2f,") before the curve's texts.
  std::string valuesText() const;
  std::string countsText() const;

private:
  std::string widthPrefix() const;

  PersistentArray<double> m_reference;
  double m_binWidth;
};
