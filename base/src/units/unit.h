// Dimensional units: a product of (category, system) terms over another, with a factor to base units.
#pragma once

#include "base/src/units/unitCodes.h"

#include <set>
#include <string>
#include <vector>

struct UnitTerm {
  int32_t category = Uc_null;
  int32_t system = St_null;

  bool isNull() const { return category == 0 && system == 0; }
  bool operator==(const UnitTerm& other) const { return category == other.category && system == other.system; }
  bool operator!=(const UnitTerm& other) const { return !(*this == other); }
  bool operator<(const UnitTerm& other) const {
    return category < other.category || (category == other.category && system < other.system);
  }
};

class Unit {
public:
  Unit(int32_t category, double factor, int32_t system);
  Unit(const Unit&) = default;
  Unit& operator=(const Unit&) = default;

  friend Unit operator/(const Unit& a, const Unit& b);

  bool isNull() const;
  bool isCategory(int32_t category) const;
  bool sameDimension(const Unit& other) const;

  // The value, given in unit `from`, expressed in this unit. Units of another dimension, or a
  // source factor of 0, log an error and give the value back unchanged.
  double convert(double value, const Unit& from) const;
  double convertFrom(double value, const Unit& from) const { return convert(value, from); }

  bool operator==(const Unit& other) const;
  bool operator!=(const Unit& other) const { return !(*this == other); }
  bool operator<(const Unit& other) const;

  std::string toString() const;

  const std::vector<UnitTerm>& numerator() const { return numerator_; }
  const std::vector<UnitTerm>& denominator() const { return denominator_; }
  double factor() const { return factor_; }

private:
  Unit() = default;

  std::vector<UnitTerm> numerator_;
  std::vector<UnitTerm> denominator_;
  std::set<UnitTerm> terms_;
  double factor_ = 1.0;
};

Unit operator/(const Unit& a, const Unit& b);
