// How a value (a rate, say) varies along a row of positions (the nozzles of a boom): a chain of straight sections.
#include "base/src/values/valueProfile.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>

bool TValueProfile::TPercentMatch::withinPercent(double tolerance) const {
  if (m_forced) return true;
  double difference = 100.0;
  if (!((m_a <= 0 && m_b >= 0) || (m_a >= 0 && m_b <= 0))) {
    const double a = std::fabs(m_a);
    const double b = std::fabs(m_b);
    const double larger = std::max(a, b);
    difference = (larger - std::min(a, b)) * 100.0 / larger;
  }
  return difference <= tolerance;
}

TValueProfile::TSection::TSection(int32_t start, int32_t end, double startValue, double endValue)
    : m_start(start), m_end(end), m_startValue(startValue), m_endValue(endValue) {
  updateSlope();
}

void TValueProfile::TSection::updateSlope() {
  m_slope = isValid() && m_end > m_start ? (m_endValue - m_startValue) / (m_end - m_start) : 0.0;
}

double TValueProfile::TSection::valueAt(int32_t x) const {
  if (!isValid()) return 0.0;
  return m_startValue + m_slope * (static_cast<double>(x) - m_start);
}

bool TValueProfile::TSection::isFlat(double tolerance) const { return std::fabs(m_endValue - m_startValue) <= tolerance; }

int32_t TValueProfile::TSection::findCrossing(double threshold) const {
  if (m_startValue == threshold) return m_start;
  if (!isValid()) return -1;
  const bool fromAbove = m_startValue > threshold;
  for (int32_t x = m_start; x <= m_end; ++x) {
    const double value = valueAt(x);
    if (fromAbove ? value < threshold : value >= threshold) return x;
    if (x == INT32_MAX) break;
  }
  return -1;
}

bool TValueProfile::TSection::moveTo(int32_t newStart) {
  if (isValid() && newStart >= 0) {
    m_end = newStart + (m_end - m_start);
    m_start = newStart;
  }
  return isValid();
}

void TValueProfile::TSection::merge(const TSection& other) {
  if (!isValid() || !other.isValid()) return;
  if (other.m_end > m_end) {
    m_end = other.m_end;
    m_endValue = other.m_endValue;
  }
  if (other.m_start < m_start) {
    m_start = other.m_start;
    m_startValue = other.m_startValue;
  }
  if (m_limitState == kWithinLimits) m_limitState = other.m_limitState;
  updateSlope();
}

TValueProfile::TSection TValueProfile::TSection::split(int32_t at) {
  if (!contains(at) || m_start >= at) return TSection();
  TSection tail(at, m_end, valueAt(at), m_endValue);
  tail.m_limitState = m_limitState;
  const double lastValue = valueAt(at - 1);
  m_end = at - 1;
  m_endValue = lastValue;
  updateSlope();
  return tail;
}

void TValueProfile::TSection::setValues(libbase::TParam<double> startValue, libbase::TParam<double> endValue) {
  if (startValue.isSet()) m_startValue = startValue.get();
  if (endValue.isSet()) m_endValue = endValue.get();
  updateSlope();
}

TValueProfile::TMaskedSum TValueProfile::TSection::maskedSum(const BitArray& mask) const {
  TMaskedSum result;
  if (!isValid()) return result;
  const int64_t n = static_cast<int64_t>(m_end) - m_start + 1;
  if (n == 1) {
    if (mask.get(static_cast<uint32_t>(m_start))) {
      result.sum = m_startValue;
      result.count = 1;
    }
    return result;
  }
  double offsets = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    if (mask.get(static_cast<uint32_t>(m_start + i))) {
      ++result.count;
      offsets += static_cast<double>(i);
    }
  }
  result.sum = (m_endValue - m_startValue) / static_cast<double>(n - 1) * offsets + m_startValue * result.count;
  return result;
}

TValueProfile::TValueProfile(TValueProfile& source, int32_t at) : m_decimals(source.m_decimals) {
  if (!source.contains(at) || source.firstPosition() >= at) return;
  std::vector<TSection> kept;
  for (TSection& section : source.m_sections) {
    if (section.getEnd() < at) {
      kept.push_back(section);
    } else if (section.getStart() < at) {
      const TSection tail = section.split(at);
      kept.push_back(section);
      addSection(tail);
    } else {
      addSection(section);
    }
  }
  source.m_sections.swap(kept);
}

double TValueProfile::roundValue(double value) const {
  if (!m_decimals.isSet()) return value;
  const double scale = std::pow(10.0, m_decimals.get());
  return std::round(value * scale) / scale;
}

int32_t TValueProfile::firstPosition() const { return m_sections.empty() ? 0 : m_sections.front().getStart(); }
int32_t TValueProfile::lastPosition() const { return m_sections.empty() ? 0 : m_sections.back().getEnd(); }
double TValueProfile::firstValue() const {
  return m_sections.empty() ? 0.0 : roundValue(m_sections.front().getStartValue());
}
double TValueProfile::lastValue() const { return m_sections.empty() ? 0.0 : roundValue(m_sections.back().getEndValue()); }

bool TValueProfile::contains(int32_t x) const {
  return !m_sections.empty() && firstPosition() <= x && x <= lastPosition();
}

TValueProfile::TSection TValueProfile::sectionAt(int32_t x) const {
  for (const TSection& section : m_sections)
    if (section.getEnd() >= x) return section;
  return TSection();
}

TValueProfile::TSection TValueProfile::sectionByIndex(std::size_t index) const {
  return index < m_sections.size() ? m_sections[index] : TSection();
}

double TValueProfile::valueAt(int32_t x) const { return roundValue(sectionAt(x).valueAt(x)); }

double TValueProfile::minValue() const {
  if (m_sections.empty()) return 0.0;
  double result = m_sections.front().getStartValue();
  for (const TSection& section : m_sections) result = std::min({result, section.getStartValue(), section.getEndValue()});
  return result;
}

double TValueProfile::maxValue() const {
  if (m_sections.empty()) return 0.0;
  double result = m_sections.front().getStartValue();
  for (const TSection& section : m_sections) result = std::max({result, section.getStartValue(), section.getEndValue()});
  return result;
}

double TValueProfile::averageValue(int32_t from, int32_t to) const {
  const int64_t n = static_cast<int64_t>(to) + 1 - from;
  if (n < 1) return 0.0;
  double total = 0.0;
  for (const TSection& section : m_sections) {
    if (section.getStart() > to) break;
    if (section.getEnd() < from) continue;
    const int32_t a = std::max(section.getStart(), from);
    const int32_t b = std::min(section.getEnd(), to);
    total += (section.valueAt(a) + section.valueAt(b)) * (static_cast<double>(b) - a + 1) / 2.0;
  }
  return total / static_cast<double>(n);
}

double TValueProfile::maskedAverage(const BitArray& mask) const {
  TMaskedSum sum;
  for (const TSection& section : m_sections) sum += section.maskedSum(mask);
  return roundValue(sum.average());
}

bool TValueProfile::addSection(const TSection& section) {
  if (!section.isValid()) return false;
  TSection copy = section;
  copy.moveTo(m_sections.empty() ? 1 : lastPosition() + 1);
  m_sections.push_back(copy);
  return true;
}

void TValueProfile::setRange(int32_t from, int32_t to, libbase::TParam<double> fromValue,
                             libbase::TParam<double> toValue) {
  if (from < 0 || to < from) return;  // no straight section can cover such a range
  if (!fromValue.isSet()) fromValue = libbase::TParam<double>(valueAt(from));
  if (!toValue.isSet()) toValue = libbase::TParam<double>(valueAt(to));
  const int32_t last = lastPosition();
  if (static_cast<int64_t>(from) > static_cast<int64_t>(last) + 1) {
    m_sections.emplace_back(last + 1, from - 1, 0.0, 0.0);
    m_sections.emplace_back(from, to, fromValue.get(), toValue.get());
    return;
  }
  long target = -1;
  for (std::size_t i = 0; i < m_sections.size() && m_sections[i].getStart() <= to;) {
    TSection& section = m_sections[i];
    if (section.getEnd() < from) {
      ++i;
      continue;
    }
    if (section.getStart() < from) {
      const TSection tail = section.split(from);
      m_sections.insert(m_sections.begin() + static_cast<long>(i) + 1, tail);
      ++i;
      continue;
    }
    if (section.getEnd() > to) {
      const TSection tail = section.split(to + 1);
      m_sections.insert(m_sections.begin() + static_cast<long>(i) + 1, tail);
    }
    if (target < 0) {
      target = static_cast<long>(i);
      ++i;
    } else {
      m_sections[static_cast<std::size_t>(target)].merge(m_sections[i]);
      m_sections.erase(m_sections.begin() + static_cast<long>(i));
    }
  }
  if (lastPosition() < to) {
    TSection appended(lastPosition() + 1, to, fromValue.get(), toValue.get());
    if (target >= 0) m_sections[static_cast<std::size_t>(target)].merge(appended);
    else m_sections.push_back(appended);
  }
  if (target >= 0) m_sections[static_cast<std::size_t>(target)].setValues(fromValue, toValue);
}

void TValueProfile::clampToLimits(double lower, double upper) {
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    TSection& section = m_sections[i];
    bool limited = false;
    double limit = 0.0;
    int32_t crossing = -1;
    if (section.getStartValue() < lower || section.getStartValue() > upper) {
      limited = true;
      limit = section.getStartValue() < lower ? lower : upper;
      crossing = section.findCrossing(limit);
      if (crossing == section.getStart()) crossing = -1;
    } else if (section.getEndValue() < lower || section.getEndValue() > upper) {
      const double beyond = section.getEndValue() < lower ? lower : upper;
      crossing = section.findCrossing(beyond);
      if (crossing == section.getStart()) {
        // Starts exactly on the limit and leaves the range: held at it as a whole.
        limited = true;
        limit = beyond;
        crossing = -1;
      }
    }
    if (section.contains(crossing)) {
      const TSection tail = section.split(crossing);
      m_sections.insert(m_sections.begin() + static_cast<long>(i) + 1, tail);
    }
    TSection& current = m_sections[i];
    if (limited) {
      TSection flat(current.getStart(), current.getEnd(), limit, limit);
      flat.setLimitState(limit == lower ? kAtLowerLimit : kAtUpperLimit);
      current = flat;
    } else {
      current.setLimitState(kWithinLimits);
    }
  }
}

void TValueProfile::setLimitState(int32_t from, int32_t to, uint32_t state) {
  for (TSection& section : m_sections) {
    if (section.getEnd() < from || section.getStart() > to) continue;
    section.setLimitState(state);
    if (section.getStart() != from || section.getEnd() != to)
      std::cout << "WARNING: TValueProfile::setLimitState() section mismatch " << from << ".." << to
                << " != " << section.getStart() << ".." << section.getEnd() << std::endl;
  }
}

void TValueProfile::mergeSimilar(double tolerancePercent) {
  if (m_sections.size() < 2) return;
  std::size_t i = 0;
  while (i + 1 < m_sections.size()) {
    TSection& left = m_sections[i];
    TSection& right = m_sections[i + 1];
    TPercentMatch first(left.getStartValue(), right.valueAt(left.getStart()));
    TPercentMatch second(left.valueAt(right.getEnd()), right.getEndValue());
    // A section of one position has no slope to compare.
    const bool leftSingle = left.getStart() == left.getEnd();
    const bool rightSingle = right.getStart() == right.getEnd();
    if (leftSingle) second.force();
    if (rightSingle) first.force();
    if (first.withinPercent(tolerancePercent) && second.withinPercent(tolerancePercent)) {
      const uint32_t leftState = left.getLimitState();
      if (leftSingle) left.setLimitState(right.getLimitState());
      if (rightSingle) right.setLimitState(leftState);
      left.merge(right);
      m_sections.erase(m_sections.begin() + static_cast<long>(i) + 1);
    } else {
      ++i;
    }
  }
}

void TValueProfile::dump() const {
  for (const TSection& section : m_sections) {
    std::cout << "    First: " << std::setw(3) << section.getStart() << ", last: " << std::setw(3) << section.getEnd()
              << ", value: first " << std::setw(4) << section.getStartValue() << ", last " << std::setw(4)
              << section.getEndValue() << ", limitState " << section.getLimitState() << std::endl;
  }
}
