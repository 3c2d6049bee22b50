// The slot table: String Variables 22000 + slot for the texts of the pool's screens, built-in texts for the others.
#include "protocol/ISO11783/objpool/src/language/xlateSlots.h"

#include <array>

namespace {

struct DefaultText {
  uint16_t slot;
  const char* text;
};

// Slots without a String Variable: texts that the application draws itself (messages, pop-ups,
// labels of run-time pictures). Their English texts are built in.
const DefaultText kDefaults[] = {
    {1, "sample text"},
    {30, "Yes"},
    {31, "No"},
    {32, "Cancel"},
    {56, "Left"},
    {57, "Centre"},
    {58, "Right"},
    {83, "Nozzle"},
    {111, "On"},
    {112, "Off"},
    {223, "Section"},
    {226, "Boom"},
    {229, "Speed"},
    {232, "Rate"},
    {283, "Downloading Update"},
    {284, "Retrieving upload package from the File Server.\r\nPlease do not restart the system."},
    {285, "New Software Found"},
    {286, "An update was found on the File Server.\r\nDo you want to download and install the update?"},
    {287, "Download Complete"},
    {288, "The download was successful.\r\nRestart the system to install."},
    {289, "Download Failed"},
    {290, "Restart the system then retry. If the the problem persists, please contact your dealer."},
    {291, "Please wait..."},
    {292, "Pressure"},
    {293, "Flow"},
    {297, "Error"},
    {298, "Warning"},
    {318, "Minimum"},
    {319, "Maximum"},
    {320, "Average"},
};

std::array<TXlateSlot, kXlateSlotCount> buildTable() {
  std::array<TXlateSlot, kXlateSlotCount> table{};
  for (uint16_t slot = 0; slot < kXlateSlotCount; ++slot)
    table[slot] = TXlateSlot{static_cast<uint16_t>(slot == 0 ? 0xFFFF : 22000 + slot), 0, nullptr};
  for (const DefaultText& entry : kDefaults) table[entry.slot] = TXlateSlot{0xFFFF, 0, entry.text};
  return table;
}

}  // namespace

const TXlateSlot& xlateSlot(uint32_t slot) {
  static const std::array<TXlateSlot, kXlateSlotCount> table = buildTable();
  return table[slot < kXlateSlotCount ? slot : 0];
}
