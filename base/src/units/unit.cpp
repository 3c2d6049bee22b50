// Dimensional units: construction, quotients, comparison, conversion and their text form.
#include "base/src/units/unit.h"

#include "base/src/debuglog/cdebug.h"

#include <algorithm>
#include <sstream>

Unit::Unit(int32_t category, double factor, int32_t system)
    : numerator_{UnitTerm{category, system}}, terms_{UnitTerm{category, system}}, factor_(factor) {}

Unit operator/(const Unit& a, const Unit& b) {
  Unit result;
  result.numerator_ = a.numerator_;
  result.numerator_.insert(result.numerator_.end(), b.denominator_.begin(), b.denominator_.end());
  result.denominator_ = a.denominator_;
  result.denominator_.insert(result.denominator_.end(), b.numerator_.begin(), b.numerator_.end());
  result.terms_.insert(result.numerator_.begin(), result.numerator_.end());
  result.terms_.insert(result.denominator_.begin(), result.denominator_.end());
  result.factor_ = a.factor_ / b.factor_;
  return result;
}

namespace {
bool isNullList(const std::vector<UnitTerm>& terms) {
  return terms.empty() || (terms.size() == 1 && terms.front().isNull());
}

bool sameCategories(const std::vector<UnitTerm>& a, const std::vector<UnitTerm>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].category != b[i].category) return false;
  }
  return true;
}

void appendTerms(std::ostringstream& out, const std::vector<UnitTerm>& terms) {
  for (const UnitTerm& term : terms) out << unitSystemName(term.system) << ":" << unitCategoryName(term.category) << " ";
}
}  // namespace

bool Unit::isNull() const { return isNullList(numerator_) && isNullList(denominator_); }

bool Unit::isCategory(int32_t category) const {
  return numerator_.size() == 1 && denominator_.empty() && numerator_.front().category == category;
}

bool Unit::sameDimension(const Unit& other) const {
  return sameCategories(numerator_, other.numerator_) && sameCategories(denominator_, other.denominator_);
}

double Unit::convert(double value, const Unit& from) const {
  if (!sameDimension(from) || from.factor_ == 0.0) {
    CDEBUG_LOG(LEV_CRITICAL, "cUnit", "Invalid unit conversion");
    return value;
  }
  return value * from.factor_ / factor_;
}

bool Unit::operator==(const Unit& other) const {
  return numerator_ == other.numerator_ && denominator_ == other.denominator_ && factor_ == other.factor_;
}

bool Unit::operator<(const Unit& other) const {
  if (numerator_ != other.numerator_)
    return std::lexicographical_compare(numerator_.begin(), numerator_.end(), other.numerator_.begin(),
                                        other.numerator_.end());
  if (denominator_ != other.denominator_)
    return std::lexicographical_compare(denominator_.begin(), denominator_.end(), other.denominator_.begin(),
                                        other.denominator_.end());
  return factor_ < other.factor_;
}

std::string Unit::toString() const {
  std::ostringstream out;
  out << "factor: " << factor_ << ", categories: ";
  appendTerms(out, numerator_);
  if (!denominator_.empty()) {
    out << "/ ";
    appendTerms(out, denominator_);
  }
  return out.str();
}
