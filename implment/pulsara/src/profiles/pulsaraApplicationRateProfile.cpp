// Target application rate of every nozzle of a boom as straight segments over nozzle numbers.
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "base/src/debuglog/cdebug.h"

namespace Pulsara {

namespace {

uint32_t saturatedMean(double sum, uint32_t count) {
  if (count == 0) return 0;
  const double mean = sum / count;
  if (mean > 4294967295.0) return 4294967295u;
  return mean > 0 ? static_cast<uint32_t>(mean) : 0;
}

// Two rates that must agree within a percentage of the larger one; a forced comparison passes.
class TRateComparison {
public:
  TRateComparison(uint32_t a, uint32_t b) : m_a(a), m_b(b) {}
  void force() { m_forced = true; }
  bool passes(int tolerancePercent) const {
    if (m_forced) return true;
    const uint64_t hi = m_a > m_b ? m_a : m_b;
    const uint64_t lo = m_a > m_b ? m_b : m_a;
    const uint64_t percent = hi == 0 ? 0 : (hi - lo) * 100 / hi;
    return tolerancePercent >= 0 && percent <= static_cast<uint64_t>(tolerancePercent);
  }

private:
  uint32_t m_a;
  uint32_t m_b;
  bool m_forced = false;
};

}  // namespace

uint32_t TApplicationRateProfileSegment::getRateAt(uint16_t nozzle) const {
  if (!isValid() || nozzle == 0) return 0;
  if (m_last == m_first || nozzle == m_first) return m_firstRate;
  if (m_lastRate == m_firstRate || nozzle == m_last) return m_lastRate;
  const double slope = (static_cast<double>(m_lastRate) - static_cast<double>(m_firstRate)) /
                       (static_cast<double>(m_last) - static_cast<double>(m_first));
  const double intercept = static_cast<double>(m_firstRate) - static_cast<double>(m_first) * slope;
  const double value = static_cast<double>(nozzle) * slope + intercept;
  if (!(value > 0)) return 0;
  return value >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(value);
}

bool TApplicationRateProfileSegment::moveTo(uint16_t newFirst) {
  if (!isValid()) return false;
  if (newFirst != 0) {
    m_last = static_cast<uint16_t>(newFirst + (m_last - m_first));
    m_first = newFirst;
  }
  return true;
}

bool TApplicationRateProfileSegment::extend(const TApplicationRateProfileSegment& other) {
  if (!isValid() || !other.isValid()) return false;
  if (other.m_last > m_last) {
    m_last = other.m_last;
    m_lastRate = other.m_lastRate;
  }
  if (other.m_first < m_first) {
    m_first = other.m_first;
    m_firstRate = other.m_firstRate;
  }
  return true;
}

TApplicationRateProfileSegment TApplicationRateProfileSegment::splitAt(uint16_t nozzle) {
  if (!contains(nozzle) || nozzle <= m_first) return TApplicationRateProfileSegment();
  const TApplicationRateProfileSegment tail(nozzle, m_last, getRateAt(nozzle), m_lastRate);
  const uint32_t cutRate = getRateAt(static_cast<uint16_t>(nozzle - 1));
  m_last = static_cast<uint16_t>(nozzle - 1);
  m_lastRate = cutRate;
  return tail;
}

TApplicationRateProfile::TApplicationRateProfile(const TApplicationRateProfile& source, const BitArray& mask) {
  for (const TApplicationRateProfileSegment& segment : source.m_segments) {
    if (!segment.isValid()) continue;
    uint32_t runStart = segment.getFirst();
    for (uint32_t nozzle = segment.getFirst(); nozzle <= segment.getLast(); ++nozzle) {
      const bool active = mask.get(nozzle - 1);
      const bool runEnds = nozzle == segment.getLast() || mask.get(nozzle) != active;
      if (!runEnds) continue;
      const uint16_t r1 = static_cast<uint16_t>(runStart);
      const uint16_t r2 = static_cast<uint16_t>(nozzle);
      if (active) setApplRate(r1, r2, segment.getRateAt(r1), segment.getRateAt(r2));
      else setApplRate(r1, r2, 0, 0);
      runStart = nozzle + 1;
    }
  }
}

TApplicationRateProfile TApplicationRateProfile::tailFrom(TApplicationRateProfile& source, uint16_t nozzle) {
  TApplicationRateProfile tail;
  tail.takeTailFrom(source, nozzle);
  return tail;
}

uint32_t TApplicationRateProfile::getMaxRate() const {
  uint32_t rate = 0;
  for (const TApplicationRateProfileSegment& segment : m_segments)
    if (segment.getMaxRate() > rate) rate = segment.getMaxRate();
  return rate;
}

uint32_t TApplicationRateProfile::getAverageRate(uint16_t first, uint16_t last) const {
  const uint32_t count = (first == 0 || first > last) ? 0 : static_cast<uint32_t>(last - first + 1);
  double sum = 0;
  for (const TApplicationRateProfileSegment& segment : m_segments) {
    if (segment.getFirst() > last) break;
    if (segment.getLast() < first) continue;
    const uint16_t a = segment.getFirst() > first ? segment.getFirst() : first;
    const uint16_t b = segment.getLast() < last ? segment.getLast() : last;
    const uint32_t ends = segment.getRateAt(a) + segment.getRateAt(b);
    sum += static_cast<double>(ends) * (b - a + 1) / 2.0;
  }
  return saturatedMean(sum, count);
}

uint32_t TApplicationRateProfile::getAverageRate(uint16_t first, uint16_t last, const BitArray& mask) const {
  double sum = 0;
  uint32_t count = 0;
  for (const TApplicationRateProfileSegment& segment : m_segments) {
    if (segment.getFirst() > last) break;
    if (segment.getLast() < first) continue;
    const uint32_t a = segment.getFirst() > first ? segment.getFirst() : first;
    const uint32_t b = segment.getLast() < last ? segment.getLast() : last;
    for (uint32_t nozzle = a; nozzle <= b; ++nozzle) {
      if (nozzle == 0 || !mask.get(nozzle - 1)) continue;
      sum += getRate(static_cast<uint16_t>(nozzle));
      ++count;
    }
  }
  return saturatedMean(sum, count);
}

uint32_t TApplicationRateProfile::getAverageRate(const BitArray& mask) const {
  const uint32_t total = mask.count(true);
  double sum = 0;
  for (const TApplicationRateProfileSegment& segment : m_segments) {
    if (!segment.isValid()) continue;
    const uint32_t active = mask.mid(segment.getFirst() - 1u, segment.getCount()).count(true);
    sum += static_cast<double>(segment.getMidRate()) * active;
  }
  return saturatedMean(sum, total);
}

uint32_t TApplicationRateProfile::getTotalFlow(float factor, const BitArray& mask) const {
  uint32_t total = 0;
  for (const TApplicationRateProfileSegment& segment : m_segments) {
    if (!segment.isValid()) continue;
    const uint32_t active = mask.mid(segment.getFirst() - 1u, segment.getCount()).count(true);
    const float sum = static_cast<float>(total) + static_cast<float>(segment.getMidRate()) * factor * static_cast<float>(active);
    total = sum > 0 ? (sum >= 4294967295.0f ? 4294967295u : static_cast<uint32_t>(sum)) : 0;
  }
  return total / 100;
}

void TApplicationRateProfile::setApplRate(uint16_t first, uint16_t last, uint32_t firstRate, uint32_t lastRate) {
  if (first == 0 || last < first) {
    CDEBUG_STREAM(LEV_WARNING, "cDefault", "Invalid segment: " << first << ", " << last);
    return;
  }
  using Segment = TApplicationRateProfileSegment;
  const uint16_t oldLast = getLastNozzle();
  if (oldLast < first) {
    if (oldLast + 1u < first) m_segments.emplace_back(static_cast<uint16_t>(oldLast + 1), static_cast<uint16_t>(first - 1), 0, 0);
    m_segments.emplace_back(first, last, firstRate, lastRate);
    return;
  }
  // The segment that starts at `first` (made so by a cut where needed) takes in every segment of
  // the range; a segment reaching past `last` is cut there first.
  std::ptrdiff_t marker = -1;
  for (std::size_t i = 0; i < m_segments.size() && m_segments[i].getFirst() <= last;) {
    Segment& segment = m_segments[i];
    if (segment.getLast() < first) {
      ++i;
      continue;
    }
    if (segment.getFirst() < first) {
      const Segment tail = segment.splitAt(first);
      m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      ++i;
      continue;
    }
    if (segment.getFirst() == first) marker = static_cast<std::ptrdiff_t>(i);
    if (marker >= 0) {
      if (last < m_segments[i].getLast()) {
        const Segment tail = m_segments[i].splitAt(static_cast<uint16_t>(last + 1));
        m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      }
      if (static_cast<std::ptrdiff_t>(i) != marker) {
        m_segments[static_cast<std::size_t>(marker)].extend(m_segments[i]);
        m_segments.erase(m_segments.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
  if (marker >= 0) m_segments[static_cast<std::size_t>(marker)].setRates(firstRate, lastRate);
  if (last > oldLast) {
    m_segments.emplace_back(static_cast<uint16_t>(oldLast + 1), last, firstRate, lastRate);
    const std::size_t n = m_segments.size();
    if (n >= 2 && m_segments[n - 2].getFirst() == first) {
      m_segments[n - 2].extend(m_segments[n - 1]);
      m_segments.pop_back();
    }
  }
}

void TApplicationRateProfile::mergeSegments(int tolerancePercent) {
  if (m_segments.size() < 2) return;
  std::size_t i = 0;
  while (i + 1 < m_segments.size()) {
    TApplicationRateProfileSegment& previous = m_segments[i];
    const TApplicationRateProfileSegment& current = m_segments[i + 1];
    TRateComparison start(previous.getFirstRate(), current.getRateAt(previous.getFirst()));
    TRateComparison end(previous.getRateAt(current.getLast()), current.getLastRate());
    if (!strictMerge) {
      if (previous.getCount() == 1) end.force();
      if (current.getCount() == 1) start.force();
    }
    if (start.passes(tolerancePercent) && end.passes(tolerancePercent)) {
      previous.extend(current);
      m_segments.erase(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

void TApplicationRateProfile::dump() const {
  std::ostringstream text;
  text << "nSegments: " << m_segments.size() << "\n" << std::fixed << std::setprecision(0);
  for (const TApplicationRateProfileSegment& segment : m_segments) {
    text << "  First: " << std::setw(3) << segment.getFirst() << ", last: " << std::setw(3) << segment.getLast()
         << ", size: " << std::setw(3) << (segment.getLast() - segment.getFirst() + 1) << ", rate: [l/ha] first "
         << std::setw(3) << segment.getFirstRate() * 0.0001 << ", last " << std::setw(3)
         << segment.getLastRate() * 0.0001 << "\n";
  }
  std::cout << text.str() << std::flush;
}

}  // namespace Pulsara
