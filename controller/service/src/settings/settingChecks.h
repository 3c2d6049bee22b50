// The rules of the controller service's settings: the values a setting holds and the order of the
// two ends of a range. One rule serves the request that sets a setting and the reading of its file
// at start, so that what a setter stored is read back, and a value the setting cannot hold is
// refused where it arrives.
#pragma once

#include <cstdint>

#include "base/src/settings/persistentValue.h"

namespace Ardmoor {

// The values from low to high, both included: the refusal of any other ("outside 0..255000, the
// values the setting holds"), empty for these.
PersistentValue<unsigned int>::Refusal holdsRange(uint32_t low, uint32_t high);

// The two ends of a range that one request sets together (the target pressure range, the nozzle
// pressure range): the high end is not below the low end. Where a 0 stands for no limit at that
// end (the nozzle pressure range, which the regulation takes only with both ends set), a pair with
// a 0 is in order too. The voltage and current limits are no such pairs: a request sets one end at
// a time, so the ends pass each other on the way to a new range (the low end set above the old
// high one first, say), and a pair out of order is one that the setters store.
bool inOrder(uint32_t low, uint32_t high, bool zeroIsNoLimit);

// The order of a pair read back at start. A high end below the low end is a high end that lost
// digits (a file cut short loses digits, which only makes a number smaller: a cut low end stays in
// order), so the high end alone is replaced, by its default, or by the low end where the default
// lies below that too, and written again, with one log line naming its file. False when the pair
// was out of order.
bool keepInOrder(PersistentValue<unsigned int>& low, PersistentValue<unsigned int>& high, bool zeroIsNoLimit);

}  // namespace Ardmoor
