// How a value (a rate, say) varies along a row of positions (the nozzles of a boom): a chain of straight sections.
#pragma once

#include "base/src/values/bitArray.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

#include <cstdint>
#include <vector>

class TValueProfile {
public:
  enum : uint32_t { kWithinLimits = 0, kAtLowerLimit = 1, kAtUpperLimit = 2 };

  // The sum of a section's values at the positions that a mask selects.
  struct TMaskedSum {
    double sum = 0.0;
    uint32_t count = 0;
    double average() const { return count == 0 ? 0.0 : sum / count; }
    TMaskedSum& operator+=(const TMaskedSum& other) {
      sum += other.sum;
      count += other.count;
      return *this;
    }
  };

  // Whether two values differ by at most a percentage of the larger; opposite signs differ by 100 %.
  class TPercentMatch {
  public:
    TPercentMatch(double a, double b) : m_a(a), m_b(b) {}
    void force() { m_forced = true; }
    bool withinPercent(double tolerance) const;

  private:
    double m_a;
    double m_b;
    bool m_forced = false;
  };

  // One straight line from start (inclusive) to end (inclusive).
  class TSection {
  public:
    TSection() = default;  // the invalid section
    TSection(int32_t start, int32_t end, double startValue, double endValue);

    int32_t getStart() const { return m_start; }
    int32_t getEnd() const { return m_end; }
    double getStartValue() const { return m_startValue; }
    double getEndValue() const { return m_endValue; }
    double getSlope() const { return m_slope; }
    uint32_t getLimitState() const { return m_limitState; }
    void setLimitState(uint32_t state) { m_limitState = state; }

    bool isValid() const { return m_start >= 0 && m_end >= m_start; }
    bool contains(int32_t x) const { return m_start >= 0 && m_start <= x && x <= m_end; }
    double valueAt(int32_t x) const;
    bool isFlat(double tolerance) const;
    // The first position where the line reaches the threshold from its side; -1 when none.
    int32_t findCrossing(double threshold) const;
    bool moveTo(int32_t newStart);
    void merge(const TSection& other);
    // Cuts the section before at and returns the tail from at; the invalid section when at is
    // not inside or is the start.
    TSection split(int32_t at);
    void setValues(libbase::TParam<double> startValue, libbase::TParam<double> endValue);
    TMaskedSum maskedSum(const BitArray& mask) const;

    bool operator==(const TSection& other) const {
      return m_start == other.m_start && m_end == other.m_end && m_startValue == other.m_startValue &&
             m_endValue == other.m_endValue;
    }
    bool operator!=(const TSection& other) const { return !(*this == other); }

  private:
    void updateSlope();

    int32_t m_start = -1;
    int32_t m_end = -1;
    double m_startValue = 0.0;
    double m_endValue = 0.0;
    double m_slope = 0.0;
    uint32_t m_limitState = kWithinLimits;
  };

  TValueProfile() = default;
  // Moves the sections of source from position at on into the new profile (renumbered from 1).
  TValueProfile(TValueProfile& source, int32_t at);

  void setDecimals(libbase::TParam<int32_t> decimals) { m_decimals = decimals; }
  double roundValue(double value) const;

  bool hasSections() const { return !m_sections.empty(); }
  std::size_t sectionCount() const { return m_sections.size(); }
  int32_t firstPosition() const;
  int32_t lastPosition() const;
  double firstValue() const;
  double lastValue() const;
  bool contains(int32_t x) const;
  TSection sectionAt(int32_t x) const;
  TSection sectionByIndex(std::size_t index) const;
  double valueAt(int32_t x) const;
  double minValue() const;
  double maxValue() const;
  double averageValue(int32_t from, int32_t to) const;
  double maskedAverage(const BitArray& mask) const;

  // Appends a copy moved to lastPosition + 1 (1 for the first); false for an invalid section.
  bool addSection(const TSection& section);
  // Overwrites from..to with one straight line; an unset value keeps the profile's value there.
  void setRange(int32_t from, int32_t to, libbase::TParam<double> fromValue, libbase::TParam<double> toValue);
  // Parts outside lower..upper become flat sections at the limit, marked with it.
  void clampToLimits(double lower, double upper);
  void setLimitState(int32_t from, int32_t to, uint32_t state);
  // Merges neighbours whose lines agree within the tolerance.
  void mergeSimilar(double tolerancePercent);
  void dump() const;

  bool operator==(const TValueProfile& other) const {
    return m_sections == other.m_sections && m_decimals == other.m_decimals;
  }
  bool operator!=(const TValueProfile& other) const { return !(*this == other); }

private:
  std::vector<TSection> m_sections;
  libbase::TParam<int32_t> m_decimals;
};
