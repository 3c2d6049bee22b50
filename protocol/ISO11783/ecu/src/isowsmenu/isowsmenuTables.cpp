// The working-set menu's tables, their check at start, the layout's positions, the history ring and the read-outs.
#include <cstdlib>
#include <new>

#include "base/src/debuglog/cdebug.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenuState.h"

namespace {

using isowsmenustate::kMenuCount;

constexpr uint16_t kNone = 65535;

const TIsoWsMenuDef kMenus[kMenuCount] = {
    {kIsowsMenuMain, 1, 11075},  // "Main"
    {kIsowsMenuHelp, 2, 11068},  // "Help"
};

const TIsoWsMenuEntry kEntries[kIsowsMenuEntryCount] = {
    {0, 10, 11089, kIsowsMenuNoEntry, 1003, kNone, nullptr, kNone, 0},   // "Machine Setup"
    {1, 14, 11090, kIsowsMenuNoEntry, 1022, kNone, nullptr, kNone, 0},   // "Gain Preset Setup"
    {2, 12, 11094, kIsowsMenuNoEntry, 1014, kNone, nullptr, kNone, 0},   // "User Interface"
    {3, 11, 11092, kIsowsMenuNoEntry, 1009, kNone, nullptr, kNone, 97},  // "OEM Settings"
    {4, 13, 11083, kIsowsMenuHelp, kNone, kNone, nullptr, kNone, 0},     // "Help"
    {5, 20, 11084, kIsowsMenuNoEntry, 1004, kNone, nullptr, kNone, 0},   // "About"
    {6, 21, 11085, kIsowsMenuNoEntry, 1005, kNone, nullptr, kNone, 0},   // "System Overview"
    {7, 22, 11087, kIsowsMenuNoEntry, 1006, kNone, nullptr, kNone, 0},   // "UT Data Diagnostics"
    {8, 24, 11088, kIsowsMenuNoEntry, 1017, kNone, nullptr, kNone, 0},   // "Gyroscope Diagnostics"
    {9, 23, 11086, kIsowsMenuNoEntry, 1007, kNone, nullptr, kNone, 0},   // "Factory Settings"
    {10, 25, 11091, kIsowsMenuNoEntry, 1026, kNone, nullptr, kNone, 0},  // "Communication Diagnostics"
    {11, 26, 11093, kIsowsMenuNoEntry, 1029, kNone, nullptr, kNone, 0},  // "Camera System Diagnostics"
};

bool isEntryValue(int32_t value) { return (value >= 0 && value < static_cast<int32_t>(kIsowsMenuEntryCount)) || value == 16; }

}  // namespace

namespace isowsmenustate {

TMenu& menu() {
  static TMenu state;
  return state;
}

void historyAdd(uint32_t menuCode, uint32_t entry) {
  TMenu& m = menu();
  m.historyIndex = static_cast<int32_t>((static_cast<uint32_t>(m.historyIndex) + 1) % kHistorySize);
  m.history[m.historyIndex] = THistoryRecord{menuCode, entry};
}

THistoryRecord historyNewest() { return menu().history[menu().historyIndex]; }

void historyDrop() {
  TMenu& m = menu();
  m.history[m.historyIndex] = THistoryRecord{kIsowsMenuNoEntry, kIsowsMenuNoEntry};
  m.historyIndex = m.historyIndex == 0 ? static_cast<int32_t>(kHistorySize) - 1 : m.historyIndex - 1;
}

}  // namespace isowsmenustate

using namespace isowsmenustate;

int32_t isowsmenuIndexOf(uint32_t code) {
  if (code == kIsowsMenuMain) return 0;
  if (code == kIsowsMenuHelp) return 1;
  return -1;
}

const TIsoWsMenuDef* isowsmenuMenus() { return kMenus; }
const TIsoWsMenuEntry* isowsmenuEntries() { return kEntries; }

bool isowsmenuCheckTables(const TIsoWsMenuDef* menus, const TIsoWsMenuEntry* entries, const int32_t* layout,
                          TIsoWsMenuInfo* info, uint32_t& rows) {
  bool valid = menus != nullptr && entries != nullptr && layout != nullptr && info != nullptr;
  for (uint32_t i = 0; valid && i < kIsowsMenuEntryCount; ++i) valid = entries[i].number == i;
  for (uint32_t k = 0; valid && k < kMenuCount; ++k) valid = isowsmenuIndexOf(menus[k].code) == static_cast<int32_t>(k);
  rows = 0;
  auto codeAt = [&](uint32_t p) { return layout[p] >= 0 ? isowsmenuIndexOf(static_cast<uint32_t>(layout[p])) : -1; };
  for (uint32_t p = 0; valid && p < kIsowsMenuLayoutSize; ++p) {
    const int32_t k = codeAt(p);
    valid = k >= 0;  // every position the walk reaches holds a menu code
    if (!valid) break;
    TIsoWsMenuInfo& menuInfo = info[k];
    menuInfo.count = 0;
    menuInfo.first = static_cast<uint16_t>(p + 1);
    while (valid && p + 1 < kIsowsMenuLayoutSize && codeAt(p + 1) < 0) {
      valid = isEntryValue(layout[p + 1]);
      ++menuInfo.count;
      ++p;
    }
    if (menuInfo.count > rows) rows = menuInfo.count;
  }
  return valid;
}

void isowsmenuInit() {
  TMenu& m = menu();
  uint32_t rows = 0;
  bool valid = isowsmenuCheckTables(kMenus, kEntries, m.layout, m.info, rows);
  if (valid) {
    std::vector<TIsoWsMenuRow> fresh;
    try {
      fresh.resize(rows);
    } catch (const std::bad_alloc&) {
      valid = false;
    }
    if (valid) {
      m.rows.swap(fresh);
      m.rowCount = rows;
    }
  }
  if (valid) return;
  // The tables are constant: only a faulty build gets here, and it must not run on.
  comselectPrintf(0, "isowsmenuInit() reports: Invalid data, program suspended!\r\n");
  CDEBUG_LOG(LEV_FATAL, "cDefault", "isowsmenuInit() reports: Invalid data, program suspended!");
  Cdebug::getInstance().flush();
  std::exit(EXIT_FAILURE);
}

void isowsmenuEnable(uint8_t on) {
  menu().numbering = on;
  isowsmenuInit();
}

bool isowsmenuSetEntryType(int32_t menuCode, uint16_t position, int32_t entry) {
  const int32_t k = menuCode >= 0 ? isowsmenuIndexOf(static_cast<uint32_t>(menuCode)) : -1;
  if (k < 0 || !isEntryValue(entry)) return false;
  TMenu& m = menu();
  if (position >= m.info[k].count) return false;
  m.layout[m.info[k].first + position] = entry;
  return true;
}

bool isowsmenuPush(int32_t menuCode, int32_t entry) {
  if (menuCode < 0 || isowsmenuIndexOf(static_cast<uint32_t>(menuCode)) < 0 || entry < 0 ||
      entry >= static_cast<int32_t>(kIsowsMenuEntryCount))
    return false;
  historyAdd(static_cast<uint32_t>(menuCode), static_cast<uint32_t>(entry));
  return true;
}

uint32_t isowsmenuPop() {
  const uint32_t code = historyNewest().menu;
  historyDrop();
  return code;
}

uint32_t isowsmenuPeek() { return historyNewest().menu; }

uint16_t isowsmenuGetCodePopupId() { return menu().ids.codePopup; }
uint16_t isowsmenuGetCodeInputId() { return menu().ids.codeInput; }

TIsoWsMenuStatus isowsmenuGetStatus() {
  const TMenu& m = menu();
  return TIsoWsMenuStatus{m.menu, m.entry, m.selected, m.lastRow, m.mode, m.popupShown != 0, m.rowCount};
}

uint32_t isowsmenuGetRowEntry(uint32_t row) { return row < menu().rows.size() ? menu().rows[row].entry : kIsowsMenuNoEntry; }
uint16_t isowsmenuGetRowButton(uint32_t row) { return row < menu().rows.size() ? menu().rows[row].button : kNone; }
uint16_t isowsmenuGetRowContainer(uint32_t row) {
  return row < menu().rows.size() ? menu().rows[row].rowContainer : kNone;
}

TIsoCommand isowsmenuMaskChangeRecord(uint32_t phase) {
  TIsoCommand record;
  record.functionCode = kIsowsMenuMaskChange;
  record.proprietary.bytes[0] = static_cast<uint8_t>(phase > 255 ? 255 : phase);
  return record;
}
