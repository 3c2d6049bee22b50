// Target flow of every nozzle of a boom as constant-flow ranges, with a standard rate elsewhere.
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"

#include <iostream>
#include <map>
#include <sstream>

#include "base/src/debuglog/cdebug.h"

namespace Pulsara {

namespace {
constexpr double kLitrePerMinute = 60 * 1e-6;  // per mm³/s
}

bool TFlowRateProfileSegment::moveTo(uint16_t newFirst) {
  if (!isValid()) return false;
  if (newFirst != 0) {
    m_last = static_cast<uint16_t>(newFirst + (m_last - m_first));
    m_first = newFirst;
  }
  return true;
}

TFlowRateProfileSegment TFlowRateProfileSegment::splitAt(uint16_t nozzle) {
  if (!contains(nozzle) || nozzle <= m_first) return TFlowRateProfileSegment();
  const TFlowRateProfileSegment tail(nozzle, m_last, m_rate);
  m_last = static_cast<uint16_t>(nozzle - 1);
  return tail;
}

bool TFlowRateProfileSegment::merge(const TFlowRateProfileSegment& other) {
  if (!isValid() || !other.isValid()) return false;
  const uint32_t total = getTotal() + other.getTotal();
  const uint32_t count = static_cast<uint32_t>(getCount()) + other.getCount();
  if (other.m_last > m_last) m_last = other.m_last;
  if (other.m_first < m_first) m_first = other.m_first;
  m_rate = count == 0 ? 0 : total / count;
  return true;
}

TFlowRateProfile::TFlowRateProfile(uint32_t stdRate, uint16_t count, bool applyInManual)
    : m_stdRate(stdRate), m_applyInManual(applyInManual) {
  if (count != 0) setFlowRate(1, count, stdRate);
}

TFlowRateProfile TFlowRateProfile::tailFrom(TFlowRateProfile& source, uint16_t nozzle) {
  TFlowRateProfile tail(source.m_stdRate, 0, source.m_applyInManual);
  tail.takeTailFrom(source, nozzle);
  return tail;
}

uint32_t TFlowRateProfile::getRate(uint16_t nozzle) const {
  const TFlowRateProfileSegment segment = getSegmentAt(nozzle);
  return segment.isValid() ? segment.getRate() : m_stdRate;
}

uint32_t TFlowRateProfile::getTotalFlow(const BitArray& mask) const {
  uint32_t total = 0;
  for (const TFlowRateProfileSegment& segment : m_segments) {
    if (!segment.isValid()) continue;
    total += mask.mid(segment.getFirst() - 1u, segment.getCount()).count(true) * segment.getRate();
  }
  return total;
}

uint32_t TFlowRateProfile::getAverageRate(const BitArray& mask) const {
  const uint32_t active = mask.mid(0, getLastNozzle()).count(true);
  return active == 0 ? 0 : getTotalFlow(mask) / active;
}

void TFlowRateProfile::setFlowRate(uint16_t first, uint16_t last, uint32_t rate) {
  if (first == 0 || last < first) {
    CDEBUG_STREAM(LEV_WARNING, "cDefault", "Invalid segment: " << first << ", " << last);
    return;
  }
  const uint32_t lastNozzle = getLastNozzle();
  if (first > lastNozzle + 1) {
    m_segments.emplace_back(static_cast<uint16_t>(lastNozzle + 1), static_cast<uint16_t>(first - 1), m_stdRate);
    m_segments.emplace_back(first, last, rate);
    return;
  }
  for (std::size_t i = 0; i < m_segments.size() && m_segments[i].getFirst() <= last; ++i) {
    TFlowRateProfileSegment& segment = m_segments[i];
    if (segment.getLast() < first) continue;
    if (first > segment.getFirst() && segment.getRate() != rate) {
      // The tail, which starts at `first`, is visited next.
      const TFlowRateProfileSegment tail = segment.splitAt(first);
      m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    } else if (last < segment.getLast() && segment.getRate() != rate) {
      const TFlowRateProfileSegment tail = segment.splitAt(static_cast<uint16_t>(last + 1));
      m_segments[i].setRate(rate);
      m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    } else {
      segment.setRate(rate);
    }
  }
  if (last > getLastNozzle())
    m_segments.emplace_back(static_cast<uint16_t>(getLastNozzle() + 1), last, rate);
}

uint32_t TFlowRateProfile::countNonStandard() const {
  uint32_t count = 0;
  for (const TFlowRateProfileSegment& segment : m_segments) count += segment.getRate() != m_stdRate ? 1 : 0;
  return count;
}

void TFlowRateProfile::updateStdRate() {
  if (m_segments.empty()) return;
  std::map<uint32_t, uint32_t> counts;
  for (const TFlowRateProfileSegment& segment : m_segments) ++counts[segment.getRate()];
  uint32_t best = 0;
  for (const auto& entry : counts) {
    if (entry.second > best) {
      best = entry.second;
      m_stdRate = entry.first;
    }
  }
}

void TFlowRateProfile::mergeSegments(int tolerancePercent) {
  if (m_segments.size() < 2) return;
  std::size_t i = 0;
  while (i + 1 < m_segments.size()) {
    const uint32_t a = m_segments[i].getRate();
    const uint32_t b = m_segments[i + 1].getRate();
    const uint64_t lo = a < b ? a : b;
    const uint64_t difference = (a < b ? b : a) - lo;
    const uint64_t percent = lo != 0 ? difference * 100 / lo : (difference != 0 ? 10000 : 0);
    if (tolerancePercent < 0 || percent > static_cast<uint64_t>(tolerancePercent)) {
      ++i;
      continue;
    }
    m_segments[i].merge(m_segments[i + 1]);
    m_segments.erase(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

void TFlowRateProfile::dump() const {
  std::ostringstream text;
  text << "Std rate: [l/min] " << m_stdRate * kLitrePerMinute << ", Total rate: [l/min] "
       << getTotalFlow(BitArray(true)) * kLitrePerMinute << ", Apply in Manual: " << (m_applyInManual ? "yes" : "no")
       << ", nSegments: " << m_segments.size() << "\n";
  for (const TFlowRateProfileSegment& segment : m_segments) {
    text << "    First: " << segment.getFirst() << ", last: " << segment.getLast()
         << ", rate: [l/min] " << segment.getRate() * kLitrePerMinute << "\n";
  }
  std::cout << text.str() << std::flush;
}

}  // namespace Pulsara
