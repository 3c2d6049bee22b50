// PWM duty value of every nozzle of a boom as straight ranges, with limit states for a PWM window.
//
// PWM values are duty cycles in 0.1 %: uint16 at the interfaces, double inside a segment.
// Nozzles are numbered from 1; nozzle n is bit n - 1 of an activity mask.
#pragma once

#include <cstdint>
#include <vector>

#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/profiles/segmentList.h"

namespace Pulsara {

// A sum of PWM values with the number of values in it.
struct TPwmSum {
  double sum = 0;
  uint32_t count = 0;

  TPwmSum operator+(const TPwmSum& other) const { return TPwmSum{sum + other.sum, count + other.count}; }
  TPwmSum& operator+=(const TPwmSum& other) { return *this = *this + other; }
  // Rounded to the nearest integer; 0 without values.
  uint32_t mean() const;
};

class TPwmRangeSegment {
public:
  enum : int32_t { kInsideWindow = 0, kAtLowerLimit = 1, kAtUpperLimit = 2 };

  TPwmRangeSegment(uint16_t first = 0, uint16_t last = 0, double pwmFirst = 0, double pwmLast = 0);

  uint16_t getFirst() const { return m_first; }
  uint16_t getLast() const { return m_last; }
  uint16_t getCount() const { return static_cast<uint16_t>(m_last - m_first + 1); }
  int32_t getLimitState() const { return m_limitState; }
  void setLimitState(int32_t state) { m_limitState = state; }
  // The stored ends truncated to their low 16 bits; a negative end reads 0.
  uint16_t getFirstPwm() const;
  uint16_t getLastPwm() const;
  double getExactFirstPwm() const { return m_pwmFirst; }
  double getExactLastPwm() const { return m_pwmLast; }
  double getSlope() const { return m_slope; }
  // On the segment's line, also outside it; never below 0.
  double getExactPwmAt(uint16_t nozzle) const;
  uint16_t getPwmAt(uint16_t nozzle) const;

  bool isValid() const { return m_first != 0 && m_last >= m_first; }
  bool contains(uint16_t nozzle) const { return m_first != 0 && m_first <= nozzle && nozzle <= m_last; }
  bool moveTo(uint16_t newFirst);
  bool isFlat() const;
  // The first nozzle at which the line reaches the value, coming from the first end's side.
  uint16_t findNozzleForPwm(uint16_t value) const;

  void setPwm(uint16_t pwmFirst, uint16_t pwmLast);
  void offsetPwm(int16_t delta);
  void scalePwm(double factor);
  bool extend(const TPwmRangeSegment& other);
  TPwmRangeSegment splitAt(uint16_t nozzle);
  TPwmSum sumActive(const BitArray& mask) const;

  bool operator==(const TPwmRangeSegment& other) const {
    return m_first == other.m_first && m_last == other.m_last && m_pwmFirst == other.m_pwmFirst &&
           m_pwmLast == other.m_pwmLast && m_limitState == other.m_limitState;
  }
  bool operator!=(const TPwmRangeSegment& other) const { return !(*this == other); }

private:
  void updateSlope();

  uint16_t m_first;
  uint16_t m_last;
  double m_pwmFirst;
  double m_pwmLast;
  double m_slope = 0;
  int32_t m_limitState = kInsideWindow;
};

class TPwmRangeProfile : public TSegmentList<TPwmRangeSegment> {
public:
  TPwmRangeProfile() = default;
  // Moves the source's nozzles from `nozzle` on into a new profile, renumbered from 1.
  static TPwmRangeProfile tailFrom(TPwmRangeProfile& source, uint16_t nozzle);

  bool operator==(const TPwmRangeProfile& other) const {
    return m_segments == other.m_segments && m_fullOn == other.m_fullOn;
  }
  bool operator!=(const TPwmRangeProfile& other) const { return !(*this == other); }

  // The controller's full-on flag: every nozzle of the boom sprays at full duty.
  uint8_t getFullOn() const { return m_fullOn; }
  void setFullOn(uint8_t fullOn) { m_fullOn = fullOn; }

  uint16_t getFirstPwm() const { return m_segments.empty() ? 0 : m_segments.front().getFirstPwm(); }
  uint16_t getLastPwm() const { return m_segments.empty() ? 0 : m_segments.back().getLastPwm(); }
  uint16_t getPwm(uint16_t nozzle) const { return getSegmentAt(nozzle).getPwmAt(nozzle); }
  uint16_t getAveragePwm(const BitArray& mask) const;

  // Nozzles first..last become one straight segment; a hole before it is filled with PWM 0. A range
  // whose first nozzle is 0 or whose last nozzle precedes its first changes nothing.
  void setPwm(uint16_t first, uint16_t last, uint16_t pwmFirst, uint16_t pwmLast);
  // Parts below the window are held at lower (state 1), above it at upper (state 2).
  void applyLimits(uint16_t lower, uint16_t upper);
  // Joins neighbours whose lines agree within 0.5 %.
  void mergeSegments();
  void offsetPwm(int16_t delta);
  void scalePwm(double factor);
  // Writes the source's PWM over every run of active nozzles, up to the mask's size field.
  void setActiveFrom(const TPwmRangeProfile& source, const BitArray& mask);
  void dump() const;

private:
  uint8_t m_fullOn = 0;
};

}  // namespace Pulsara
