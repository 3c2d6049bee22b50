// The encoder's send step and its builders: one command record each, scaled where the command carries geometry.
#include <cstring>
#include <memory>
#include <new>

#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmdState.h"

using namespace IsoVtCode;

namespace {

constexpr size_t kLocalBuffer = 10;  // commands up to this size are encoded without the heap
constexpr uint16_t kFrame = 8;

TIsoCommand record(uint8_t functionCode) {
  TIsoCommand c;
  c.functionCode = functionCode;
  return c;
}

bool valid(uint16_t index) { return vtcmdstate::instance(index) != nullptr; }

void setLabel(TIsoVersionLabel& label, const char* text) {
  std::memset(label.text, 0, sizeof label.text);
  if (text != nullptr) std::strncpy(label.text, text, 7);
}

bool versionCommand(uint16_t index, uint8_t flag, uint8_t code, const char* label) {
  if (!valid(index)) return false;
  TIsoCommand c = record(code);
  setLabel(c.version.label, label);
  return vtcmdSend(index, flag, c);
}

bool changeSize(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height, bool scaled) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeSize);
  c.changeSize.objectId = objectId;
  c.changeSize.width = width;
  c.changeSize.height = height;
  if (scaled) vtcmdScaleCommand(index, objectId, c);
  return vtcmdSend(index, flag, c);
}

bool changeAttributeBytes(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t attributeId, uint32_t bits) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeAttribute);
  c.changeAttribute.objectId = objectId;
  c.changeAttribute.attributeId = attributeId;
  for (int i = 0; i < 4; ++i) c.changeAttribute.value[i] = static_cast<uint8_t>(bits >> (8 * i));
  vtcmdScaleCommand(index, objectId, c);
  return vtcmdSend(index, flag, c);
}

bool proprietary(uint16_t index, uint8_t flag, uint8_t code, const uint8_t (&bytes)[7]) {
  if (!valid(index)) return false;
  TIsoCommand c = record(code);
  std::memcpy(c.proprietary.bytes, bytes, sizeof bytes);
  return vtcmdSend(index, flag, c);
}

}  // namespace

bool vtcmdSend(uint16_t index, uint8_t flag, TIsoCommand& command) {
  if (!valid(index)) return false;
  // The length pass gives the message's own length; a short message is padded to a whole frame.
  const uint16_t length = isoCommandLength(command);
  if (length == 0) return false;
  const uint16_t room = length < kFrame ? kFrame : length;
  uint8_t local[kLocalBuffer];
  std::unique_ptr<uint8_t[]> heap;
  uint8_t* bytes = local;
  if (room > kLocalBuffer) {
    heap.reset(new (std::nothrow) uint8_t[room]);
    if (!heap) return false;
    bytes = heap.get();
  }
  const uint16_t written = isoCommandEncode(command, bytes, room);
  if (written == 0) return false;
  return conmanwsIsobusMux::conmanwsSendToVt(index, written, flag, bytes, 0);
}

bool vtcmdEsc(uint16_t index, uint8_t flag) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kEsc);
  return vtcmdSend(index, flag, c);
}

bool vtcmdHideShowObject(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t show) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kHideShowObject);
  c.hideShowObject.objectId = objectId;
  c.hideShowObject.show = show != 0;
  return vtcmdSend(index, flag, c);
}

bool vtcmdEnableDisableObject(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t enable) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kEnableDisableObject);
  c.enableDisableObject.objectId = objectId;
  c.enableDisableObject.enable = enable != 0;
  return vtcmdSend(index, flag, c);
}

bool vtcmdSelectInputObject(uint16_t index, uint8_t flag, uint16_t objectId) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kSelectInputObject);
  c.selectInputObject.objectId = objectId;
  c.selectInputObject.option = 0xFF;
  return vtcmdSend(index, flag, c);
}

bool vtcmdActivateInputObject(uint16_t index, uint8_t flag, uint16_t objectId) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kSelectInputObject);
  c.selectInputObject.objectId = objectId;
  c.selectInputObject.option = 0;
  return vtcmdSend(index, flag, c);
}

bool vtcmdControlAudioSignal(uint16_t index, uint8_t flag, uint8_t activations, uint16_t frequency, uint16_t onTime,
                             uint16_t offTime) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kControlAudioSignal);
  c.controlAudioSignal.activations = activations;
  c.controlAudioSignal.frequency = frequency;
  c.controlAudioSignal.onTime = onTime;
  c.controlAudioSignal.offTime = offTime;
  return vtcmdSend(index, flag, c);
}

bool vtcmdSetAudioVolume(uint16_t index, uint8_t flag, uint8_t volume) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kSetAudioVolume);
  c.setAudioVolume.volume = volume;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeChildLocation(uint16_t index, uint8_t flag, uint16_t parentId, uint16_t childId, int16_t dx,
                              int16_t dy) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeChildLocation);
  c.changeChildLocation.parentId = parentId;
  c.changeChildLocation.objectId = childId;
  c.changeChildLocation.xChange = static_cast<uint16_t>(dx + 127);
  c.changeChildLocation.yChange = static_cast<uint16_t>(dy + 127);
  vtcmdScaleCommand(index, parentId, c);
  const auto fits = [](int16_t move) { return move >= -127 && move <= 128; };
  // The message carries each move in one byte: checked as asked and again as scaled, so that a
  // scaled move is never cut to another one.
  if (!fits(dx) || !fits(dy) || c.changeChildLocation.xChange > 255 || c.changeChildLocation.yChange > 255)
    return false;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeSize(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height) {
  return changeSize(index, flag, objectId, width, height, true);
}

bool vtcmdChangeSizeUnscaled(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height) {
  return changeSize(index, flag, objectId, width, height, false);
}

bool vtcmdChangeSizeSquare(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t size) {
  return changeSize(index, flag, objectId, size, size, false);
}

bool vtcmdChangeSizeStandard(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t sizeIndex) {
  static const uint16_t kSizes[5][2] = {{640, 480}, {480, 480}, {480, 240}, {240, 240}, {160, 400}};
  if (sizeIndex >= 5) return false;
  return changeSize(index, flag, objectId, kSizes[sizeIndex][0], kSizes[sizeIndex][1], false);
}

bool vtcmdChangeBackgroundColour(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t colour) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeBackgroundColour);
  c.changeBackgroundColour.objectId = objectId;
  c.changeBackgroundColour.colour = colour;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeNumericValue(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t value) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeNumericValue);
  c.changeNumericValue.objectId = objectId;
  c.changeNumericValue.value = value;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeEndPoint(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height,
                         uint8_t lineDirection) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeEndPoint);
  c.changeEndPoint.objectId = objectId;
  c.changeEndPoint.width = width;
  c.changeEndPoint.height = height;
  c.changeEndPoint.lineDirection = lineDirection;
  vtcmdScaleCommand(index, objectId, c);
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeFontAttributes(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t colour, uint32_t size,
                               uint32_t type, uint32_t style) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeFontAttributes);
  c.changeFontAttributes.objectId = objectId;
  c.changeFontAttributes.fontColour = colour;
  c.changeFontAttributes.fontSize = size;
  c.changeFontAttributes.fontType = type;
  c.changeFontAttributes.fontStyle = style;
  vtcmdScaleCommand(index, objectId, c);
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeLineAttributes(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t colour, uint8_t width,
                               uint16_t lineArt) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeLineAttributes);
  c.changeLineAttributes.objectId = objectId;
  c.changeLineAttributes.lineColour = colour;
  c.changeLineAttributes.lineWidth = width;
  c.changeLineAttributes.lineArt = lineArt;
  vtcmdScaleCommand(index, objectId, c);
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeFillAttributes(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t fillType, uint32_t colour,
                               uint16_t patternId) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeFillAttributes);
  c.changeFillAttributes.objectId = objectId;
  c.changeFillAttributes.fillType = fillType;
  c.changeFillAttributes.fillColour = colour;
  c.changeFillAttributes.fillPatternId = patternId;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeSoftKeyMask(uint16_t index, uint8_t flag, uint8_t maskType, uint16_t maskId, uint16_t softKeyMaskId) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeSoftKeyMask);
  c.changeSoftKeyMask.maskType = maskType;
  c.changeSoftKeyMask.maskId = maskId;
  c.changeSoftKeyMask.softKeyMaskId = softKeyMaskId;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeAttribute(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t attributeId, uint32_t value) {
  return changeAttributeBytes(index, flag, objectId, attributeId, value);
}

bool vtcmdChangeAttribute(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t attributeId, int32_t value) {
  return changeAttributeBytes(index, flag, objectId, attributeId, static_cast<uint32_t>(value));
}

bool vtcmdChangeAttribute(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t attributeId, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return changeAttributeBytes(index, flag, objectId, attributeId, bits);
}

bool vtcmdChangePriority(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t priority) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangePriority);
  c.changePriority.objectId = objectId;
  c.changePriority.priority = priority;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeListItem(uint16_t index, uint8_t flag, uint16_t listId, uint8_t listIndex, uint16_t newObjectId) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeListItem);
  c.changeListItem.listId = listId;
  c.changeListItem.index = listIndex;
  c.changeListItem.newObjectId = newObjectId;
  return vtcmdSend(index, flag, c);
}

bool vtcmdDeleteObjectPool(uint16_t index, uint8_t flag) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kDeleteObjectPool);
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeStringValue(uint16_t index, uint8_t flag, uint16_t objectId, const char* text) {
  return vtcmdChangeStringValue(index, flag, objectId, text, text != nullptr ? std::strlen(text) : 0);
}

bool vtcmdChangeStringValue(uint16_t index, uint8_t flag, uint16_t objectId, const char* text, size_t length) {
  if (!valid(index)) return false;
  if (text == nullptr && length != 0) return false;
  TIsoCommand c = record(kChangeStringValue);
  c.changeStringValue.objectId = objectId;
  // The message's length field is 16 bits wide and the message itself must stay below 64 KiB.
  if (length > 0xFFFFu - 5u) return false;
  c.changeStringValue.length = static_cast<uint16_t>(length);
  c.changeStringValue.text = text;
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangeChildPosition(uint16_t index, uint8_t flag, uint16_t parentId, uint16_t childId, int16_t x,
                              int16_t y) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangeChildPosition);
  c.changeChildPosition.parentId = parentId;
  c.changeChildPosition.objectId = childId;
  c.changeChildPosition.x = x;
  c.changeChildPosition.y = y;
  vtcmdScaleCommand(index, parentId, c);
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangePolygonPoint(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t pointIndex,
                             const TIsoPos& point) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangePolygonPoint);
  c.changePolygonPoint.objectId = objectId;
  c.changePolygonPoint.index = pointIndex;
  c.changePolygonPoint.x = static_cast<uint16_t>(point.x);
  c.changePolygonPoint.y = static_cast<uint16_t>(point.y);
  return vtcmdSend(index, flag, c);
}

bool vtcmdChangePolygonScale(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kChangePolygonScale);
  c.changePolygonScale.objectId = objectId;
  c.changePolygonScale.width = width;
  c.changePolygonScale.height = height;
  return vtcmdSend(index, flag, c);
}

bool vtcmdStoreVersion(uint16_t index, uint8_t flag, const char* label) {
  return versionCommand(index, flag, kStoreVersion, label);
}

bool vtcmdLoadVersion(uint16_t index, uint8_t flag, const char* label) {
  return versionCommand(index, flag, kLoadVersion, label);
}

bool vtcmdDeleteVersion(uint16_t index, uint8_t flag, const char* label) {
  return versionCommand(index, flag, kDeleteVersion, label);
}

bool vtcmdGetVersions(uint16_t index, uint8_t flag) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kGetVersions);
  return vtcmdSend(index, flag, c);
}

bool vtcmdPreferredAssignment(uint16_t index, uint8_t flag, uint16_t length, const uint8_t* data) {
  if (!valid(index) || (length > 0 && data == nullptr) || length == 0xFFFF) return false;
  TIsoCommand c = record(kPreferredAssignment);
  c.preferredAssignment.payloadLength = length;
  c.preferredAssignment.payload = data;
  return vtcmdSend(index, flag, c);
}

bool vtcmdAuxAssignmentResponse(uint16_t index, uint8_t flag, uint16_t functionObjectId, uint8_t errorCode) {
  if (!valid(index)) return false;
  TIsoCommand c = record(kAuxAssignmentType2);
  c.auxAssignment2.functionObjectId = functionObjectId;
  c.auxAssignment2.errorCode = errorCode;
  return vtcmdSend(index, flag, c);
}

bool vtcmdSendCode107Set(uint16_t index, uint8_t flag, uint8_t argument) {
  const uint8_t bytes[7] = {1, argument, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return proprietary(index, flag, 107, bytes);
}

bool vtcmdSendCode107Reset(uint16_t index, uint8_t flag) {
  const uint8_t bytes[7] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return proprietary(index, flag, 107, bytes);
}
