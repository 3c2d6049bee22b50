// The VT command API on the encoder's instance 0, with the one-shot transmission-report flag.
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

#include "base/src/debuglog/cdebug.h"

namespace {

constexpr uint16_t kWs = 0;
uint8_t g_sendFlag = 0;

// The flag for this call; cleared whatever the call does with it.
uint8_t takeFlag() {
  const uint8_t flag = g_sendFlag;
  g_sendFlag = 0;
  return flag;
}

}  // namespace

void commandSetSendFlag() { g_sendFlag = 1; }
uint8_t commandGetSendFlag() { return g_sendFlag; }

bool commandGetVersions() { return vtcmdGetVersions(kWs, takeFlag()); }
bool commandStoreVersion(const char* label) { return vtcmdStoreVersion(kWs, takeFlag(), label); }
bool commandLoadVersion(const char* label) { return vtcmdLoadVersion(kWs, takeFlag(), label); }
bool commandDeleteVersion(const char* label) { return vtcmdDeleteVersion(kWs, takeFlag(), label); }
bool commandHideShowObject(uint16_t objectId, uint8_t show) {
  return vtcmdHideShowObject(kWs, takeFlag(), objectId, show);
}
bool commandEnableDisableObject(uint16_t objectId, uint8_t enable) {
  return vtcmdEnableDisableObject(kWs, takeFlag(), objectId, enable);
}
bool commandSelectInputObject(uint16_t objectId) { return vtcmdSelectInputObject(kWs, takeFlag(), objectId); }
bool commandActivateInputObject(uint16_t objectId) { return vtcmdActivateInputObject(kWs, takeFlag(), objectId); }
bool commandEsc() { return vtcmdEsc(kWs, takeFlag()); }
bool commandControlAudioSignal(uint8_t activations, uint16_t frequency, uint16_t onTime, uint16_t offTime) {
  return vtcmdControlAudioSignal(kWs, takeFlag(), activations, frequency, onTime, offTime);
}
bool commandSetAudioVolume(uint8_t volume) { return vtcmdSetAudioVolume(kWs, takeFlag(), volume); }
bool commandChangeChildLocation(uint16_t parentId, uint16_t childId, int16_t dx, int16_t dy) {
  return vtcmdChangeChildLocation(kWs, takeFlag(), parentId, childId, dx, dy);
}
bool commandChangeChildPosition(uint16_t parentId, uint16_t childId, int16_t x, int16_t y) {
  return vtcmdChangeChildPosition(kWs, takeFlag(), parentId, childId, x, y);
}
bool commandChangeSize(uint16_t objectId, uint16_t width, uint16_t height) {
  return vtcmdChangeSize(kWs, takeFlag(), objectId, width, height);
}
bool commandChangeSizeSquare(uint16_t objectId, uint16_t size) {
  return vtcmdChangeSizeSquare(kWs, takeFlag(), objectId, size);
}
bool commandChangeBackgroundColour(uint16_t objectId, uint32_t colour) {
  return vtcmdChangeBackgroundColour(kWs, takeFlag(), objectId, colour);
}
bool commandChangeNumericValue(uint16_t objectId, uint32_t value) {
  return vtcmdChangeNumericValue(kWs, takeFlag(), objectId, value);
}
bool commandChangeStringValue(uint16_t objectId, const char* text) {
  return vtcmdChangeStringValue(kWs, takeFlag(), objectId, text);
}
bool commandChangeStringValue(uint16_t objectId, const char* text, size_t length) {
  return vtcmdChangeStringValue(kWs, takeFlag(), objectId, text, length);
}
bool commandChangeEndPoint(uint16_t objectId, uint16_t width, uint16_t height, uint8_t lineDirection) {
  return vtcmdChangeEndPoint(kWs, takeFlag(), objectId, width, height, lineDirection);
}
bool commandChangeFontAttributes(uint16_t objectId, uint8_t colour, uint8_t size, uint8_t type, uint8_t style) {
  return vtcmdChangeFontAttributes(kWs, takeFlag(), objectId, colour, size, type, style);
}
bool commandChangeLineAttributes(uint16_t objectId, uint8_t colour, uint8_t width, uint16_t lineArt) {
  return vtcmdChangeLineAttributes(kWs, takeFlag(), objectId, colour, width, lineArt);
}
bool commandChangeFillAttributes(uint16_t objectId, uint8_t fillType, uint8_t colour, uint16_t patternId) {
  return vtcmdChangeFillAttributes(kWs, takeFlag(), objectId, fillType, colour, patternId);
}
bool commandChangeSoftKeyMask(uint8_t maskType, uint16_t maskId, uint16_t softKeyMaskId) {
  return vtcmdChangeSoftKeyMask(kWs, takeFlag(), maskType, maskId, softKeyMaskId);
}
bool commandChangeAttribute(uint16_t objectId, uint8_t attributeId, uint32_t value) {
  return vtcmdChangeAttribute(kWs, takeFlag(), objectId, attributeId, value);
}
bool commandChangeAttribute(uint16_t objectId, uint8_t attributeId, int32_t value) {
  return vtcmdChangeAttribute(kWs, takeFlag(), objectId, attributeId, value);
}
bool commandChangeAttribute(uint16_t objectId, uint8_t attributeId, float value) {
  return vtcmdChangeAttribute(kWs, takeFlag(), objectId, attributeId, value);
}
bool commandChangePriority(uint16_t objectId, uint8_t priority) {
  return vtcmdChangePriority(kWs, takeFlag(), objectId, priority);
}
bool commandChangeListItem(uint16_t listId, uint8_t index, uint16_t newObjectId) {
  return vtcmdChangeListItem(kWs, takeFlag(), listId, index, newObjectId);
}
bool commandDeleteObjectPool() { return vtcmdDeleteObjectPool(kWs, takeFlag()); }
bool commandChangePolygonPoint(uint16_t objectId, uint8_t pointIndex, const TIsoPos& point) {
  return vtcmdChangePolygonPoint(kWs, takeFlag(), objectId, pointIndex, point);
}
bool commandChangePolygonScale(uint16_t objectId, uint16_t width, uint16_t height) {
  return vtcmdChangePolygonScale(kWs, takeFlag(), objectId, width, height);
}
bool commandPreferredAssignment(uint16_t length, const uint8_t* data) {
  return vtcmdPreferredAssignment(kWs, takeFlag(), length, data);
}
bool commandAuxAssignmentResponse(uint16_t functionObjectId, uint8_t errorCode) {
  return vtcmdAuxAssignmentResponse(kWs, takeFlag(), functionObjectId, errorCode);
}
bool commandSendCode107Set(uint8_t argument) { return vtcmdSendCode107Set(kWs, takeFlag(), argument); }
bool commandSendCode107Reset() { return vtcmdSendCode107Reset(kWs, takeFlag()); }

bool commandSetMaskChangeHook(TVtMaskChangeHook hook) { return vtcmdSetMaskChangeHook(kWs, hook); }
bool commandChangeActiveMask(uint16_t maskId) { return vtcmdShowDataMask(kWs, maskId); }
bool commandShowPreviousMask() { return vtcmdShowPreviousMask(kWs); }
bool commandSetAlarmMask(uint16_t maskId) { return vtcmdSetAlarmMask(kWs, maskId); }
uint16_t commandGetActiveMask() { return vtcmdGetActiveMask(kWs); }
uint16_t commandGetAlarmMask() { return vtcmdGetAlarmMask(kWs); }
bool commandPushDataMask(uint16_t maskId) { return vtcmdPushDataMask(kWs, maskId); }
uint16_t commandPopDataMask() {
  CDEBUG_LOG(LEV_INFO, "cEvent", "");
  return vtcmdPopDataMask(kWs);
}
uint16_t commandPeekDataMask() { return vtcmdPeekDataMask(kWs); }
uint16_t commandGetDataMaskHistory(uint16_t depth) { return vtcmdGetDataMaskHistory(kWs, depth); }

bool commandSetLowPriority(bool low) { return vtcmdSetLowPriority(kWs, low); }
bool commandBeginLowPriority() { return vtcmdBeginLowPriority(kWs); }
bool commandEndLowPriority() { return vtcmdEndLowPriority(kWs); }
uint16_t commandGetTxQueueFree() { return vtcmdGetTxQueueFree(kWs); }
uint16_t commandGetTxQueueCount() { return vtcmdGetTxQueueCount(kWs); }
uint16_t commandGetLowQueueCount() { return vtcmdGetLowQueueCount(kWs); }
uint32_t commandGetStdQueueDrainCount() { return vtcmdGetStdQueueDrainCount(kWs); }
uint32_t commandGetLowQueueDrainCount() { return vtcmdGetLowQueueDrainCount(kWs); }
