// The working-set menu at work: pages, selection, entries and their access codes, going back, the pop-ups, the presentation mode and the operator's input.
#include "base/src/datastore/datastore.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenuState.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

namespace isowsmenustate {

namespace {

constexpr uint16_t kKeyDown = 5013, kKeyEnter = 5014, kKeyBack = 5015, kKeyNoAction = 5016, kKeyUp = 5018;
constexpr uint16_t kKeyBlank = 5006;
constexpr int16_t kHiddenLayerX = -250;
constexpr uint8_t kDataMaskType = 1;
constexpr uint8_t kReleased = 0;

const TIsoWsMenuEntry* entryOf(uint32_t e) { return e < kIsowsMenuEntryCount ? &isowsmenuEntries()[e] : nullptr; }

bool hasCode(uint32_t e) {
  const TIsoWsMenuEntry* entry = entryOf(e);
  return entry != nullptr && entry->accessCodeItem != 0;
}

void showCodePopup() {
  TMenu& m = menu();
  commandChangeChildPosition(m.ids.navigationLayer, m.ids.codePopup, m.popupX,
                             static_cast<int16_t>(16 * m.selected + m.popupYOffset));
  commandChangeSoftKeyMask(kDataMaskType, kIsowsMenuMask, m.ids.codePopupKeys);
  commandHideShowObject(m.ids.codePopup, 1);
  m.popupShown = 1;
}

void hidePopup(uint16_t popup) {
  TMenu& m = menu();
  commandChangeSoftKeyMask(kDataMaskType, kIsowsMenuMask, m.ids.menuKeys);
  commandHideShowObject(popup, 0);
  m.popupShown = 0;
}

void showInfoPopup() {
  TMenu& m = menu();
  commandChangeSoftKeyMask(kDataMaskType, kIsowsMenuMask, m.ids.infoPopupKeys);
  commandHideShowObject(m.ids.infoPopup, 1);
  m.popupShown = 1;
}

bool softKey(const TIsoKeyActivation& key) {
  TMenu& m = menu();
  if (key.activationCode != kReleased) return true;
  const uint16_t id = key.objectId;
  if (id == kKeyDown) scroll(1);
  else if (id == kKeyUp) scroll(-1);
  else if (id == kKeyEnter) checkCodeThenActivate();
  else if (id == kKeyBack) back();
  else if (id == kKeyNoAction) {
  } else if (id == m.ids.codePopupKey && id != kIsoNoObject) hidePopup(m.ids.codePopup);
  else if (id == m.ids.infoPopupKey && id != kIsoNoObject) hidePopup(m.ids.infoPopup);
  else return false;
  return true;
}

void pointing(const TIsoPointingEvent& event) {
  TMenu& m = menu();
  if (m.pool == nullptr) return;
  const ObjectPool::TScale s = m.pool->GetObjectScale(kIsowsMenuMask);
  const float f = s.factor > 0.0f ? s.factor : 1.0f;
  const int16_t x = static_cast<int16_t>(event.x), y = static_cast<int16_t>(event.y);
  const int32_t dx = isoTruncToInt32(static_cast<float>(x - s.xOffset) / f - 1.0f - 15.0f);
  const int32_t dy = isoTruncToInt32(static_cast<float>(y - s.yOffset) / f - 20.0f);
  const int32_t row = dy / 16;
  const bool pressed = event.touchState == 1 || event.touchState == 0xFF;
  if (m.popupShown != 0 || dy < 1 || dx < 1 || dx > 179 || row > m.lastRow || !pressed) return;
  commandControlAudioSignal(1, 1000, 25, 0);  // the click
  select(row, true);
  checkCodeThenActivate();
}

void codeEntered(const TIsoVtChangeNumericValue& value) {
  TMenu& m = menu();
  if (value.objectId != m.ids.codeInput || m.ids.codeInput == kIsoNoObject) return;
  hidePopup(m.ids.codePopup);
  if (!hasCode(m.entry)) return;
  if (value.value == datastoreGetUint16(entryOf(m.entry)->accessCodeItem)) {
    m.unlocked[m.entry] = 1;
    activate();
  }
}

}  // namespace

bool buildPage() {
  TMenu& m = menu();
  const int32_t k = isowsmenuIndexOf(m.menu);
  if (k < 0 || m.rowCount == 0) return false;
  const TObjects& o = m.ids;
  commandChangeNumericValue(o.titlePointer, m.numbering != 0 ? o.numberedTitles[k] : isowsmenuMenus()[k].titleObject);
  m.lastRow = 0;
  uint32_t p = m.info[k].first;
  for (uint32_t r = 0; r < m.rowCount; ++r, ++p) {
    while (p < kIsowsMenuLayoutSize && m.layout[p] == static_cast<int32_t>(kIsowsMenuNoEntry)) ++p;
    if (p >= kIsowsMenuLayoutSize || m.layout[p] > 11 || m.layout[p] < 0) break;
    const uint32_t entry = static_cast<uint32_t>(m.layout[p]);
    if (m.entry == kIsowsMenuNoEntry) m.entry = entry;
    m.rows[r].entry = entry;
    m.lastRow = static_cast<int32_t>(r);
  }
  commandHideShowObject(m.rows[0].rowContainer, 0);
  for (int32_t r = 0; r <= m.lastRow; ++r) {
    const TIsoWsMenuRow& row = m.rows[r];
    const uint32_t e = row.entry;
    if (e >= kIsowsMenuEntryCount) continue;
    if (hasCode(e)) commandChangeNumericValue(row.lockPointer, m.unlocked[e] != 0 ? o.unlockedSymbol : o.lockedSymbol);
    commandChangeNumericValue(row.textPointer, m.numbering != 0 ? o.numberedEntries[e] : isowsmenuEntries()[e].textObject);
  }
  commandHideShowObject(m.rows[m.lastRow].rowContainer, 1);
  selectCurrent();
  if (m.mode != 1) commandHideShowObject(o.selectionBar, 1);
  return true;
}

void selectCurrent() {
  TMenu& m = menu();
  uint32_t row = 0;
  if (m.entry < kIsowsMenuEntryCount) {
    row = m.rowCount;
    for (uint32_t r = 0; r < m.rowCount; ++r)
      if (m.rows[r].entry == m.entry) {
        row = r;
        break;
      }
  }
  m.selected = row < m.rowCount ? static_cast<int32_t>(row) : 0;
  scroll(0);
}

void scroll(int32_t delta) { select(menu().selected + delta, true); }

void select(int32_t row, bool focus) {
  TMenu& m = menu();
  if (m.rowCount == 0) return;
  if (row < 0) row = m.lastRow;
  if (row > m.lastRow) row = 0;
  m.selected = row;
  commandChangeChildPosition(m.ids.navigationLayer, m.ids.selectionBar, 12, static_cast<int16_t>(16 * row));
  if (focus && m.mode == 0) commandSelectInputObject(m.rows[row].button);
  m.entry = m.rows[row].entry;
}

void activate() {
  TMenu& m = menu();
  const TIsoWsMenuEntry* entry = entryOf(m.entry);
  if (entry == nullptr) return;
  const bool allowed = entry->callback == nullptr || entry->callback(static_cast<uint16_t>(m.entry));
  if (!allowed) {
    if (entry->infoObject != kIsoNoObject) {
      commandChangeNumericValue(m.ids.infoPointer, entry->infoObject);
      showInfoPopup();
    }
    return;
  }
  historyAdd(m.menu, m.entry);
  if (isowsmenuIndexOf(entry->targetMenu) >= 0) {
    m.menu = entry->targetMenu;
    m.entry = kIsowsMenuNoEntry;
    buildPage();
  } else if (entry->dataMask != kIsoNoObject) {
    m.leftForEntry = true;
    if (!commandChangeActiveMask(entry->dataMask)) {
      m.leftForEntry = false;
      back();
    }
  }
}

void returnToMenu() {
  TMenu& m = menu();
  const bool fromEntry = m.leftForEntry && isowsmenuIndexOf(historyNewest().menu) >= 0;
  m.leftForEntry = false;
  // The screen was not opened from the menu (another key, the application): the page comes
  // back as it was left, and the history, this visit's marker included, stays. Going back once
  // more from here would run a second back step inside the encoder's own.
  if (fromEntry) back();
  else buildPage();
}

void checkCodeThenActivate() {
  TMenu& m = menu();
  if (hasCode(m.entry) && m.unlocked[m.entry] == 0 && datastoreGetUint16(entryOf(m.entry)->accessCodeItem) != 0)
    showCodePopup();
  else
    activate();
}

void back() {
  TMenu& m = menu();
  const THistoryRecord newest = historyNewest();
  m.menu = newest.menu;
  m.entry = newest.entry;
  historyDrop();
  if (isowsmenuIndexOf(m.menu) < 0) commandShowPreviousMask();
  else buildPage();
}

void applyRowMode() {
  TMenu& m = menu();
  const bool touch = m.mode == 1;
  for (uint32_t r = 0; r < m.rowCount; ++r) {
    commandHideShowObject(m.rows[r].buttonContents, touch ? 1 : 0);
    commandHideShowObject(m.rows[r].textContainer, touch ? 0 : 1);
  }
}

int32_t rowOfButton(uint16_t objectId) {
  const TMenu& m = menu();
  for (uint32_t r = 0; r < m.rowCount; ++r)
    if (m.rows[r].button == objectId && objectId != kIsoNoObject) return static_cast<int32_t>(r);
  return -1;
}

bool alignTitleNumbers() {
  TMenu& m = menu();
  bool ok = true;
  for (uint32_t k = 0; k < kMenuCount; ++k) {
    const uint16_t container = m.ids.numberedTitles[k];
    const auto* c = dynamic_cast<const isobaseChild*>(isoobjGetObject(m.pool, container, kIsoAnyType));
    const auto* t = m.pool != nullptr ? m.pool->getObject<isoobjOutputString>(isowsmenuMenus()[k].titleObject) : nullptr;
    const auto* font = t != nullptr ? m.pool->getObject<isoobjFontAttrib>(t->GetFontAttributes()) : nullptr;
    const uint16_t number = c != nullptr ? c->GetChildAt(0) : kIsoNoObject;
    const auto* field = m.pool != nullptr ? m.pool->getObject<isoobjOutputString>(number) : nullptr;
    if (c == nullptr || t == nullptr || font == nullptr || field == nullptr) {
      ok = false;
      continue;
    }
    ok = commandChangeChildPosition(container, number, titleNumberX(m.pool, *t, *font, field->GetWidth()), 0) && ok;
  }
  return ok;
}

}  // namespace isowsmenustate

using namespace isowsmenustate;

void isowsmenuSetMode(uint32_t mode) {
  TMenu& m = menu();
  if (m.pool == nullptr) {  // nothing on a VT to change: the mode waits for the next pool
    m.mode = mode;
    return;
  }
  if (m.pool->getVtVersion() < 4) {
    uint32_t words[2] = {0, 0};
    conmanwsIsobusMux::conmanwsGetVtAddress(0, words);
    if (TIsoName(words).isOwnManufacturer()) mode = 1;  // word 0 first
  }
  m.mode = mode;
  const bool touch = mode == 1;
  const TObjects& o = m.ids;
  commandChangeChildPosition(o.listContainer, o.touchLayer, touch ? 0 : kHiddenLayerX, 0);
  commandHideShowObject(o.selectionBar, touch ? 0 : 1);
  commandChangeNumericValue(o.upPointer, mode == 0 ? kKeyUp : kKeyBlank);
  commandChangeNumericValue(o.downPointer, mode == 0 ? kKeyDown : kKeyBlank);
  commandChangeNumericValue(o.enterPointer, mode == 0 ? kKeyEnter : kKeyBlank);
  applyRowMode();
}

bool isowsmenuOpen(uint32_t menuCode) {
  TMenu& m = menu();
  if (m.pool == nullptr || isowsmenuIndexOf(menuCode) < 0) return false;
  m.menu = menuCode;
  m.entry = kIsowsMenuNoEntry;
  const bool built = buildPage();
  if (built) commandChangeActiveMask(kIsowsMenuMask);
  return built;
}

bool isowsmenuHandleInput(const TIsoCommand& record) {
  TMenu& m = menu();
  // Without its pool the menu has no objects on the VT: the notices are taken, the input is not.
  if (m.pool == nullptr) return record.functionCode == kIsowsMenuMaskChange;
  switch (record.functionCode) {
    case kIsowsMenuMaskChange:
      switch (record.proprietary.bytes[0]) {
        case kMaskPhaseEnter:
          m.leftForEntry = false;
          isowsmenuSetMode(m.mode);
          historyAdd(kIsowsMenuNoEntry, kIsowsMenuNoEntry);  // where this visit's history ends
          break;
        case kMaskPhaseBackTaken: returnToMenu(); break;
        case kMaskPhaseAfterSend: scroll(0); break;
        default: break;
      }
      return true;
    case IsoVtCode::kSoftKeyActivation: return softKey(record.keyActivation);
    case IsoVtCode::kButtonActivation: {
      if (record.keyActivation.activationCode != kReleased) return true;
      const int32_t row = rowOfButton(record.keyActivation.objectId);
      if (row < 0) return true;
      if (m.mode == 1) select(row, true);
      checkCodeThenActivate();
      return true;
    }
    case IsoVtCode::kPointingEvent: pointing(record.pointingEvent); return true;
    case IsoVtCode::kVtSelectInputObject: {
      const int32_t row = rowOfButton(record.vtSelectInputObject.objectId);
      if (m.mode == 0 && record.vtSelectInputObject.selection == 1 && row >= 0) select(row, false);
      return true;
    }
    case IsoVtCode::kVtEsc:
      if (record.vtEsc.objectId == m.ids.codeInput && m.ids.codeInput != kIsoNoObject) hidePopup(m.ids.codePopup);
      return true;
    case IsoVtCode::kVtChangeNumericValue: codeEntered(record.vtChangeNumericValue); return true;
    default: return false;
  }
}
