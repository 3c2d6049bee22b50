// Target flow of every nozzle of a boom as constant-flow ranges, with a standard rate elsewhere.
//
// Flows are in mm³/s. Nozzles are numbered from 1; nozzle n is bit n - 1 of an activity mask.
#pragma once

#include <cstdint>
#include <vector>

#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/profiles/segmentList.h"

namespace Pulsara {

class TFlowRateProfileSegment {
public:
  TFlowRateProfileSegment(uint16_t first = 0, uint16_t last = 0, uint32_t rate = 0)
      : m_first(first), m_last(last), m_rate(rate) {}
  virtual ~TFlowRateProfileSegment() = default;
  TFlowRateProfileSegment(const TFlowRateProfileSegment&) = default;
  TFlowRateProfileSegment& operator=(const TFlowRateProfileSegment&) = default;

  uint16_t getFirst() const { return m_first; }
  uint16_t getLast() const { return m_last; }
  uint32_t getRate() const { return m_rate; }
  uint16_t getCount() const { return static_cast<uint16_t>(m_last - m_first + 1); }
  uint32_t getTotal() const { return m_rate * getCount(); }
  bool isValid() const { return m_first != 0 && m_last >= m_first; }
  bool contains(uint16_t nozzle) const { return m_first != 0 && m_first <= nozzle && nozzle <= m_last; }
  bool moveTo(uint16_t newFirst);
  void setRate(uint32_t rate) { m_rate = rate; }
  // Cuts before the nozzle and returns [nozzle .. last] at the same rate (see the rate profile).
  TFlowRateProfileSegment splitAt(uint16_t nozzle);
  // Both valid: the union of the ranges at the mean flow weighted by the nozzle counts.
  bool merge(const TFlowRateProfileSegment& other);

  bool operator==(const TFlowRateProfileSegment& other) const {
    return m_first == other.m_first && m_last == other.m_last && m_rate == other.m_rate;
  }
  bool operator!=(const TFlowRateProfileSegment& other) const { return !(*this == other); }

private:
  uint16_t m_first;
  uint16_t m_last;
  uint32_t m_rate;
};

class TFlowRateProfile : public TSegmentList<TFlowRateProfileSegment> {
public:
  // With a count, the profile starts as one segment [1 .. count] at the standard rate.
  explicit TFlowRateProfile(uint32_t stdRate = 0, uint16_t count = 0, bool applyInManual = false);
  // Moves the source's nozzles from `nozzle` on into a new profile with the source's standard
  // rate and manual flag, renumbered from 1.
  static TFlowRateProfile tailFrom(TFlowRateProfile& source, uint16_t nozzle);
  TFlowRateProfile(const TFlowRateProfile&) = default;
  TFlowRateProfile& operator=(const TFlowRateProfile&) = default;
  virtual ~TFlowRateProfile() = default;

  bool operator==(const TFlowRateProfile& other) const {
    return m_segments == other.m_segments && m_stdRate == other.m_stdRate && m_applyInManual == other.m_applyInManual;
  }
  bool operator!=(const TFlowRateProfile& other) const { return !(*this == other); }

  uint32_t getStdRate() const { return m_stdRate; }
  void setStdRate(uint32_t rate) { m_stdRate = rate; }
  bool getApplyInManual() const { return m_applyInManual; }
  void setApplyInManual(bool apply) { m_applyInManual = apply; }

  // The rate of the segment holding the nozzle; the standard rate where there is none.
  uint32_t getRate(uint16_t nozzle) const;
  // Sums wrap like the 32-bit values they are.
  uint32_t getTotalFlow(const BitArray& mask) const;
  uint32_t getAverageRate(const BitArray& mask) const;

  // Sets the flow of first..last. Segments that already carry the rate are neither cut nor joined;
  // a hole before the range is filled at the standard rate. A range whose first nozzle is 0 or
  // whose last nozzle precedes its first changes nothing.
  void setFlowRate(uint16_t first, uint16_t last, uint32_t rate);
  uint32_t countNonStandard() const;
  // The most frequent segment rate (the lowest of equals) becomes the standard rate.
  void updateStdRate();
  // Joins neighbours whose rates differ by at most the tolerance (percent of the smaller rate).
  void mergeSegments(int tolerancePercent);
  void dump() const;

private:
  uint32_t m_stdRate;
  bool m_applyInManual;
};

}  // namespace Pulsara
