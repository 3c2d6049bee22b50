// The working-set menu's module variables and the steps its sources share (internal to the menu).
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

class isoobjFontAttrib;
class isoobjOutputString;

namespace isowsmenustate {

constexpr uint32_t kHistorySize = 50;
constexpr uint32_t kMenuCount = 2;

// One row: the entry it shows, its eight objects and two macros.
struct TIsoWsMenuRow {
  uint32_t entry = kIsowsMenuNoEntry;
  uint16_t rowContainer = kIsoNoObject;
  uint16_t textContainer = kIsoNoObject;
  uint16_t textPointer = kIsoNoObject;
  uint16_t lockPointer = kIsoNoObject;
  uint16_t buttonPointer = kIsoNoObject;
  uint16_t button = kIsoNoObject;
  uint16_t buttonContents = kIsoNoObject;
  uint16_t onShowMacro = kIsoNoObject;
  uint16_t onHideMacro = kIsoNoObject;
};

struct THistoryRecord {
  uint32_t menu = 0;
  uint32_t entry = 0;
};

// Ids of the objects the menu adds to the pool.
struct TObjects {
  uint16_t menuFont = kIsoNoObject, listContainer = kIsoNoObject, menuKeys = kIsoNoObject;
  uint16_t upPointer = kIsoNoObject, downPointer = kIsoNoObject, enterPointer = kIsoNoObject;
  uint16_t touchLayer = kIsoNoObject, navigationLayer = kIsoNoObject, selectionBar = kIsoNoObject;
  uint16_t borderLine = kIsoNoObject, popupFill = kIsoNoObject;
  uint16_t unlockedSymbol = kIsoNoObject, lockedSymbol = kIsoNoObject;
  uint16_t codePopup = kIsoNoObject, codePopupKeys = kIsoNoObject, codePopupKey = kIsoNoObject;
  uint16_t codeInput = kIsoNoObject;
  uint16_t infoPopup = kIsoNoObject, infoFrame = kIsoNoObject, infoPointer = kIsoNoObject;
  uint16_t infoPopupKeys = kIsoNoObject, infoPopupKey = kIsoNoObject;
  uint16_t selectionRectangle = kIsoNoObject, selectionLine = kIsoNoObject, infoContents = kIsoNoObject;
  uint16_t titleContainer = kIsoNoObject, titlePointer = kIsoNoObject;
  uint16_t numberedTitles[kMenuCount] = {kIsoNoObject, kIsoNoObject};
  uint16_t numberedEntries[kIsowsMenuEntryCount];
  TObjects() {
    for (uint16_t& id : numberedEntries) id = kIsoNoObject;
  }
};

struct TMenu {
  int32_t layout[kIsowsMenuLayoutSize] = {13, 0, 1, 2, 3, 4, 14, 5, 6, 7, 8, 9, 10, 11};
  TIsoWsMenuInfo info[kMenuCount];
  uint32_t rowCount = 0;
  std::vector<TIsoWsMenuRow> rows;
  ObjectPool* pool = nullptr;
  uint32_t menu = kIsowsMenuMain;
  uint32_t entry = kIsowsMenuNoEntry;
  int32_t selected = 0;
  int32_t lastRow = 0;
  uint32_t mode = 0;
  uint8_t numbering = 0;
  uint8_t popupShown = 0;
  // Mask 1008 was left for the data mask of an entry: coming back goes back to that entry's page.
  bool leftForEntry = false;
  uint8_t unlocked[kIsowsMenuEntryCount] = {};
  ISO_COLOUR maskBackground = 1;
  ISO_COLOUR keyBackground = 1;
  int16_t popupX = 0;
  int16_t popupYOffset = 0;
  TObjects ids;
  THistoryRecord history[kHistorySize];
  int32_t historyIndex = 0;
};

TMenu& menu();

// The menu's pool (isowsmenuPool.cpp): bindPool sets it and follows it; when that pool is
// destroyed, forgetPool drops it and the ids of the objects the menu had added to it.
void bindPool(ObjectPool* pool);
void forgetPool();

// The ring: add writes after the newest record, drop marks the newest (16, 16) and steps back.
void historyAdd(uint32_t menuCode, uint32_t entry);
THistoryRecord historyNewest();
void historyDrop();

// Builders (isowsmenuBuild.cpp).
bool buildMenus(uint16_t maskId);
bool buildCodePopup(uint16_t fontId);
bool addShadow(uint16_t parentId, uint16_t lineAttributes, int16_t x, int16_t y, uint16_t w, uint16_t h);
bool buildTitleNumbers();
bool buildEntryNumbers();
bool alignTitleNumbers();
// Where a title's number goes in its container: centred with the text the title shows (its
// variable's language text, else its own value), in design units.
int16_t titleNumberX(ObjectPool* pool, const isoobjOutputString& title, const isoobjFontAttrib& font,
                     uint16_t numberWidth);

// Running the menu (isowsmenuRun.cpp).
bool buildPage();
void selectCurrent();
void scroll(int32_t delta);
void select(int32_t row, bool focus);
void activate();
void checkCodeThenActivate();
void back();
// Mask 1008 shown again by going back from the screen shown after it.
void returnToMenu();
void applyRowMode();
int32_t rowOfButton(uint16_t objectId);

}  // namespace isowsmenustate
