// The working-set menu: the program's two-level menu of screens ("Main" and "Help") on data mask 1008, built into the pool while it is finalised and driven by VT commands afterwards.
//
// Each entry opens a data mask of the application, opens the other menu or, when its callback
// refuses, shows an information object; an entry with an access code asks for it in a small
// pop-up first. A history of (menu, entry) pairs takes the operator back through the menus and
// to the entry a screen was opened from. A page change costs a fixed few commands: the rows'
// macros in the VT hide and show the rows below and above the first and last one.
//
// Two modes: 0, soft keys up, down and enter with a framed selection bar, the VT's own input
// focus following through invisible buttons; 1, every row a visible button to touch. The menu
// takes mode 1 by itself on the maker's own VT below version 4, and keeps it for the run.
//
// Use: isowsmenuInit once at start; isowsmenuSetupPool while each pool is finalised;
// isowsmenuSetEntryType as settings change what is offered; isowsmenuOpen from the key that
// opens the menu; every VT message that mask 1008's handler does not consume, and every
// mask-change notice for mask 1008 (isowsmenuMaskChangeRecord), to isowsmenuHandleInput.
// The menu follows the pool it was last set up in: once that pool is destroyed (lost on the VT,
// replaced by a new upload), the menu opens nothing and takes no VT input until the next set-up.
// Geometry is in the 200 x 200 design units of the application pool. Main event thread only.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"

class ObjectPool;

constexpr uint32_t kIsowsMenuMain = 13;
constexpr uint32_t kIsowsMenuHelp = 14;
constexpr uint32_t kIsowsMenuNoEntry = 16;  // an empty position, no current entry, the history's marker
constexpr uint32_t kIsowsMenuEntryCount = 12;
constexpr uint32_t kIsowsMenuLayoutSize = 14;
constexpr uint16_t kIsowsMenuMask = 1008;
constexpr uint8_t kIsowsMenuMaskChange = 96;  // message type of a mask-change notice

// The menu table: one record per menu, in menu-index order.
struct TIsoWsMenuDef {
  uint32_t code;
  uint16_t shownNumber;  // printed in front of the title when numbering is on (0: two blanks)
  uint16_t titleObject;  // Output String with the menu's title
};

// The entry table: record i describes entry i.
struct TIsoWsMenuEntry {
  uint32_t number;        // equals the record's index
  uint16_t shownNumber;   // printed in front of the text when numbering is on (0: two blanks)
  uint16_t textObject;    // Output String, or an Object Pointer to one
  uint32_t targetMenu;    // menu code opened by the entry, 16 for none
  uint16_t dataMask;      // data mask shown by the entry, 65535 for none
  uint16_t reserved;
  bool (*callback)(uint16_t entry);  // asked before the entry acts; false refuses it (may be null)
  uint16_t infoObject;    // shown when the entry is refused, 65535 for none
  uint32_t accessCodeItem;  // data-store item of the entry's access code, 0 for none
};

// Per-menu figures of a layout: first position after the menu's code, and its number of positions.
struct TIsoWsMenuInfo {
  uint16_t first = 0;
  uint16_t count = 0;
};

// -1 for a value that is no menu code.
int32_t isowsmenuIndexOf(uint32_t code);
// The check of isowsmenuInit on any tables: entries numbered by their index, menus in their
// records, every position the walk reaches a menu code or followed by entries 0 to 11 or 16.
// Fills the per-menu figures and the number of rows (the largest count); false when inconsistent.
bool isowsmenuCheckTables(const TIsoWsMenuDef* menus, const TIsoWsMenuEntry* entries, const int32_t* layout,
                          TIsoWsMenuInfo* info, uint32_t& rows);
const TIsoWsMenuDef* isowsmenuMenus();
const TIsoWsMenuEntry* isowsmenuEntries();

// Checks the tables and allocates the rows; on a faulty build it prints why on the service port,
// logs it as fatal and ends the program with an error code.
void isowsmenuInit();
// Numbering on or off, then isowsmenuInit again (before isowsmenuSetupPool).
void isowsmenuEnable(uint8_t on);
bool isowsmenuSetupPool(ObjectPool* pool);
// Entry 0 to 11, or 16 for an empty position, at a position below the menu's count.
bool isowsmenuSetEntryType(int32_t menuCode, uint16_t position, int32_t entry);
bool isowsmenuOpen(uint32_t menuCode);
bool isowsmenuHandleInput(const TIsoCommand& record);
// A mask-change notice as isowsmenuHandleInput takes it: type 96, the phase in the first byte.
TIsoCommand isowsmenuMaskChangeRecord(uint32_t phase);

bool isowsmenuPush(int32_t menuCode, int32_t entry);
uint32_t isowsmenuPop();
uint32_t isowsmenuPeek();
uint16_t isowsmenuGetCodePopupId();
uint16_t isowsmenuGetCodeInputId();
void isowsmenuRefreshNumbers();
void isowsmenuSetMode(uint32_t mode);

// Read-outs for the probe and the tests.
struct TIsoWsMenuStatus {
  uint32_t menu;
  uint32_t entry;
  int32_t selectedRow;
  int32_t lastRow;
  uint32_t mode;
  bool popupShown;
  uint32_t rows;
};
TIsoWsMenuStatus isowsmenuGetStatus();
// The entry shown in a row (16 past the rows), and the ids of a row's objects.
uint32_t isowsmenuGetRowEntry(uint32_t row);
uint16_t isowsmenuGetRowButton(uint32_t row);
uint16_t isowsmenuGetRowContainer(uint32_t row);
