// The slot table of the translated texts: for each slot the String Variable that shows it and the built-in English text.
#pragma once

#include <cstdint>

constexpr uint16_t kXlateSlotCount = 421;  // slots 0 to 420; slot 0 is not used
constexpr uint16_t kXlateLastSlot = 420;

struct TXlateSlot {
  uint16_t objectId;     // the String Variable of the application's pool; 65535 for none
  uint16_t reserved;     // 0
  const char* defaultText;  // built-in English text of a slot the application draws itself, or null
};

// Row n of the table, for n up to 420 (row 0 for larger n).
const TXlateSlot& xlateSlot(uint32_t slot);

// The six Font Attributes objects whose font type follows the language file, in order.
constexpr uint16_t kXlateFontObjects[6] = {23003, 23005, 23035, 23004, 23033, 23015};
