// The ECU byte form of the VT commands that macros carry: decode, encode and length.
#include "protocol/ISO11783/objpool/src/command/poolCommandCodec.h"

#include <cstdlib>
#include <cstring>

namespace IsoPoolCodec {

namespace {

constexpr uint16_t kFrameBytes = 8;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// The length of a known command from its record (encode and length) or from its bytes (decode).
uint16_t lengthOf(uint8_t code, uint16_t textLength) {
  switch (code) {
    case kEsc:
    case kDeleteObjectPool:
      return kFrameBytes;
    case kChangeStringValue:
      return static_cast<uint16_t>(5u + textLength);
    case kChangeChildPosition:
      return 9;
    default:
      break;
  }
  if ((code >= kHideShowObject && code <= kChangeChildPosition) || code == kChangePolygonPoint ||
      code == kChangePolygonScale)
    return kFrameBytes;
  return 0;
}

}  // namespace

uint16_t isoCommandLength(const TIsoCommand& command) {
  const uint16_t text = command.functionCode == kChangeStringValue ? command.changeStringValue.length : 0;
  if (command.functionCode == kChangeStringValue && text > 0xFFFF - 5) return 0;
  return lengthOf(command.functionCode, text);
}

uint16_t isoCommandDecode(TIsoCommand& command, const uint8_t* b, size_t available) {
  if (b == nullptr || available < 1) return 0;
  const uint8_t code = b[0];
  uint16_t textLength = 0;
  if (code == kChangeStringValue) {
    if (available < 5) return 0;
    textLength = le16(b + 3);
    if (textLength > 0xFFFF - 5) return 0;
  }
  const uint16_t length = lengthOf(code, textLength);
  if (length == 0 || available < length) return 0;

  command = TIsoCommand();
  command.functionCode = code;
  switch (code) {
    case kEsc:
    case kDeleteObjectPool:
      break;
    case kHideShowObject:
    case kEnableDisableObject:
      command.objectFlag.objectId = le16(b + 1);
      command.objectFlag.flag = b[3] == 1;
      break;
    case kSelectInputObject:
    case kChangeBackgroundColour:
    case kChangePriority:
      command.objectByte.objectId = le16(b + 1);
      command.objectByte.value = b[3];
      break;
    case kSetAudioVolume:
      command.objectByte.value = b[1];
      break;
    case kControlAudioSignal:
      command.controlAudio.activations = b[1];
      command.controlAudio.frequency = le16(b + 2);
      command.controlAudio.onTime = le16(b + 4);
      command.controlAudio.offTime = le16(b + 6);
      break;
    case kChangeChildLocation:
      command.changeChildLocation.parentId = le16(b + 1);
      command.changeChildLocation.objectId = le16(b + 3);
      command.changeChildLocation.xChange = b[5];
      command.changeChildLocation.yChange = b[6];
      break;
    case kChangeSize:
    case kChangePolygonScale:
      command.changeSize.objectId = le16(b + 1);
      command.changeSize.width = le16(b + 3);
      command.changeSize.height = le16(b + 5);
      break;
    case kChangeNumericValue:
      command.changeNumericValue.objectId = le16(b + 1);
      command.changeNumericValue.value = le32(b + 4);
      break;
    case kChangeEndPoint:
      command.changeEndPoint.objectId = le16(b + 1);
      command.changeEndPoint.width = le16(b + 3);
      command.changeEndPoint.height = le16(b + 5);
      command.changeEndPoint.lineDirection = b[7];
      break;
    case kChangeFontAttributes:
      command.changeFontAttributes.objectId = le16(b + 1);
      command.changeFontAttributes.fontColour = b[3];
      command.changeFontAttributes.fontSize = b[4];
      command.changeFontAttributes.fontType = b[5];
      command.changeFontAttributes.fontStyle = b[6];
      break;
    case kChangeLineAttributes:
      command.changeLineAttributes.objectId = le16(b + 1);
      command.changeLineAttributes.lineColour = b[3];
      command.changeLineAttributes.lineWidth = b[4];
      command.changeLineAttributes.lineArt = le16(b + 5);
      break;
    case kChangeFillAttributes:
      command.changeFillAttributes.objectId = le16(b + 1);
      command.changeFillAttributes.fillType = b[3];
      command.changeFillAttributes.fillColour = b[4];
      command.changeFillAttributes.fillPattern = le16(b + 5);
      break;
    case kChangeActiveMask:
      command.changeActiveMask.workingSetId = le16(b + 1);
      command.changeActiveMask.maskId = le16(b + 3);
      break;
    case kChangeSoftKeyMask:
      command.changeSoftKeyMask.maskType = b[1];
      command.changeSoftKeyMask.maskId = le16(b + 2);
      command.changeSoftKeyMask.softKeyMaskId = le16(b + 4);
      break;
    case kChangeAttribute:
      command.changeAttribute.objectId = le16(b + 1);
      command.changeAttribute.attributeId = b[3];
      std::memcpy(command.changeAttribute.value, b + 4, 4);
      break;
    case kChangeListItem:
      command.changeListItem.listId = le16(b + 1);
      command.changeListItem.index = b[3];
      command.changeListItem.newObjectId = le16(b + 4);
      break;
    case kChangeStringValue: {
      TIsoChangeStringValue& value = command.changeStringValue;
      value.objectId = le16(b + 1);
      value.length = textLength;
      char* text = static_cast<char*>(std::malloc(textLength + 1u));
      if (text != nullptr) {
        std::memcpy(text, b + 5, textLength);
        text[textLength] = '\0';
        value.textOwned = true;
      }
      value.text = text;
      break;
    }
    case kChangeChildPosition:
      command.changeChildPosition.parentId = le16(b + 1);
      command.changeChildPosition.objectId = le16(b + 3);
      command.changeChildPosition.x = static_cast<int16_t>(le16(b + 5));
      command.changeChildPosition.y = static_cast<int16_t>(le16(b + 7));
      break;
    case kChangePolygonPoint:
      command.changePolygonPoint.objectId = le16(b + 1);
      command.changePolygonPoint.index = b[3];
      command.changePolygonPoint.x = le16(b + 4);
      command.changePolygonPoint.y = le16(b + 6);
      break;
    default:
      return 0;
  }
  return length;
}

uint16_t isoCommandEncode(const TIsoCommand& command, uint8_t* b) {
  const uint16_t length = isoCommandLength(command);
  if (length == 0 || b == nullptr) return 0;
  if (command.functionCode == kChangeStringValue && command.changeStringValue.length != 0 &&
      command.changeStringValue.text == nullptr)
    return 0;
  std::memset(b, 0xFF, length);
  b[0] = command.functionCode;
  switch (command.functionCode) {
    case kEsc:
    case kDeleteObjectPool:
      break;
    case kHideShowObject:
    case kEnableDisableObject:
      put16(b + 1, command.objectFlag.objectId);
      b[3] = command.objectFlag.flag ? 1 : 0;
      break;
    case kSelectInputObject:
    case kChangeBackgroundColour:
    case kChangePriority:
      put16(b + 1, command.objectByte.objectId);
      b[3] = command.objectByte.value;
      break;
    case kSetAudioVolume:
      b[1] = command.objectByte.value;
      break;
    case kControlAudioSignal:
      b[1] = command.controlAudio.activations;
      put16(b + 2, command.controlAudio.frequency);
      put16(b + 4, command.controlAudio.onTime);
      put16(b + 6, command.controlAudio.offTime);
      break;
    case kChangeChildLocation:
      put16(b + 1, command.changeChildLocation.parentId);
      put16(b + 3, command.changeChildLocation.objectId);
      b[5] = static_cast<uint8_t>(command.changeChildLocation.xChange);
      b[6] = static_cast<uint8_t>(command.changeChildLocation.yChange);
      break;
    case kChangeSize:
    case kChangePolygonScale:
      put16(b + 1, command.changeSize.objectId);
      put16(b + 3, command.changeSize.width);
      put16(b + 5, command.changeSize.height);
      break;
    case kChangeNumericValue:
      put16(b + 1, command.changeNumericValue.objectId);
      put32(b + 4, command.changeNumericValue.value);
      break;
    case kChangeEndPoint:
      put16(b + 1, command.changeEndPoint.objectId);
      put16(b + 3, command.changeEndPoint.width);
      put16(b + 5, command.changeEndPoint.height);
      b[7] = command.changeEndPoint.lineDirection;
      break;
    case kChangeFontAttributes:
      put16(b + 1, command.changeFontAttributes.objectId);
      b[3] = static_cast<uint8_t>(command.changeFontAttributes.fontColour);
      b[4] = static_cast<uint8_t>(command.changeFontAttributes.fontSize);
      b[5] = static_cast<uint8_t>(command.changeFontAttributes.fontType);
      b[6] = static_cast<uint8_t>(command.changeFontAttributes.fontStyle);
      break;
    case kChangeLineAttributes:
      put16(b + 1, command.changeLineAttributes.objectId);
      b[3] = static_cast<uint8_t>(command.changeLineAttributes.lineColour);
      b[4] = command.changeLineAttributes.lineWidth;
      put16(b + 5, command.changeLineAttributes.lineArt);
      break;
    case kChangeFillAttributes:
      put16(b + 1, command.changeFillAttributes.objectId);
      b[3] = command.changeFillAttributes.fillType;
      b[4] = static_cast<uint8_t>(command.changeFillAttributes.fillColour);
      put16(b + 5, command.changeFillAttributes.fillPattern);
      break;
    case kChangeActiveMask:
      put16(b + 1, command.changeActiveMask.workingSetId);
      put16(b + 3, command.changeActiveMask.maskId);
      break;
    case kChangeSoftKeyMask:
      b[1] = static_cast<uint8_t>(command.changeSoftKeyMask.maskType);
      put16(b + 2, command.changeSoftKeyMask.maskId);
      put16(b + 4, command.changeSoftKeyMask.softKeyMaskId);
      break;
    case kChangeAttribute:
      put16(b + 1, command.changeAttribute.objectId);
      b[3] = command.changeAttribute.attributeId;
      std::memcpy(b + 4, command.changeAttribute.value, 4);
      break;
    case kChangeListItem:
      put16(b + 1, command.changeListItem.listId);
      b[3] = command.changeListItem.index;
      put16(b + 4, command.changeListItem.newObjectId);
      break;
    case kChangeStringValue:
      put16(b + 1, command.changeStringValue.objectId);
      put16(b + 3, command.changeStringValue.length);
      if (command.changeStringValue.length != 0)
        std::memcpy(b + 5, command.changeStringValue.text, command.changeStringValue.length);
      break;
    case kChangeChildPosition:
      put16(b + 1, command.changeChildPosition.parentId);
      put16(b + 3, command.changeChildPosition.objectId);
      put16(b + 5, static_cast<uint16_t>(command.changeChildPosition.x));
      put16(b + 7, static_cast<uint16_t>(command.changeChildPosition.y));
      break;
    case kChangePolygonPoint:
      put16(b + 1, command.changePolygonPoint.objectId);
      b[3] = command.changePolygonPoint.index;
      put16(b + 4, command.changePolygonPoint.x);
      put16(b + 6, command.changePolygonPoint.y);
      break;
    default:
      return 0;
  }
  return length;
}

void isoCommandRelease(TIsoCommand& command) {
  if (command.functionCode != kChangeStringValue || !command.changeStringValue.textOwned) return;
  std::free(const_cast<char*>(command.changeStringValue.text));
  command.changeStringValue.text = nullptr;
  command.changeStringValue.textOwned = false;
}

}  // namespace IsoPoolCodec
