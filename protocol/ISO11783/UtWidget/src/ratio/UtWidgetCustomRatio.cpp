// The ratio widget's objects and its direct commands.
#include "protocol/ISO11783/UtWidget/src/ratio/UtWidgetCustomRatio.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/helpers/fontSizes.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"

namespace UtObjPool {

namespace {
constexpr int32_t kOffset = -1000000000;
constexpr uint8_t kVariableReferenceAttribute = 6;
constexpr uint8_t kTransparent = 1;
}  // namespace

UtWidgetCustomRatio::UtWidgetCustomRatio(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                         uint16_t width, uint16_t height, uint32_t fontColour, uint32_t fontSize,
                                         uint32_t fontStyle)
    : UtWidgetBase(pool, maskName, name) {
  createMainObject(width, height, true);
  const uint16_t fontId = takeObjectId(m_pool, "ratio font");
  const uint16_t separatorId = takeObjectId(m_pool, "ratio separator");
  const uint16_t firstId = takeObjectId(m_pool, "ratio first number");
  const uint16_t secondId = takeObjectId(m_pool, "ratio second number");
  const uint16_t cw = isoobjFontWidth(fontSize);
  const uint16_t ch = isoobjFontHeight(fontSize);
  int32_t nw = (static_cast<int32_t>(width) - cw) / 2;
  const int16_t y = static_cast<int16_t>((static_cast<int32_t>(height) - ch) / 2);
  if (nw < 0) {
    // Narrower than the separator: numbers of no width, not of nearly 65536 dots.
    CDEBUG_LOGF(LEV_WARNING, "cUtWidget", "Ratio %s is %u wide, less than one character (%u): its numbers get no width",
                getName().c_str(), width, cw);
    nw = 0;
  }
  makeObjectWithId<isoobjFontAttrib>(m_pool, fontId, static_cast<ISO_COLOUR>(fontColour), fontSize, fontStyle, 0u);
  static const uint8_t kSlash[] = "/";
  const bool separator = makeObjectWithId<isoobjOutputString>(m_pool, separatorId, cw, ch, fontId, kSlash, uint16_t{1},
                                                              kNoId, kTransparent, uint8_t{0}, ISO_COLOUR{1}) != nullptr;
  const uint16_t numberWidth = static_cast<uint16_t>(nw);
  if (makeObjectWithId<isoobjOutputNumber>(m_pool, firstId, numberWidth, ch, fontId, kNoId, 0.0, 1.0f, uint8_t{0},
                                           kOffset, kTransparent, uint8_t{2}, ISO_COLOUR{1}, uint8_t{0}) != nullptr)
    m_firstId = firstId;
  if (makeObjectWithId<isoobjOutputNumber>(m_pool, secondId, numberWidth, ch, fontId, kNoId, 0.0, 1.0f, uint8_t{0},
                                           kOffset, kTransparent, uint8_t{0}, ISO_COLOUR{1}, uint8_t{0}) != nullptr)
    m_secondId = secondId;
  // In reading order: the first number, the separator, the second number.
  if (m_firstId != kNoId) addChildObjectAt(m_firstId, 0, y, false);
  if (separator) addChildObjectAt(separatorId, static_cast<int16_t>(nw), y, false);
  if (m_secondId != kNoId) addChildObjectAt(m_secondId, static_cast<int16_t>(nw + cw), y, false);
}

// A command the VT client refused leaves the local object as it was, so that the VT and the
// local object agree and the same call later sends again.
bool UtWidgetCustomRatio::setVariable(uint16_t numberId, uint16_t variableId) {
  isoobjOutputNumber* number = poolObject<isoobjOutputNumber>(numberId);
  const uint16_t before = number != nullptr ? number->GetVariableReference() : kNoId;
  if (number != nullptr) number->SetVariableReference(variableId);
  // Without a number there is nothing on the VT to point.
  if (numberId == kNoId || !m_pool.isOnVt()) return false;
  const bool sent = commandChangeAttribute(numberId, kVariableReferenceAttribute, static_cast<uint32_t>(variableId));
  if (!sent && number != nullptr) number->SetVariableReference(before);
  return sent;
}

bool UtWidgetCustomRatio::setValue(uint16_t numberId, double value) {
  isoobjOutputNumber* number = poolObject<isoobjOutputNumber>(numberId);
  if (number == nullptr) return false;
  const uint32_t before = number->GetRawValue();
  number->SetValue(value);
  const uint32_t after = number->GetRawValue();
  if (!m_pool.isOnVt()) return false;
  if (after == before) return true;
  const uint16_t target = number->GetVariableReference() != kNoId ? number->GetVariableReference() : numberId;
  if (commandChangeNumericValue(target, after)) return true;
  number->SetValue(number->ToRealValue(before));
  return false;
}

bool UtWidgetCustomRatio::setFirstVariable(uint16_t variableId) { return setVariable(m_firstId, variableId); }
bool UtWidgetCustomRatio::setFirstValue(double value) { return setValue(m_firstId, value); }
bool UtWidgetCustomRatio::setSecondVariable(uint16_t variableId) { return setVariable(m_secondId, variableId); }
bool UtWidgetCustomRatio::setSecondValue(double value) { return setValue(m_secondId, value); }

}  // namespace UtObjPool
