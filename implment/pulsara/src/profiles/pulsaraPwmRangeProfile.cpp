// PWM duty value of every nozzle of a boom as straight ranges, with limit states for a PWM window.
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "base/src/debuglog/cdebug.h"

namespace Pulsara {

namespace {

// Truncated, cut to the low 16 bits; negative (and NaN) as 0.
uint16_t toPwm16(double value) {
  if (!(value > 0)) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(std::fmod(std::trunc(value), 65536.0)));
}

// Two PWM values that must agree within 0.5 % of the larger; a 0 against anything fails.
class TPwmComparison {
public:
  TPwmComparison(double a, double b) : m_a(a), m_b(b) {}
  void force() { m_forced = true; }
  bool passes() const {
    if (m_forced) return true;
    if ((m_a <= 0 && m_b >= 0) || (m_b <= 0 && m_a >= 0)) return false;
    const double a = std::fabs(m_a);
    const double b = std::fabs(m_b);
    const double larger = a > b ? a : b;
    return (larger - (a > b ? b : a)) * 100.0 / larger <= 0.5;
  }

private:
  double m_a;
  double m_b;
  bool m_forced = false;
};

}  // namespace

uint32_t TPwmSum::mean() const {
  if (count == 0) return 0;
  const double value = sum / count + 0.5;
  if (!(value > 0)) return 0;
  return value >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(value);
}

TPwmRangeSegment::TPwmRangeSegment(uint16_t first, uint16_t last, double pwmFirst, double pwmLast)
    : m_first(first), m_last(last), m_pwmFirst(pwmFirst), m_pwmLast(pwmLast) {
  updateSlope();
}

void TPwmRangeSegment::updateSlope() {
  m_slope = (isValid() && m_last > m_first) ? (m_pwmLast - m_pwmFirst) / (m_last - m_first) : 0;
}

uint16_t TPwmRangeSegment::getFirstPwm() const { return toPwm16(m_pwmFirst); }
uint16_t TPwmRangeSegment::getLastPwm() const { return toPwm16(m_pwmLast); }

double TPwmRangeSegment::getExactPwmAt(uint16_t nozzle) const {
  if (!isValid()) return 0;
  const double value = m_pwmFirst + m_slope * (static_cast<int32_t>(nozzle) - static_cast<int32_t>(m_first));
  return value > 0 ? value : 0;
}

uint16_t TPwmRangeSegment::getPwmAt(uint16_t nozzle) const { return toPwm16(getExactPwmAt(nozzle) + 0.5); }

bool TPwmRangeSegment::moveTo(uint16_t newFirst) {
  if (!isValid()) return false;
  if (newFirst != 0) {
    m_last = static_cast<uint16_t>(newFirst + (m_last - m_first));
    m_first = newFirst;
  }
  return true;
}

bool TPwmRangeSegment::isFlat() const { return std::fabs(m_pwmFirst - m_pwmLast) < 1.0; }

uint16_t TPwmRangeSegment::findNozzleForPwm(uint16_t value) const {
  const uint16_t exact = value == m_pwmFirst ? m_first : 0;
  const bool rising = value >= m_pwmFirst;
  for (uint32_t nozzle = m_first; nozzle <= m_last && m_first != 0; ++nozzle) {
    const uint16_t pwm = getPwmAt(static_cast<uint16_t>(nozzle));
    if (rising ? value <= pwm : value > pwm) return static_cast<uint16_t>(nozzle);
  }
  return exact;
}

void TPwmRangeSegment::setPwm(uint16_t pwmFirst, uint16_t pwmLast) {
  m_pwmFirst = pwmFirst;
  m_pwmLast = pwmLast;
  updateSlope();
}

void TPwmRangeSegment::offsetPwm(int16_t delta) {
  m_pwmFirst += delta;
  m_pwmLast += delta;
  updateSlope();
}

void TPwmRangeSegment::scalePwm(double factor) {
  m_pwmFirst *= factor;
  m_pwmLast *= factor;
  updateSlope();
}

bool TPwmRangeSegment::extend(const TPwmRangeSegment& other) {
  if (!isValid() || !other.isValid()) return false;
  if (other.m_last > m_last) {
    m_last = other.m_last;
    m_pwmLast = other.m_pwmLast;
  }
  if (other.m_first < m_first) {
    m_first = other.m_first;
    m_pwmFirst = other.m_pwmFirst;
  }
  if (m_limitState == kInsideWindow) m_limitState = other.m_limitState;
  updateSlope();
  return true;
}

TPwmRangeSegment TPwmRangeSegment::splitAt(uint16_t nozzle) {
  if (!contains(nozzle) || nozzle <= m_first) return TPwmRangeSegment();
  TPwmRangeSegment tail(nozzle, m_last, getPwmAt(nozzle), m_pwmLast);
  tail.m_limitState = m_limitState;
  m_pwmLast = getPwmAt(static_cast<uint16_t>(nozzle - 1));
  m_last = static_cast<uint16_t>(nozzle - 1);
  updateSlope();
  return tail;
}

TPwmSum TPwmRangeSegment::sumActive(const BitArray& mask) const {
  if (!isValid()) return TPwmSum{};
  if (m_first == m_last) return mask.get(m_first - 1u) ? TPwmSum{m_pwmFirst, 1} : TPwmSum{};
  const BitArray sub = mask.mid(m_first - 1u, getCount());
  uint32_t active = 0;
  double positions = 0;
  const std::vector<uint32_t>& words = sub.words();
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (uint32_t word = words[w]; word != 0; word &= word - 1) {
      positions += static_cast<double>(w * 32 + static_cast<uint32_t>(__builtin_ctz(word)));
      ++active;
    }
  }
  return TPwmSum{(m_pwmLast - m_pwmFirst) / (getCount() - 1) * positions + m_pwmFirst * active, active};
}

TPwmRangeProfile TPwmRangeProfile::tailFrom(TPwmRangeProfile& source, uint16_t nozzle) {
  TPwmRangeProfile tail;
  tail.takeTailFrom(source, nozzle);
  return tail;
}

uint16_t TPwmRangeProfile::getAveragePwm(const BitArray& mask) const {
  TPwmSum sum;
  for (const TPwmRangeSegment& segment : m_segments) sum += segment.sumActive(mask);
  return static_cast<uint16_t>(sum.mean());
}

void TPwmRangeProfile::setPwm(uint16_t first, uint16_t last, uint16_t pwmFirst, uint16_t pwmLast) {
  if (first == 0 || last < first) {
    CDEBUG_STREAM(LEV_WARNING, "cDefault", "Invalid segment: " << first << ", " << last);
    return;
  }
  const uint32_t lastNozzle = getLastNozzle();
  if (first > lastNozzle + 1) {
    m_segments.emplace_back(static_cast<uint16_t>(lastNozzle + 1), static_cast<uint16_t>(first - 1), 0, 0);
    m_segments.emplace_back(first, last, pwmFirst, pwmLast);
    return;
  }
  std::ptrdiff_t marker = -1;
  for (std::size_t i = 0; i < m_segments.size() && m_segments[i].getFirst() <= last;) {
    TPwmRangeSegment& segment = m_segments[i];
    if (segment.getLast() < first) {
      ++i;
      continue;
    }
    TPwmRangeSegment tail;
    if (segment.getFirst() < first) tail = segment.splitAt(first);
    else if (last < segment.getLast()) tail = segment.splitAt(static_cast<uint16_t>(last + 1));
    if (tail.isValid()) m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    if (marker < 0) {
      if (m_segments[i].getFirst() == first) marker = static_cast<std::ptrdiff_t>(i);
    } else {
      m_segments[static_cast<std::size_t>(marker)].extend(m_segments[i]);
      m_segments.erase(m_segments.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  if (last > getLastNozzle()) {
    m_segments.emplace_back(static_cast<uint16_t>(getLastNozzle() + 1), last, pwmFirst, pwmLast);
    if (marker >= 0) {
      m_segments[static_cast<std::size_t>(marker)].extend(m_segments.back());
      m_segments.pop_back();
    }
  }
  if (marker >= 0) m_segments[static_cast<std::size_t>(marker)].setPwm(pwmFirst, pwmLast);
}

void TPwmRangeProfile::applyLimits(uint16_t lower, uint16_t upper) {
  for (std::size_t i = 0; i < m_segments.size(); ++i) {
    TPwmRangeSegment& segment = m_segments[i];
    bool pending = false;
    uint16_t limit = 0;
    uint16_t cut = 0;
    const uint16_t firstPwm = segment.getFirstPwm();
    const uint16_t lastPwm = segment.getLastPwm();
    if (firstPwm < lower || firstPwm > upper) {
      pending = true;
      limit = firstPwm < lower ? lower : upper;
      cut = segment.findNozzleForPwm(limit);
      if (cut == segment.getFirst()) cut = 0;
    } else if (lastPwm < lower || lastPwm > upper) {
      const uint16_t value = lastPwm < lower ? lower : upper;
      cut = segment.findNozzleForPwm(value);
      if (cut == segment.getFirst()) {
        pending = true;
        limit = value;
        cut = 0;
      }
    }
    if (segment.contains(cut)) {
      const TPwmRangeSegment tail = segment.splitAt(cut);
      m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    }
    TPwmRangeSegment& current = m_segments[i];
    if (pending) {
      TPwmRangeSegment flat(current.getFirst(), current.getLast(), limit, limit);
      flat.setLimitState(limit == lower ? TPwmRangeSegment::kAtLowerLimit : TPwmRangeSegment::kAtUpperLimit);
      current = flat;
    } else {
      current.setLimitState(TPwmRangeSegment::kInsideWindow);
    }
  }
}

void TPwmRangeProfile::mergeSegments() {
  if (m_segments.size() < 2) return;
  std::size_t i = 0;
  while (i + 1 < m_segments.size()) {
    TPwmRangeSegment& previous = m_segments[i];
    TPwmRangeSegment& current = m_segments[i + 1];
    TPwmComparison start(previous.getFirstPwm(), current.getPwmAt(previous.getFirst()));
    TPwmComparison end(previous.getPwmAt(current.getLast()), current.getLastPwm());
    const bool previousSingle = previous.getCount() == 1;
    const bool currentSingle = current.getCount() == 1;
    if (previousSingle) end.force();
    if (currentSingle) start.force();
    if (start.passes() && end.passes()) {
      const int32_t previousState = previous.getLimitState();
      if (previousSingle) previous.setLimitState(current.getLimitState());
      if (currentSingle) current.setLimitState(previousState);
      previous.extend(current);
      m_segments.erase(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

void TPwmRangeProfile::offsetPwm(int16_t delta) {
  for (TPwmRangeSegment& segment : m_segments) segment.offsetPwm(delta);
}

void TPwmRangeProfile::scalePwm(double factor) {
  for (TPwmRangeSegment& segment : m_segments) segment.scalePwm(factor);
}

void TPwmRangeProfile::setActiveFrom(const TPwmRangeProfile& source, const BitArray& mask) {
  if (!hasSegments() || !source.hasSegments()) return;
  const uint32_t end = mask.size() < 65535u ? mask.size() : 65535u;
  bool previous = false;
  uint16_t runFirst = 0;
  uint16_t runLast = 0;
  uint16_t firstValue = 0;
  uint16_t lastValue = 0;
  for (uint32_t i = 1; i <= end; ++i) {
    const uint16_t nozzle = static_cast<uint16_t>(i);
    const bool active = mask.get(i - 1);
    if (active && !previous) {
      runFirst = runLast = nozzle;
      firstValue = lastValue = source.getPwm(nozzle);
    } else if (active) {
      runLast = nozzle;
      lastValue = source.getPwm(nozzle);
    } else if (previous) {
      setPwm(runFirst, runLast, firstValue, lastValue);
    }
    previous = active;
  }
  // A run that reaches the last mask bit is written as well, a single nozzle included.
  if (previous) setPwm(runFirst, runLast, firstValue, lastValue);
}

void TPwmRangeProfile::dump() const {
  std::ostringstream text;
  for (const TPwmRangeSegment& segment : m_segments) {
    text << "    First: " << std::setw(3) << segment.getFirst() << ", last: " << std::setw(3) << segment.getLast()
         << ", pwm: first " << std::setw(4) << segment.getFirstPwm() << ", last " << std::setw(4)
         << segment.getLastPwm() << ", limitState " << segment.getLimitState() << "\n";
  }
  std::cout << text.str() << std::flush;
}

}  // namespace Pulsara
