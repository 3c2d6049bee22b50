// Persistent curves and the nozzle K curve: clearing, reducing, inserting with smoothing and
// interpolation, the bin width from the reference data and its widening.
#include "controller/regulation/src/persistentCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <vector>

namespace {

// Flow over width as a bin index, for a flow already known to be finite and not negative.
uint32_t truncatedIndex(double ratio) {
  if (!(ratio > 0.0)) return 0;
  if (ratio >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(ratio);
}

// The point step / steps of the way on the straight line from a to b, weighted so that no
// difference of two stored values can overflow.
double between(double a, double b, size_t step, size_t steps) {
  const double t = static_cast<double>(step) / static_cast<double>(steps);
  return a * (1.0 - t) + b * t;
}

// printf formatting of one number, whatever its size (a "%.2f" of 1e300 has 300 digits).
std::string formatted(const char* format, double value) {
  char text[64];
  const int length = std::snprintf(text, sizeof(text), format, value);
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof(text)) return text;
  std::string wide(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&wide[0], wide.size(), format, value);
  wide.resize(static_cast<size_t>(length));
  return wide;
}

}  // namespace

// ---- PersistentCurve ----

PersistentCurve::PersistentCurve(const std::string& name, double initialValue, double smoothingWeight)
    : PersistentArray<double>(name, initialValue, kWriteDelayMs, kWriteMaximumDelayMs),
      m_counts(name + "_sampleCount", 0.0, kWriteDelayMs, kWriteMaximumDelayMs),
      m_smoothingWeight(smoothingWeight),
      m_defaultValue(initialValue) {
  if (size() != m_counts.size()) clear(initialValue);
}

void PersistentCurve::clear(double value) {
  std::cout << "PersistentCurve::clear( " << value << " )" << std::endl;
  m_counts.values().clear();
  m_counts.save();
  m_defaultValue = value;
  elements.clear();
  save();
}

void PersistentCurve::reduce() {
  std::cout << "PersistentCurve::reduce() Enter " << std::endl;
  std::vector<double> values, counts;
  for (size_t i = 0; i < size(); i += 2) {
    if (i + 1 < size()) {
      // Halved before they are added: two values near the largest double stay finite.
      values.push_back(elements[i] / 2.0 + elements[i + 1] / 2.0);
      counts.push_back(std::min(m_counts.at(i) + m_counts.at(i + 1), std::numeric_limits<double>::max()));
    } else {
      values.push_back(elements[i]);
      counts.push_back(m_counts.at(i));
    }
  }
  if (values != elements) {
    elements = values;
    save();
  }
  if (counts != m_counts.values()) {
    m_counts.values() = counts;
    m_counts.save();
  }
}

void PersistentCurve::insert(size_t bin, double value) {
  if (bin >= kMaxBins || !std::isfinite(value)) return;
  // 1. Smoothing towards the new sample once the bin has samples.
  const double count = countAt(bin);
  if (count > 0.5 && m_smoothingWeight < 0.9999) {
    // old + (value - old) x weight, written so that no difference can overflow.
    const double old = valueAt(bin);
    value = old * (1.0 - m_smoothingWeight) + value * m_smoothingWeight;
  }
  // 2. The bin itself; both arrays hold at least bin + 1 bins afterwards.
  const size_t oldSize = size();
  for (size_t i = oldSize; i <= bin; ++i) elementForWrite(i) = m_defaultValue;
  elementForWrite(bin) = value;
  m_counts.elementForWrite(bin) = std::min(count + 1.0, std::numeric_limits<double>::max());

  // 3. The nearest sampled neighbours.
  const size_t last = size() - 1;
  size_t lo = bin == 0 ? 0 : bin - 1;
  while (lo != 0 && countAt(lo) < 0.5) --lo;
  size_t hi = bin == last ? bin : bin + 1;
  while (hi < last && countAt(hi) < 0.5) ++hi;

  // 4. Below: on the straight line from a sampled neighbour, or all the new value.
  if (bin > 0) {
    if (countAt(lo) >= 0.5) {
      if (lo + 1 < bin) {
        const double start = elements[lo];
        for (size_t i = lo + 1; i < bin; ++i) elements[i] = between(start, value, i - lo, bin - lo);
      }
    } else {
      for (size_t i = lo; i < bin; ++i) elements[i] = value;
    }
  }
  // 5. Above: the same towards the next sampled neighbour.
  if (hi > bin) {
    if (countAt(hi) >= 0.5) {
      if (bin + 1 < hi) {
        const double end = elements[hi];
        for (size_t i = bin + 1; i < hi; ++i) elements[i] = between(value, end, i - bin, hi - bin);
      }
    } else {
      for (size_t i = bin + 1; i <= hi; ++i) elements[i] = value;
    }
  }
  // 6. Both arrays are stored.
  save();
  m_counts.save();
}

double PersistentCurve::valueAt(size_t bin) const {
  if (size() == 0) return m_defaultValue;
  return bin < size() ? elements[bin] : elements.back();
}

double PersistentCurve::countAt(size_t bin) const { return m_counts.at(bin); }

std::string PersistentCurve::valuesText() const {
  std::string text;
  for (size_t i = 0; i < size(); ++i) text += formatted(",%.2f", elements[i]);
  return text;
}

std::string PersistentCurve::countsText() const {
  std::string text;
  for (size_t i = 0; i < m_counts.size(); ++i) text += formatted(",%f", m_counts.at(i));
  return text;
}

// ---- PersistentNozzleK ----

PersistentNozzleK::PersistentNozzleK(const std::string& name, double initialValue, double smoothingWeight)
    : PersistentCurve(name, initialValue, smoothingWeight), m_reference(name + "_refFlowAndPressure", 0.0, 0, 0) {
  m_binWidth = std::max(static_cast<double>(truncatedIndex(m_reference.at(3))), kMinimumBinWidth);
}

bool PersistentNozzleK::setReference(double referenceFlow, double referencePressure) {
  // A pressure of 0 would make K0 infinite, and the infinities would be stored.
  if (!std::isfinite(referenceFlow) || !std::isfinite(referencePressure) || !(referencePressure > 0.0) ||
      referenceFlow < 0.0) {
    std::cout << "PersistentNozzleK::setReference( " << referenceFlow << ", " << referencePressure
              << " ) refused: no K0 from it" << std::endl;
    return false;
  }
  const double k0 = referenceFlow / std::sqrt(referencePressure);
  if (m_reference.at(0) == referenceFlow && m_reference.at(1) == referencePressure &&
      std::fabs(m_reference.at(2) - k0) <= 0.001)
    return true;
  const uint64_t w = truncatedIndex(k0 * 1.4142135623730951);
  m_binWidth = std::max(static_cast<double>((2 * w) / 40), kMinimumBinWidth);
  // The four elements are stored in one write: the file never holds half a reference.
  m_reference.setAt(referenceFlow, 0, false);
  m_reference.setAt(referencePressure, 1, false);
  m_reference.setAt(k0, 2, false);
  m_reference.setAt(m_binWidth, 3, false);
  m_reference.save();
  clear(k0);
  return true;
}

bool PersistentNozzleK::insert(double flow, double k) {
  if (!std::isfinite(flow) || flow < 0.0 || !std::isfinite(k)) return false;
  uint32_t index = truncatedIndex(flow / m_binWidth);
  // Each pass doubles the width; 64 passes cover any finite flow.
  for (int pass = 0; index > kLastBin && pass < 64; ++pass) {
    m_binWidth *= 2.0;
    m_reference.setAt(m_binWidth, 3, true);
    reduce();
    index = truncatedIndex(flow / m_binWidth);
  }
  if (index > kLastBin) return false;
  PersistentCurve::insert(index, k);
  return true;
}

double PersistentNozzleK::lookup(double flow) const { return valueAt(binIndex(flow)); }

uint32_t PersistentNozzleK::binIndex(double flow) const {
  if (!std::isfinite(flow)) return 0;
  return truncatedIndex(flow / m_binWidth);
}

std::string PersistentNozzleK::widthPrefix() const { return formatted("%.2f,", m_binWidth * 60.0 / 1000.0); }

std::string PersistentNozzleK::valuesText() const { return widthPrefix() + PersistentCurve::valuesText(); }

std::string PersistentNozzleK::countsText() const { return widthPrefix() + PersistentCurve::countsText(); }
