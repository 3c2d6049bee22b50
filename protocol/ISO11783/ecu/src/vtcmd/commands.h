// The VT command API: the functions through which the application, the widgets, the data masks and the working-set menu send VT commands to the working set's VT and move between data masks.
//
// Each function works on the encoder's instance 0 (vtcmd.h) and adds one thing: the
// transmission-report flag. commandSetSendFlag asks that the next sending call's message be
// reported back by the multiplexer daemon (sent, timed out or aborted; ECU control hands a sent
// report to the application's transmit hook). Every sending function below passes the flag to
// its builder and clears it afterwards, sent or not, so the flag applies to exactly one call.
// The mask functions neither use nor clear it.
//
// Results: true when the message was handed on; false (65535 for mask ids, 0 for the figures)
// when the encoder or the working set's client does not exist, no VT is in use, the queue is
// full, or the command cannot be built. Main event thread only; nothing here locks.
//
// Pacing: the commands 146, 160 to 180, 182 and 183 pass through one of two queues of the
// working-set master and leave one at a time, each after the VT's response to the previous one.
// Widgets send their batches inside commandBeginLowPriority / commandEndLowPriority (blocks
// nest) and pace themselves by commandGetLowQueueCount and commandGetLowQueueDrainCount, which
// moves exactly when the low-priority backlog has been handed on completely.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

// ---- the transmission-report flag ----
void commandSetSendFlag();
uint8_t commandGetSendFlag();

// ---- sending functions (each consumes the flag) ----
bool commandGetVersions();
bool commandStoreVersion(const char* label);
bool commandLoadVersion(const char* label);
bool commandDeleteVersion(const char* label);
bool commandHideShowObject(uint16_t objectId, uint8_t show);
bool commandEnableDisableObject(uint16_t objectId, uint8_t enable);
bool commandSelectInputObject(uint16_t objectId);
bool commandActivateInputObject(uint16_t objectId);
bool commandEsc();
bool commandControlAudioSignal(uint8_t activations, uint16_t frequency, uint16_t onTime, uint16_t offTime);
bool commandSetAudioVolume(uint8_t volume);
// Relative moves from -127 to 128 (scaled to the VT by the parent).
bool commandChangeChildLocation(uint16_t parentId, uint16_t childId, int16_t dx, int16_t dy);
bool commandChangeChildPosition(uint16_t parentId, uint16_t childId, int16_t x, int16_t y);
bool commandChangeSize(uint16_t objectId, uint16_t width, uint16_t height);  // scaled
bool commandChangeSizeSquare(uint16_t objectId, uint16_t size);              // not scaled
bool commandChangeBackgroundColour(uint16_t objectId, uint32_t colour);
bool commandChangeNumericValue(uint16_t objectId, uint32_t value);
bool commandChangeStringValue(uint16_t objectId, const char* text);  // a terminated text
// length bytes of text, zero bytes included (a UTF-16 text holds them).
bool commandChangeStringValue(uint16_t objectId, const char* text, size_t length);
bool commandChangeEndPoint(uint16_t objectId, uint16_t width, uint16_t height, uint8_t lineDirection);
bool commandChangeFontAttributes(uint16_t objectId, uint8_t colour, uint8_t size, uint8_t type, uint8_t style);
bool commandChangeLineAttributes(uint16_t objectId, uint8_t colour, uint8_t width, uint16_t lineArt);
bool commandChangeFillAttributes(uint16_t objectId, uint8_t fillType, uint8_t colour, uint16_t patternId);
// maskType 1 data mask, 2 alarm mask.
bool commandChangeSoftKeyMask(uint8_t maskType, uint16_t maskId, uint16_t softKeyMaskId);
bool commandChangeAttribute(uint16_t objectId, uint8_t attributeId, uint32_t value);
bool commandChangeAttribute(uint16_t objectId, uint8_t attributeId, int32_t value);
bool commandChangeAttribute(uint16_t objectId, uint8_t attributeId, float value);
bool commandChangePriority(uint16_t objectId, uint8_t priority);
bool commandChangeListItem(uint16_t listId, uint8_t index, uint16_t newObjectId);
bool commandDeleteObjectPool();
bool commandChangePolygonPoint(uint16_t objectId, uint8_t pointIndex, const TIsoPos& point);
bool commandChangePolygonScale(uint16_t objectId, uint16_t width, uint16_t height);
bool commandPreferredAssignment(uint16_t length, const uint8_t* data);
bool commandAuxAssignmentResponse(uint16_t functionObjectId, uint8_t errorCode);
bool commandSendCode107Set(uint8_t argument);
bool commandSendCode107Reset();

// ---- mask navigation (no flag) ----
bool commandSetMaskChangeHook(TVtMaskChangeHook hook);
// Hook phases, history push, Change Active Mask unless an alarm mask is shown.
bool commandChangeActiveMask(uint16_t maskId);
bool commandShowPreviousMask();
// 65535: back to the data mask.
bool commandSetAlarmMask(uint16_t maskId);
uint16_t commandGetActiveMask();
uint16_t commandGetAlarmMask();
bool commandPushDataMask(uint16_t maskId);
uint16_t commandPopDataMask();
uint16_t commandPeekDataMask();
uint16_t commandGetDataMaskHistory(uint16_t depth);

// ---- command queues ----
// The low-priority (true) or standard queue for the following commands.
bool commandSetLowPriority(bool low);
bool commandBeginLowPriority();
bool commandEndLowPriority();
uint16_t commandGetTxQueueFree();   // of the current queue
uint16_t commandGetTxQueueCount();  // of the current queue
uint16_t commandGetLowQueueCount();
uint32_t commandGetStdQueueDrainCount();
// The VT command counter: how often the low-priority backlog was handed on completely.
uint32_t commandGetLowQueueDrainCount();
