// The droplet-class soft keys of the selected nozzle and the rule that keeps the operator's
// selection one unbroken run of classes.
#include "implment/pulsara/src/calculations/dropletSelection.h"

#include "implment/pulsara/src/calculations/dropletCalculations.h"

namespace Pulsara {

namespace {
// The bits lo..hi (both within 0..31).
uint32_t bitRange(uint32_t lo, uint32_t hi) {
  const uint32_t upTo = hi >= 31 ? 0xFFFFFFFFu : (1u << (hi + 1)) - 1;
  return upTo & ~((1u << lo) - 1);
}
}  // namespace

void buildDropletClassList(std::vector<TDropletClassEntry>& list, const TNozzleData& nozzle, uint32_t count,
                           int32_t minAllowed, int32_t maxAllowed, bool appendAll) {
  list.clear();
  const std::pair<int32_t, int32_t> valid = dropletClassValidRange(nozzle);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t dropletClass = valid.first + static_cast<int32_t>(i) > 9 ? 9 : valid.first + static_cast<int32_t>(i);
    TDropletClassEntry entry;
    entry.name = dropletClassName(dropletClass);
    entry.inAllowedRange = minAllowed <= dropletClass && dropletClass <= maxAllowed;
    entry.inValidRange = valid.first <= dropletClass && dropletClass <= valid.second;
    entry.dropletClass = dropletClass;
    if (!appendAll && entry.inValidRange) list.insert(list.begin(), entry);
    else list.push_back(entry);
  }
}

uint32_t dropletSelectionToggle(uint32_t count, uint32_t current, uint32_t index, bool add) {
  const uint32_t all = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
  const uint32_t bit = index >= 32 ? 0 : 1u << index;
  uint32_t result;
  if (count == 1) {
    result = 1;
  } else if (current == 0) {
    result = add ? bit : 1;
  } else {
    const uint32_t candidate = add ? (current | bit) : (current & ~bit);
    const uint32_t lo = countTrailingZeros(current);
    const uint32_t hi = 31 - countLeadingZeros(current);
    if (isContiguous(candidate)) {
      result = candidate;
    } else if (add) {
      result = current | bitRange(index < lo ? index : lo, index > hi ? (index > 31 ? 31 : index) : hi);
    } else if (current == bit) {
      result = count == 2 ? (~bit & all) : current;
    } else if (hi - index >= lo - index) {
      // Unsigned on purpose: for an inner index this clears index..hi and keeps the lower part.
      result = current & ~bitRange(lo, index > 31 ? 31 : index);
    } else {
      result = current & ~bitRange(index > 31 ? 31 : index, hi);
    }
  }
  result &= all;
  return isContiguous(result) ? result : 1;
}

bool isContiguous(uint32_t mask) {
  if (mask == 0) return false;
  const uint32_t shifted = mask >> countTrailingZeros(mask);
  return (shifted & (shifted + 1)) == 0;
}

uint32_t countLeadingZeros(uint32_t value) { return value == 0 ? 32 : static_cast<uint32_t>(__builtin_clz(value)); }
uint32_t countTrailingZeros(uint32_t value) { return value == 0 ? 32 : static_cast<uint32_t>(__builtin_ctz(value)); }
uint32_t withMasked(uint32_t value, uint32_t mask, uint32_t bits) { return (bits & mask) | (value & ~mask); }
void assignMasked(uint32_t& value, uint32_t mask, uint32_t bits) { value = withMasked(value, mask, bits); }
uint32_t withCleared(uint32_t value, uint32_t bits) { return value & ~bits; }
void clearBits(uint32_t& value, uint32_t bits) { value = withCleared(value, bits); }

void clampToValidRange(const TNozzleData& nozzle, int32_t& low, int32_t& high) {
  if (low > high) std::swap(low, high);
  const std::pair<int32_t, int32_t> valid = dropletClassValidRange(nozzle);
  auto clamp = [&](int32_t value) {
    const int32_t capped = value < valid.second ? value : valid.second;
    return valid.first > capped ? valid.first : capped;
  };
  low = clamp(low);
  high = clamp(high);
}

std::pair<float, float> pressureWindowForClasses(const TNozzleData& nozzle, int32_t a, int32_t b) {
  a = a < 1 ? 1 : (a > 8 ? 8 : a);
  if (b == 0 || b == 9) b = a;
  clampToValidRange(nozzle, a, b);
  return {dropletClassLowerPressure(nozzle, b), dropletClassUpperPressure(nozzle, a)};
}

}  // namespace Pulsara
