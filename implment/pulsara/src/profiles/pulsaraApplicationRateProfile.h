// Target application rate of every nozzle of a boom as straight segments over nozzle numbers.
//
// Rates are in 0.0001 l/ha. Nozzles are numbered from 1; nozzle n is bit n - 1 of an activity
// mask. The building operations keep the list ordered, gap-free and starting at nozzle 1.
#pragma once

#include <cstdint>
#include <vector>

#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/profiles/segmentList.h"

namespace Pulsara {

class TApplicationRateProfileSegment {
public:
  TApplicationRateProfileSegment(uint16_t first = 0, uint16_t last = 0, uint32_t firstRate = 0, uint32_t lastRate = 0)
      : m_first(first), m_last(last), m_firstRate(firstRate), m_lastRate(lastRate) {}
  virtual ~TApplicationRateProfileSegment() = default;
  TApplicationRateProfileSegment(const TApplicationRateProfileSegment&) = default;
  TApplicationRateProfileSegment& operator=(const TApplicationRateProfileSegment&) = default;

  uint16_t getFirst() const { return m_first; }
  uint16_t getLast() const { return m_last; }
  uint32_t getFirstRate() const { return m_firstRate; }
  uint32_t getLastRate() const { return m_lastRate; }
  uint16_t getCount() const { return static_cast<uint16_t>(m_last - m_first + 1); }
  uint32_t getMidRate() const { return (m_firstRate + m_lastRate) / 2; }
  uint32_t getMaxRate() const { return m_firstRate > m_lastRate ? m_firstRate : m_lastRate; }
  bool isValid() const { return m_first != 0 && m_last >= m_first; }
  bool contains(uint16_t nozzle) const { return m_first != 0 && m_first <= nozzle && nozzle <= m_last; }
  // The rate on the segment's line, also outside first..last (merging relies on that); never below 0.
  uint32_t getRateAt(uint16_t nozzle) const;

  bool moveTo(uint16_t newFirst);
  void setRates(uint32_t firstRate, uint32_t lastRate) {
    m_firstRate = firstRate;
    m_lastRate = lastRate;
  }
  // Takes over other's outer ends; false unless both are valid.
  bool extend(const TApplicationRateProfileSegment& other);
  // Cuts the segment before the nozzle and returns [nozzle .. last]; both parts keep the old line.
  // The empty segment, and no change, unless the segment holds the nozzle after its first one.
  TApplicationRateProfileSegment splitAt(uint16_t nozzle);

  bool operator==(const TApplicationRateProfileSegment& other) const {
    return m_first == other.m_first && m_last == other.m_last && m_firstRate == other.m_firstRate &&
           m_lastRate == other.m_lastRate;
  }
  bool operator!=(const TApplicationRateProfileSegment& other) const { return !(*this == other); }

private:
  uint16_t m_first;
  uint16_t m_last;
  uint32_t m_firstRate;
  uint32_t m_lastRate;
};

class TApplicationRateProfile : public TSegmentList<TApplicationRateProfileSegment> {
public:
  TApplicationRateProfile() = default;
  // The source's rates at the active nozzles, 0 at the others, in runs of equal mask state.
  TApplicationRateProfile(const TApplicationRateProfile& source, const BitArray& mask);
  // Moves the source's nozzles from `nozzle` on into the new profile, renumbered from 1.
  static TApplicationRateProfile tailFrom(TApplicationRateProfile& source, uint16_t nozzle);
  TApplicationRateProfile(const TApplicationRateProfile&) = default;
  TApplicationRateProfile& operator=(const TApplicationRateProfile&) = default;
  virtual ~TApplicationRateProfile() = default;

  // The segment lists are compared; strictMerge is not.
  bool operator==(const TApplicationRateProfile& other) const { return m_segments == other.m_segments; }
  bool operator!=(const TApplicationRateProfile& other) const { return !(*this == other); }

  uint32_t getRate(uint16_t nozzle) const { return getSegmentAt(nozzle).getRateAt(nozzle); }
  uint32_t getMaxRate() const;
  // Means saturate at 4294967295 and are truncated.
  uint32_t getAverageRate(uint16_t first, uint16_t last) const;
  uint32_t getAverageRate(uint16_t first, uint16_t last, const BitArray& mask) const;
  uint32_t getAverageRate(const BitArray& mask) const;
  // Sum over the segments of mid rate x factor x active nozzles, then / 100.
  uint32_t getTotalFlow(float factor, const BitArray& mask) const;

  // Nozzles first..last become one segment with these end rates; parts of segments outside the
  // range keep their lines, a hole before the range is filled with rate 0. A range with first 0 or
  // last before first changes nothing and logs a warning.
  void setApplRate(uint16_t first, uint16_t last, uint32_t firstRate, uint32_t lastRate);
  // Joins neighbours that lie on one line within the tolerance (percent of the larger rate).
  void mergeSegments(int tolerancePercent);
  void dump() const;

  // Off: a one-nozzle segment only needs its other neighbour's line to match.
  bool strictMerge = false;
};

}  // namespace Pulsara
