// The slot table: for each slot its String Variable of the terminal's pool or its built-in English text.
#include "protocol/ISO11783/objpool/src/language/xlateSlots.h"

namespace {

// Generated from the pool description (apps/corrimal/pool): each String Variable there names its
// slot, and the rows without an object carry the texts the program draws itself.
const TXlateSlot kTable[kXlateSlotCount] = {
#include "xlateSlotTable.inc"
};

}  // namespace

const TXlateSlot& xlateSlot(uint32_t slot) { return kTable[slot < kXlateSlotCount ? slot : 0]; }
