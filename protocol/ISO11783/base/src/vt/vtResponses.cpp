// Response records of a VT: what each answer repeats of its command, and the query answers from the VT's properties.
#include "protocol/ISO11783/base/src/vt/vtResponses.h"

namespace IsoVtResponse {

using namespace IsoVtCode;

bool responseTo(const TIsoCommand& command, uint8_t errorCode, TIsoCommand& response) {
  TIsoCommand r;
  r.functionCode = command.functionCode;
  switch (command.functionCode) {
    case kEsc:
      // The command names no object; the VT answers with the input it left, none here.
      r.esc = {0xFFFF, errorCode};
      break;
    case kEndOfObjectPool:
      r.endOfObjectPool = {errorCode, 0xFFFF, 0xFFFF, 0};
      break;
    case kHideShowObject:
      r.hideShowObject = command.hideShowObject;
      r.hideShowObject.errorCode = errorCode;
      break;
    case kEnableDisableObject:
      r.enableDisableObject = command.enableDisableObject;
      r.enableDisableObject.errorCode = errorCode;
      break;
    case kSelectInputObject:
      r.selectInputObject = command.selectInputObject;
      r.selectInputObject.errorCode = errorCode;
      break;
    case kControlAudioSignal:
      r.controlAudioSignal.errorCode = errorCode;
      break;
    case kSetAudioVolume:
      r.setAudioVolume.errorCode = errorCode;
      break;
    case kChangeChildLocation:
      r.changeChildLocation = {command.changeChildLocation.parentId, command.changeChildLocation.objectId, 0, 0, errorCode};
      break;
    case kChangeSize:
      r.changeSize = {command.changeSize.objectId, 0, 0, errorCode};
      break;
    case kChangeBackgroundColour:
      r.changeBackgroundColour = command.changeBackgroundColour;
      r.changeBackgroundColour.errorCode = errorCode;
      break;
    case kChangeNumericValue:
      r.changeNumericValue = command.changeNumericValue;
      r.changeNumericValue.errorCode = errorCode;
      break;
    case kChangeEndPoint:
      r.changeEndPoint = {command.changeEndPoint.objectId, 0, 0, 0, errorCode};
      break;
    case kChangeFontAttributes:
      r.changeFontAttributes = {command.changeFontAttributes.objectId, 0, 0, 0, 0, errorCode};
      break;
    case kChangeLineAttributes:
      r.changeLineAttributes = {command.changeLineAttributes.objectId, 0, 0, 0, errorCode};
      break;
    case kChangeFillAttributes:
      r.changeFillAttributes = {command.changeFillAttributes.objectId, 0, 0, 0, errorCode};
      break;
    case kChangeActiveMask:
      r.changeActiveMask = {0, command.changeActiveMask.maskId, errorCode};
      break;
    case kChangeSoftKeyMask:
      r.changeSoftKeyMask = {0, command.changeSoftKeyMask.maskId, command.changeSoftKeyMask.softKeyMaskId, errorCode};
      break;
    case kChangeAttribute:
      r.changeAttribute = {command.changeAttribute.objectId, command.changeAttribute.attributeId, {0, 0, 0, 0}, errorCode};
      break;
    case kChangePriority:
      r.changePriority = command.changePriority;
      r.changePriority.errorCode = errorCode;
      break;
    case kChangeListItem:
      r.changeListItem = command.changeListItem;
      r.changeListItem.errorCode = errorCode;
      break;
    case kDeleteObjectPool:
      r.deleteObjectPool.errorCode = errorCode;
      break;
    case kChangeStringValue:
      // The response repeats the object only: no text, nothing owned.
      r.changeStringValue.objectId = command.changeStringValue.objectId;
      r.changeStringValue.errorCode = errorCode;
      break;
    case kChangeChildPosition:
      r.changeChildPosition = {command.changeChildPosition.parentId, command.changeChildPosition.objectId, 0, 0, errorCode};
      break;
    case kChangePolygonPoint:
      r.changePolygonPoint = {command.changePolygonPoint.objectId, 0, 0, 0, errorCode};
      break;
    case kChangePolygonScale:
      r.changePolygonScale = command.changePolygonScale;
      r.changePolygonScale.errorCode = errorCode;
      break;
    case kStoreVersion:
    case kLoadVersion:
    case kDeleteVersion:
      r.version.errorCode = errorCode;
      break;
    default:
      return false;
  }
  response = r;
  return true;
}

bool queryResponse(const TIsoCommand& query, const TVtProperties& vt, TIsoCommand& response) {
  TIsoCommand r;
  r.functionCode = query.functionCode;
  switch (query.functionCode) {
    case kGetMemory:
      r.getMemory = {0, vt.vtVersion, vt.enoughMemory};
      break;
    case kGetNumberOfSoftKeys:
      r.getNumberOfSoftKeys = vt.softKeys;
      break;
    case kGetTextFontData:
      r.getTextFontData = vt.fonts;
      break;
    case kGetHardware:
      r.getHardware = vt.hardware;
      break;
    default:
      return false;
  }
  response = r;
  return true;
}

std::vector<uint8_t> encodeVtMessage(TIsoCommand& record) {
  const uint16_t length = isoResponseLength(record);
  if (length == 0) return {};
  std::vector<uint8_t> bytes(length < 8 ? 8 : length);
  const uint16_t written = isoResponseEncode(record, bytes.data(), bytes.size());
  if (written == 0) return {};
  bytes.resize(written);
  return bytes;
}

}  // namespace IsoVtResponse
