// Push buttons: the four state pictures, the VT Button under them, the activations, the labels and the style guide's standard button.
#include "protocol/ISO11783/UtWidget/src/button/UtWidgetCustomButton.h"

#include <algorithm>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

namespace UtObjPool {

namespace {

constexpr const char* kReactionCategory = "cTRV";
// The Output String's variable reference.
constexpr uint8_t kVariableReferenceAttribute = 6;
constexpr uint8_t kTransparent = 1;
constexpr uint8_t kCentred = 1;

const UtObjStyleGuide::TButtonStyle& buttonStyle(ObjectPool& pool) { return UtObjStyleGuide::get(pool).getButtonStyle(); }

}  // namespace

const char* UtWidgetCustomButton::stateName(size_t state) {
  static const char* const kNames[kStates] = {"EnabledReleased", "EnabledPressed", "DisabledReleased",
                                              "DisabledPressed"};
  return state < kStates ? kNames[state] : "";
}

UtWidgetCustomButton::UtWidgetCustomButton(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                           uint16_t width, uint16_t height, const TCornerList& corners,
                                           ISO_COLOUR colour0, const TStateStyle& border0, ISO_COLOUR colour1,
                                           const TStateStyle& border1, ISO_COLOUR colour2, const TStateStyle& border2,
                                           ISO_COLOUR colour3, const TStateStyle& border3)
    : UtWidgetMutualExclusivePtr(pool, maskName, name, width, height) {
  const ISO_COLOUR colours[kStates] = {colour0, colour1, colour2, colour3};
  const TStateStyle* borders[kStates] = {&border0, &border1, &border2, &border3};
  for (size_t i = 0; i < kStates; ++i)
    m_pictures[i] = std::make_unique<UtWidgetCustomRectangle>(pool, maskName, makeObjectName(name, stateName(i), ""),
                                                              width, height, colours[i], corners, *borders[i], 0);
  m_vtButtonId = takeObjectId(m_pool, "button");
  // The Button lies under the pictures, inset by the corner size so that it stays inside them.
  const uint16_t inset = corners.empty() ? 2 : corners.front().size.width;
  const uint16_t w = width > inset ? static_cast<uint16_t>(width - inset) : 0;
  const uint16_t h = height > inset ? static_cast<uint16_t>(height - inset) : 0;
  if (makeObjectWithId<isoobjButton>(m_pool, m_vtButtonId, w, h, uint8_t{0}, uint8_t{0xFF}, ISO_COLOUR{1},
                                     ISO_COLOUR{0}) != nullptr)
    addChild(m_vtButtonId, static_cast<int16_t>(inset / 2), static_cast<int16_t>(inset / 2), m_vtButtonId);
  GuiObjectIdList::instance().setObjectId(maskName, name, m_vtButtonId, kNoId);
  for (const auto& picture : m_pictures) addClientWidget(picture.get());
  select(0);
}

int UtWidgetCustomButton::handleActivation(uint16_t objectId, uint8_t activationCode) {
  if (objectId != m_vtButtonId || m_vtButtonId == kNoId || !isEnabled()) return kNotForMe;
  switch (activationCode) {
    case 0:
      release();
      setPressed(false);
      return kWasReleased;
    case 1:
      press();
      setPressed(true);
      return kWasPressed;
    case 2:
      repeat();
      setPressed(true);
      return kWasHeld;
    case 3:
      abort();
      setPressed(false);
      return kWasAborted;
    default:
      return kNotForMe;
  }
}

void UtWidgetCustomButton::setPressed(bool pressed) {
  m_state = pressed ? (m_state | kPressed) : (m_state & ~static_cast<uint32_t>(kPressed));
  select(m_state);
}

void UtWidgetCustomButton::setEnabled(uint8_t enabled) {
  m_state = enabled == 1 ? (m_state & ~static_cast<uint32_t>(kDisabled)) : (m_state | kDisabled);
  select(m_state);
}

void UtWidgetCustomButton::release() { CDEBUG_LOG(LEV_DEBUG, kReactionCategory, ""); }
void UtWidgetCustomButton::press() { CDEBUG_LOG(LEV_DEBUG, kReactionCategory, ""); }
void UtWidgetCustomButton::repeat() { CDEBUG_LOG(LEV_DEBUG, kReactionCategory, ""); }
void UtWidgetCustomButton::abort() { CDEBUG_LOG(LEV_DEBUG, kReactionCategory, ""); }

void UtWidgetCustomButton::createLabels(uint16_t font0, uint16_t font1, uint16_t font2, uint16_t font3) {
  if (m_labelTextId != kNoId) return;
  const uint16_t fonts[kStates] = {font0, font1, font2, font3};
  // The variable's length for good: as many characters as the narrowest label holds.
  uint16_t length = 0;
  bool any = false;
  for (size_t i = 0; i < kStates; ++i) {
    const isoobjFontAttrib* font = poolObject<isoobjFontAttrib>(fonts[i]);
    if (font == nullptr) continue;
    const uint16_t charWidth = std::max<uint16_t>(font->GetCharWidth(), 1);
    const uint16_t fits = static_cast<uint16_t>(m_pictures[i]->getInnerWidth() / charWidth);
    length = any ? std::min(length, fits) : fits;
    any = true;
  }
  length = std::max<uint16_t>(length, 1);
  m_labelTextId = takeObjectId(m_pool, "button label text");
  const std::string blanks(length, ' ');
  if (makeObjectWithId<isoobjStringVariable>(m_pool, m_labelTextId, reinterpret_cast<const uint8_t*>(blanks.data()),
                                             length) == nullptr) {
    m_labelTextId = kNoId;
    return;
  }
  m_labelLength = length;
  for (size_t i = 0; i < kStates; ++i) createStateLabel(*m_pictures[i], m_labelIds[i], fonts[i]);
}

void UtWidgetCustomButton::createStateLabel(UtWidgetCustomRectangle& picture, uint16_t& labelId, uint16_t fontId) {
  if (labelId != kNoId) return;
  const isoobjFontAttrib* font = poolObject<isoobjFontAttrib>(fontId);
  if (font == nullptr) {
    CDEBUG_LOGF(LEV_WARNING, "cUtWidget", "Button %s: %u is no font, the label of %s is not made", getName().c_str(),
                fontId, picture.getName().c_str());
    return;
  }
  const uint16_t h = font->GetCharHeight();
  const uint16_t id = takeObjectId(m_pool, "button label");
  if (makeObjectWithId<isoobjOutputString>(m_pool, id, picture.getInnerWidth(), h, fontId, nullptr, uint16_t{0}, kNoId,
                                           kTransparent, kCentred, ISO_COLOUR{1}) == nullptr)
    return;
  labelId = id;
  picture.addInnerChild(id, 0, static_cast<int16_t>((static_cast<int32_t>(picture.getInnerHeight()) - h) / 2));
}

bool UtWidgetCustomButton::setLabelText(const std::string& text) {
  isoobjStringVariable* variable = poolObject<isoobjStringVariable>(m_labelTextId);
  if (variable == nullptr) return false;
  // The VT keeps the variable's length: a longer text is cut to it (a wide text to whole
  // characters), a shorter one padded with blanks as the VT pads it.
  std::string shown = text.substr(0, m_labelLength);
  const bool wide = shown.size() >= 2 && static_cast<uint8_t>(shown[0]) == 0xFF && static_cast<uint8_t>(shown[1]) == 0xFE;
  if (wide && shown.size() % 2 != 0) shown.pop_back();
  variable->SetText(reinterpret_cast<const uint8_t*>(shown.data()), static_cast<uint16_t>(shown.size()), m_labelLength);
  bool all = true;
  bool any = false;
  for (uint16_t labelId : m_labelIds) {
    isoobjOutputString* label = poolObject<isoobjOutputString>(labelId);
    if (label == nullptr) continue;
    label->SetVariableReference(m_labelTextId);
    if (!m_pool.isOnVt()) continue;
    any = true;
    if (!commandChangeStringValue(m_labelTextId, shown.data(), shown.size())) all = false;
    if (!commandChangeAttribute(labelId, kVariableReferenceAttribute, static_cast<uint32_t>(m_labelTextId)))
      all = false;
  }
  return any && all;
}

bool UtWidgetCustomButton::setLabel(uint16_t variableId, const std::string& text) {
  if (variableId == kNoId) return text.empty() ? true : setLabelText(text);
  bool all = true;
  for (uint16_t labelId : m_labelIds) {
    isoobjOutputString* label = poolObject<isoobjOutputString>(labelId);
    if (label == nullptr) continue;
    label->SetVariableReference(variableId);
    if (m_pool.isOnVt() && !commandChangeAttribute(labelId, kVariableReferenceAttribute, static_cast<uint32_t>(variableId)))
      all = false;
  }
  return all;
}

void UtWidgetCustomButton::discardChanges() {
  UtWidgetMutualExclusivePtr::discardChanges();
  for (const auto& picture : m_pictures) picture->refresh(true);
}

bool UtWidgetCustomButton::sendChanges() {
  bool all = UtWidgetMutualExclusivePtr::sendChanges();
  for (const auto& picture : m_pictures)
    if (!picture->refresh(true)) all = false;
  return all;
}

UtWidgetButton::UtWidgetButton(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                               uint16_t height, uint8_t withLabel)
    : UtWidgetCustomButton(pool, maskName, name, width, height, buttonStyle(pool).corners, buttonStyle(pool).colour[0],
                           buttonStyle(pool).releasedBorder, buttonStyle(pool).colour[1],
                           buttonStyle(pool).pressedBorder, buttonStyle(pool).colour[2],
                           buttonStyle(pool).releasedBorder, buttonStyle(pool).colour[3],
                           buttonStyle(pool).pressedBorder) {
  if (withLabel != 0) {
    const uint16_t* fonts = buttonStyle(pool).fontIds;
    createLabels(fonts[0], fonts[1], fonts[2], fonts[3]);
  }
}

}  // namespace UtObjPool
