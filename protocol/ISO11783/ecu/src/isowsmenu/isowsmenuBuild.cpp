// The working-set menu's objects: the pool set-up, the menus' layers and rows with their macros, the access-code and information pop-ups, shadows and numbering.
#include <cstdio>
#include <string>

#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/isows/isowsIcons.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenuState.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjBaseMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

namespace isowsmenustate {

namespace {

// Keys and pointers of the application pool that the menu uses.
constexpr uint16_t kKeyDown = 5013, kKeyEnter = 5014, kKeyBack = 5015, kKeyUp = 5018;
constexpr uint16_t kKeyBlank = 5006, kKeyMore = 5019;
constexpr uint16_t kHomePointer = 27013;
constexpr uint8_t kOnShow = 3, kOnHide = 4;
constexpr int16_t kHiddenLayerX = -250;
// What the access-code pop-up asks for, in front of its input.
constexpr const char* kCodePrompt = "Access code:";

// A chain of constructions and child references that stops at the first failure.
class TChain {
public:
  explicit TChain(ObjectPool* p, bool start = true) : pool(p), ok(start) {}

  template <typename T, typename... Args>
  void make(bool softKeyArea, uint16_t id, Args... args) {
    if (!ok) return;
    ok = id != kIsoNoObject && isoobjAddObject(softKeyArea, pool, new T(pool, id, args...));
  }
  void child(uint16_t parent, uint16_t childId, int16_t x, int16_t y) {
    if (ok) ok = isoobjAddChild(pool, parent, childId, x, y, kIsoNoObject);
  }
  ObjectPool* pool;
  bool ok;
};

uint16_t freeId(ObjectPool* pool) { return pool->GetFreeObjectId(); }

// The object goes back to the new-object list without its children, so that it is packed again
// with the ones the menu gives it.
bool removeObject(ObjectPool* pool, uint16_t id) {
  if (!pool->RemoveObject(id)) return false;
  if (auto* parent = dynamic_cast<isobaseChild*>(isoobjGetObject(pool, id, kIsoAnyType))) parent->DeleteAllChildren();
  return true;
}

IsoPoolCodec::TIsoCommand numericValue(uint16_t id, uint32_t value) {
  IsoPoolCodec::TIsoCommand c;
  c.functionCode = IsoPoolCodec::kChangeNumericValue;
  c.changeNumericValue.objectId = id;
  c.changeNumericValue.value = value;
  return c;
}

IsoPoolCodec::TIsoCommand hideShow(uint16_t id, bool show) {
  IsoPoolCodec::TIsoCommand c;
  c.functionCode = IsoPoolCodec::kHideShowObject;
  c.objectFlag.objectId = id;
  c.objectFlag.flag = show;
  return c;
}

float scaleOf(ObjectPool* pool, uint16_t id) {
  const float f = pool->GetObjectScale(id).factor;
  return f > 0.0f ? f : 1.0f;
}

std::string numberText(uint16_t shown) {
  if (shown == 0) return "  ";
  char text[8];
  std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(shown % 100));
  return text;
}

// The text an Output String shows: its variable's language text, else its own value.
uint16_t shownLength(const isoobjOutputString& s) {
  const uint8_t* text = s.GetVariableReference() != kIsoNoObject ? xlateGetTextForObject(s.GetVariableReference())
                                                                 : s.GetValue();
  return text != nullptr ? isostrLength(text) : 0;
}

// The number's Output String and its String Variable: (C, P, V) as the numbering lays them out.
bool numberField(TChain& chain, uint16_t c, uint16_t p, uint16_t v, const isoobjOutputString& t,
                 const isoobjFontAttrib& font, uint16_t shownNumber, uint16_t& width) {
  const std::string number = numberText(shownNumber);
  width = static_cast<uint16_t>(font.GetCharWidth() * (number.size() + 1));
  chain.make<isoobjContainer>(false, c, t.GetWidth(), t.GetHeight(), false);
  chain.make<isoobjStringVariable>(false, v, reinterpret_cast<const uint8_t*>(number.c_str()),
                                   static_cast<uint16_t>(number.size()));
  chain.make<isoobjOutputString>(false, p, width, t.GetHeight(), t.GetFontAttributes(), nullptr, 0, v, 1, 0,
                                 t.GetBackgroundColour());
  return chain.ok;
}

}  // namespace

int16_t titleNumberX(ObjectPool* pool, const isoobjOutputString& t, const isoobjFontAttrib& font, uint16_t width) {
  const int16_t x = static_cast<int16_t>((t.GetWidth() - font.GetCharWidth() * shownLength(t)) / 2 - width);
  if (x < 0) return 0;
  return static_cast<int16_t>(static_cast<float>(x) / scaleOf(pool, t.getObjectId()) + 0.5f);
}

bool buildTitleNumbers() {
  TMenu& m = menu();
  TChain chain(m.pool);
  for (uint32_t k = 0; chain.ok && k < kMenuCount; ++k) {
    const uint16_t c = freeId(m.pool), p = freeId(m.pool), v = freeId(m.pool);
    const TIsoWsMenuDef& def = isowsmenuMenus()[k];
    const auto* t = m.pool->getObject<isoobjOutputString>(def.titleObject);
    const auto* font = t != nullptr ? m.pool->getObject<isoobjFontAttrib>(t->GetFontAttributes()) : nullptr;
    uint16_t width = 0;
    if (t == nullptr || font == nullptr || !numberField(chain, c, p, v, *t, *font, def.shownNumber, width)) return false;
    chain.child(c, p, titleNumberX(m.pool, *t, *font, width), 0);
    chain.child(c, def.titleObject, 0, 0);
    if (chain.ok) m.ids.numberedTitles[k] = c;
  }
  return chain.ok;
}

bool buildEntryNumbers() {
  TMenu& m = menu();
  TChain chain(m.pool);
  for (uint32_t e = 0; chain.ok && e < kIsowsMenuEntryCount; ++e) {
    const uint16_t v = freeId(m.pool), p = freeId(m.pool), c = freeId(m.pool);
    const TIsoWsMenuEntry& entry = isowsmenuEntries()[e];
    const auto* t = m.pool->getObject<isoobjOutputString>(entry.textObject);
    if (t == nullptr) {
      const auto* pointer = m.pool->getObject<isoobjObjPointer>(entry.textObject);
      if (pointer == nullptr) return chain.ok;
      t = m.pool->getObject<isoobjOutputString>(pointer->GetValue());
    }
    const auto* font = t != nullptr ? m.pool->getObject<isoobjFontAttrib>(t->GetFontAttributes()) : nullptr;
    uint16_t width = 0;
    if (t == nullptr || font == nullptr || !numberField(chain, c, p, v, *t, *font, entry.shownNumber, width)) return false;
    const int16_t dx = static_cast<int16_t>(static_cast<float>(width) / scaleOf(m.pool, t->getObjectId()) + 0.5f);
    chain.child(c, p, 0, 0);
    chain.child(c, t->getObjectId(), dx, 0);
    if (chain.ok) m.ids.numberedEntries[e] = c;
  }
  return chain.ok;
}

bool buildMenus(uint16_t maskId) {
  TMenu& m = menu();
  TObjects& o = m.ids;
  ObjectPool* pool = m.pool;
  const bool touch = m.mode == 1;
  o.selectionRectangle = freeId(pool);
  o.selectionLine = freeId(pool);
  o.infoContents = freeId(pool);
  o.titleContainer = freeId(pool);
  o.titlePointer = freeId(pool);

  bool start = true;
  if (m.numbering != 0) start = buildTitleNumbers() && buildEntryNumbers();
  TChain chain(pool, start);
  const uint16_t layerHeight = static_cast<uint16_t>(16 * m.rowCount + 8);
  chain.make<isoobjContainer>(false, o.titleContainer, 198, 16, false);
  chain.make<isoobjObjPointer>(false, o.titlePointer, kIsoNoObject);
  chain.make<isoobjContainer>(false, o.listContainer, 198, 176, false);
  chain.make<isoobjContainer>(false, o.touchLayer, 198, layerHeight, false);
  chain.make<isoobjContainer>(false, o.navigationLayer, 198, layerHeight, false);
  chain.make<isoobjContainer>(false, o.selectionBar, 190, 18, touch);
  chain.make<isoobjLineAttrib>(false, o.selectionLine, 1, isoobjLineAttrib::kSolid, 0);
  chain.make<isoobjRectangle>(false, o.selectionRectangle, 186, 14, o.selectionLine, 0, kIsoNoObject);
  chain.make<isoobjContainer>(false, o.unlockedSymbol, 10, 14, false);
  chain.make<isoobjContainer>(false, o.lockedSymbol, 10, 14, false);
  chain.make<isoobjSoftkeyMask>(true, o.codePopupKeys, m.maskBackground);
  chain.make<isoobjKey>(true, o.codePopupKey, 255, m.keyBackground);
  chain.make<isoobjContainer>(false, o.infoPopup, 106, 106, true);
  chain.make<isoobjRectangle>(false, o.infoFrame, 104, 104, o.borderLine, 0, o.popupFill);
  chain.make<isoobjContainer>(false, o.infoContents, 100, 100, false);
  chain.make<isoobjObjPointer>(false, o.infoPointer, kIsoNoObject);
  chain.make<isoobjSoftkeyMask>(true, o.infoPopupKeys, m.maskBackground);
  chain.make<isoobjKey>(true, o.infoPopupKey, 255, m.keyBackground);

  chain.child(o.titleContainer, o.titlePointer, 0, 0);
  chain.child(o.listContainer, o.touchLayer, touch ? 0 : kHiddenLayerX, 0);
  chain.child(o.listContainer, o.navigationLayer, 0, 0);
  chain.child(o.selectionBar, o.selectionRectangle, 0, 0);
  chain.child(o.navigationLayer, o.selectionBar, 12, 0);
  chain.child(maskId, o.titleContainer, 1, 4);
  chain.child(maskId, o.listContainer, 1, 20);
  chain.child(o.codePopupKeys, o.codePopupKey, 0, 0);
  chain.child(maskId, o.infoPopup, 48, 48);
  chain.child(o.infoPopup, o.infoFrame, 0, 0);
  chain.child(o.infoPopup, o.infoContents, 2, 2);
  chain.child(o.infoContents, o.infoPointer, 0, 0);
  chain.child(o.infoPopupKeys, o.infoPopupKey, 0, 0);

  for (uint32_t r = 0; chain.ok && r < m.rowCount; ++r) {
    TIsoWsMenuRow& row = m.rows[r];
    row.rowContainer = freeId(pool);
    row.textContainer = freeId(pool);
    row.textPointer = freeId(pool);
    row.lockPointer = freeId(pool);
    row.buttonPointer = freeId(pool);
    row.button = freeId(pool);
    row.buttonContents = freeId(pool);
    row.onShowMacro = pool->GetFreeMacroId();
    row.onHideMacro = pool->GetFreeMacroId();
    const int16_t y = static_cast<int16_t>(16 * r);
    chain.make<isoobjContainer>(false, row.rowContainer, 180, 8, !touch);
    chain.make<isoobjContainer>(false, row.textContainer, 180, 8, !touch);
    chain.make<isoobjObjPointer>(false, row.textPointer, kIsoNoObject);
    chain.make<isoobjObjPointer>(false, row.lockPointer, kIsoNoObject);
    chain.make<isoobjObjPointer>(false, row.buttonPointer, kIsoNoObject);
    chain.make<isoobjButton>(false, row.button, 186, 14, 0, static_cast<uint8_t>(r), m.maskBackground, 0);
    chain.make<isoobjContainer>(false, row.buttonContents, 186, 14, touch);
    chain.make<isoobjMacro>(false, row.onShowMacro);
    chain.make<isoobjMacro>(false, row.onHideMacro);
    chain.child(o.touchLayer, row.buttonPointer, 12, static_cast<int16_t>(y + 1));
    chain.child(row.rowContainer, row.textContainer, 0, 0);
    chain.child(row.textContainer, row.textPointer, 0, 0);
    chain.child(row.button, row.buttonContents, 0, 0);
    chain.child(row.buttonContents, row.textPointer, 0, 0);
    chain.child(o.navigationLayer, row.lockPointer, 0, y);
    chain.child(o.navigationLayer, row.rowContainer, 15, static_cast<int16_t>(y + 4));
  }

  // Hiding a row hides the one below it, showing a row shows the one above: two commands redraw
  // a page however many rows it has.
  for (uint32_t r = 0; chain.ok && r < m.rowCount; ++r) {
    const TIsoWsMenuRow& row = m.rows[r];
    auto* container = dynamic_cast<isobaseMacro*>(isoobjGetObject(pool, row.rowContainer, kIsoAnyType));
    auto* onHide = pool->getObject<isoobjMacro>(row.onHideMacro);
    auto* onShow = pool->getObject<isoobjMacro>(row.onShowMacro);
    if (container == nullptr || onHide == nullptr || onShow == nullptr) continue;
    container->Reserve(2);
    onHide->AddCommand(numericValue(row.buttonPointer, kIsoNoObject));
    onHide->AddCommand(numericValue(row.lockPointer, kIsoNoObject));
    onHide->AddCommand(hideShow(o.selectionBar, false));
    if (r + 1 < m.rowCount) onHide->AddCommand(hideShow(m.rows[r + 1].rowContainer, false));
    onShow->AddCommand(numericValue(row.buttonPointer, row.button));
    if (r > 0) onShow->AddCommand(hideShow(m.rows[r - 1].rowContainer, true));
    chain.ok = container->AddMacro(kOnHide, row.onHideMacro) && container->AddMacro(kOnShow, row.onShowMacro);
  }
  return chain.ok;
}

bool addShadow(uint16_t parentId, uint16_t lineAttributes, int16_t x, int16_t y, uint16_t w, uint16_t h) {
  ObjectPool* pool = menu().pool;
  const uint16_t first = freeId(pool), second = freeId(pool);
  TChain chain(pool);
  chain.make<isoobjLine>(false, first, w, 2, lineAttributes, 0);
  chain.make<isoobjLine>(false, second, 2, h, lineAttributes, 0);
  chain.child(parentId, first, static_cast<int16_t>(x + 2), static_cast<int16_t>(y + h));
  chain.child(parentId, second, static_cast<int16_t>(x + w), static_cast<int16_t>(y + 2));
  return chain.ok;
}

bool buildCodePopup(uint16_t fontId) {
  TMenu& m = menu();
  TObjects& o = m.ids;
  ObjectPool* pool = m.pool;
  const uint16_t shadowLine = freeId(pool), popupFrame = freeId(pool), inputFrame = freeId(pool);
  const uint16_t prompt = freeId(pool);
  const auto* font = pool->getObject<isoobjFontAttrib>(fontId);
  const auto* locked = pool->getObject<isoobjContainer>(o.lockedSymbol);
  const auto* infoFrame = pool->getObject<isoobjRectangle>(o.infoFrame);
  const auto* navigation = pool->getObject<isoobjContainer>(o.navigationLayer);
  if (font == nullptr || locked == nullptr || infoFrame == nullptr || navigation == nullptr) return false;
  // Sizes from the scaled font and symbol, in one row: the padlock, what to type, the input.
  const std::string promptText = kCodePrompt;
  const int32_t c = font->GetCharWidth(), h = font->GetCharHeight();
  const int32_t wl = locked->GetWidth(), hl = locked->GetHeight();
  const int32_t a = c / 2, xp = 2 * a + wl, wp = c * static_cast<int32_t>(promptText.size());
  const int32_t xi = xp + wp + a, wi = 4 * c, hi = h;
  const int32_t W = xi + wi + 2 * a, H = (h > hl ? h : hl) + c;
  const int32_t symbolY = (H - hl) / 2, yi = (H - h) / 2;

  TChain chain(pool);
  chain.make<isoobjLineAttrib>(false, o.borderLine, 1, isoobjLineAttrib::kSolid, 0);
  chain.make<isoobjLineAttrib>(false, shadowLine, 2, isoobjLineAttrib::kSolid, pool->GetNumberOfColours() < 3 ? 0 : 8);
  chain.make<isoobjContainer>(false, o.codePopup, static_cast<uint16_t>(W + 2), static_cast<uint16_t>(H + 2), true);
  chain.make<isoobjRectangle>(false, popupFrame, static_cast<uint16_t>(W), static_cast<uint16_t>(H), o.borderLine, 0,
                              o.popupFill);
  chain.make<isoobjFillAttrib>(false, o.popupFill, 2, m.maskBackground, kIsoNoObject);
  chain.make<isoobjInputNumber>(false, o.codeInput, static_cast<uint16_t>(wi), static_cast<uint16_t>(hi), fontId,
                                kIsoNoObject, 0.0, 1.0f, 0, 0.0, 9999.0, 0, 1, 0, 2, 1, 0);
  chain.make<isoobjRectangle>(false, inputFrame, static_cast<uint16_t>(wi + 2), static_cast<uint16_t>(hi + 2),
                              o.borderLine, 0, kIsoNoObject);
  chain.make<isoobjOutputString>(false, prompt, static_cast<uint16_t>(wp), static_cast<uint16_t>(h), fontId,
                                 reinterpret_cast<const uint8_t*>(promptText.c_str()),
                                 static_cast<uint16_t>(promptText.size()), kIsoNoObject, 1, 0, m.maskBackground);
  chain.child(o.codePopup, popupFrame, 0, 0);
  chain.child(o.codePopup, o.lockedSymbol, static_cast<int16_t>(a), static_cast<int16_t>(symbolY));
  chain.child(o.codePopup, prompt, static_cast<int16_t>(xp), static_cast<int16_t>(yi));
  chain.child(o.codePopup, o.codeInput, static_cast<int16_t>(xi), static_cast<int16_t>(yi));
  chain.child(o.codePopup, inputFrame, static_cast<int16_t>(xi - 1), static_cast<int16_t>(yi - 1));
  if (!chain.ok) return false;
  // The typed code never reaches the debug log.
  ecu_ctrlSetMaskedInput(o.codeInput);
  chain.ok = addShadow(o.codePopup, shadowLine, 0, 0, static_cast<uint16_t>(W), static_cast<uint16_t>(H)) &&
             addShadow(o.infoPopup, shadowLine, 0, 0, infoFrame->GetWidth(), infoFrame->GetHeight());
  chain.child(o.navigationLayer, o.codePopup, 100, 25);
  // In design units, since Change Child Position is scaled again on its way.
  const float factor = scaleOf(pool, o.navigationLayer);
  m.popupX = static_cast<int16_t>(static_cast<float>(navigation->GetWidth() - (W + 2)) / factor);
  m.popupYOffset = static_cast<int16_t>((14.0f - static_cast<float>(H) / factor) / 2.0f);
  return chain.ok;
}

}  // namespace isowsmenustate

using namespace isowsmenustate;

bool isowsmenuSetupPool(ObjectPool* pool) {
  if (pool == nullptr) return false;
  TMenu& m = menu();
  m.popupShown = 0;
  bindPool(pool);
  for (uint8_t& flag : m.unlocked) flag = 0;
  pool->CreateNewObjectList(200);

  TObjects& o = m.ids;
  o = TObjects();
  uint16_t* taken[] = {&o.menuFont,    &o.listContainer,  &o.menuKeys,      &o.upPointer,      &o.downPointer,
                       &o.enterPointer, &o.touchLayer,    &o.navigationLayer, &o.selectionBar,  &o.borderLine,
                       &o.popupFill,   &o.unlockedSymbol, &o.lockedSymbol,  &o.codePopup,      &o.codePopupKeys,
                       &o.codePopupKey, &o.codeInput,     &o.infoPopup,     &o.infoFrame,      &o.infoPointer,
                       &o.infoPopupKeys, &o.infoPopupKey};
  for (uint16_t* id : taken) {
    *id = pool->GetFreeObjectId();
    if (*id == kIsoNoObject) return false;
  }

  const isobaseObj* mask = isoobjGetObject(pool, kIsowsMenuMask, kIsoAnyType);
  const isobaseObj* backKey = isoobjGetObject(pool, kKeyBack, kIsoAnyType);
  if (mask == nullptr || backKey == nullptr) return false;
  m.maskBackground = mask->GetBackgroundColour();
  m.keyBackground = backKey->GetBackgroundColour();

  bool ok = true;
  for (uint16_t id : {kIsowsMenuMask, kKeyBack, kKeyUp, kKeyDown, kKeyEnter})
    if (ok) ok = removeObject(pool, id);
  TChain chain(pool, ok);
  const bool blank = m.mode != 0;
  // The access code's font: the size of the menu's entries, scaled with the menu's mask.
  chain.make<isoobjFontAttrib>(false, o.menuFont, 0, 0, 0, 0);
  chain.make<isoobjSoftkeyMask>(true, o.menuKeys, m.maskBackground);
  chain.make<isoobjObjPointer>(true, o.upPointer, blank ? kKeyBlank : kKeyUp);
  chain.make<isoobjObjPointer>(true, o.downPointer, blank ? kKeyBlank : kKeyDown);
  chain.make<isoobjObjPointer>(true, o.enterPointer, blank ? kKeyBlank : kKeyEnter);
  chain.child(o.menuKeys, kHomePointer, 0, 0);
  chain.child(o.menuKeys, kKeyBack, 0, 0);
  chain.child(o.menuKeys, o.enterPointer, 0, 0);
  chain.child(o.menuKeys, o.upPointer, 0, 0);
  chain.child(o.menuKeys, o.downPointer, 0, 0);
  if (!chain.ok) return false;

  buildMenus(kIsowsMenuMask);
  pool->ScaleObjects();
  pool->MergeNewObjects();
  // The mask shows the menu's keys: set once the soft-key mask is in the object list, where the
  // mask's check looks for it.
  if (auto* dataMask = dynamic_cast<isoobjBaseMask*>(isoobjGetObject(pool, kIsowsMenuMask, kIsoAnyType))) {
    uint8_t errors = 0;
    dataMask->SetSoftKeyMask(o.menuKeys, errors, 1);
  }
  pool->CreateNewObjectList(200);
  buildCodePopup(o.menuFont);
  pool->ReorganizeSoftkeys(kKeyMore, kKeyBlank);
  pool->MergeNewObjects();

  if (!isowsIconBegin(pool, 0)) return false;
  const struct {
    uint16_t target;
    uint32_t icon;
  } placements[] = {{o.unlockedSymbol, 4}, {o.lockedSymbol, 5}, {o.codePopupKey, 7}, {o.infoPopupKey, 6},
                    {kKeyBack, 12},      {kKeyUp, 9},         {kKeyDown, 10},      {kKeyEnter, 11}};
  for (const auto& p : placements)
    if (!isowsIconPlace(p.target, p.icon)) break;
  return isowsIconEnd();
}

void isowsmenuRefreshNumbers() {
  if (menu().numbering != 0) alignTitleNumbers();
}
