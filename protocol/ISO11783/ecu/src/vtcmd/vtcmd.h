// The VT command encoder: builds each command the working set sends to its VT as a record of the VT message codec, lets the pool scale it to the VT in use, and hands the bytes to the connection manager.
//
// An instance stands for one working set (instance index = working-set index); the program has
// instance 0. Besides the builders, an instance keeps which data mask and alarm mask the VT
// shows, a bounded history of data masks for going back, and an optional mask-change hook
// through which the application takes part in every change of mask.
//
// Every function's first argument is the instance index; an index at or beyond the table gives
// the failure value (false, or 65535 for mask ids) and sends nothing. Builders take as second
// argument the transmission-report flag, which the send step hands on unchanged: with it set,
// the multiplexer daemon reports the outcome of that one transmission back (kinds 2 to 4).
// A builder returns true when the connection manager took the message, false when there is no
// VT in use, the queue is full, encoding failed or (Change Child Location) the move does not fit.
// Everything runs on the application's main event thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

class ObjectPool;

constexpr uint16_t kVtcmdNoMask = 65535;

// The notice the hook gets with a mask id: phase (below) and a veto byte the hook sets non-zero
// to refuse a change (honoured in phases 4 and 1 only).
struct TVtMaskChange {
  uint8_t functionCode = 96;
  uint32_t phase = 0;
  uint8_t veto = 0;
};
enum TVtMaskPhase : uint32_t {
  kMaskPhaseEnter = 1,       // the new mask (after no veto in phase 4)
  kMaskPhaseBackTaken = 2,   // going back: the mask taken from the history (65535 when empty)
  kMaskPhaseBackDone = 3,    // going back succeeded
  kMaskPhaseLeave = 4,       // a change was asked for: the active data mask is left
  kMaskPhaseBeforeSend = 5,  // just before Change Active Mask: the mask shown until now
  kMaskPhaseAfterSend = 6,   // just after it: the new shown mask
};
using TVtMaskChangeHook = void (*)(uint16_t maskId, TVtMaskChange& notice);

// ---- instances and masks ----
bool vtcmdInit(uint16_t count);
bool vtcmdInitHistory(uint16_t index, uint16_t capacity);
// Binds the pool (not owned; null unbinds): the working-set object id and the active data mask
// come from its uploaded Working Set object; the alarm mask becomes none.
bool vtcmdSetObjectPool(uint16_t index, ObjectPool* pool);
ObjectPool* vtcmdGetObjectPool(uint16_t index);
bool vtcmdSetMaskChangeHook(uint16_t index, TVtMaskChangeHook hook);
// Hook phases 4 and 1, history push of the mask left, then vtcmdSetActiveMask.
bool vtcmdShowDataMask(uint16_t index, uint16_t maskId);
// Back to the newest mask of the history; false with an empty history or a veto in phase 4.
bool vtcmdShowPreviousMask(uint16_t index);
// Shows an alarm mask (65535: back to the data mask); false, nothing sent, for the one shown.
bool vtcmdSetAlarmMask(uint16_t index, uint16_t maskId);
// Records the active data mask and shows it unless an alarm mask is up (then true, nothing sent).
bool vtcmdSetActiveMask(uint16_t index, uint16_t maskId);
// Hook phases 5 and 6 around one Change Active Mask.
bool vtcmdChangeActiveMask(uint16_t index, uint8_t flag, uint16_t maskId);
uint16_t vtcmdGetActiveMask(uint16_t index);
uint16_t vtcmdGetAlarmMask(uint16_t index);
uint16_t vtcmdGetShownMask(uint16_t index);
bool vtcmdPushDataMask(uint16_t index, uint16_t maskId);
uint16_t vtcmdPopDataMask(uint16_t index);
uint16_t vtcmdPeekDataMask(uint16_t index);
// depth 0 is the newest entry.
uint16_t vtcmdGetDataMaskHistory(uint16_t index, uint16_t depth);

// ---- queue control (the connection manager's functions of the same name) ----
bool vtcmdSetLowPriority(uint16_t index, bool low);
bool vtcmdBeginLowPriority(uint16_t index);
bool vtcmdEndLowPriority(uint16_t index);
uint16_t vtcmdGetTxQueueFree(uint16_t index);
uint16_t vtcmdGetTxQueueCount(uint16_t index);
uint16_t vtcmdGetLowQueueCount(uint16_t index);
uint32_t vtcmdGetStdQueueDrainCount(uint16_t index);
uint32_t vtcmdGetLowQueueDrainCount(uint16_t index);

// ---- send step and scaling ----
// Encodes the record (no heap for up to 10 bytes) and hands it to the connection manager.
bool vtcmdSend(uint16_t index, uint8_t flag, TIsoCommand& command);
// Lets the bound pool's object scale the record's coordinates and sizes to the VT in use; the
// record stays as built without a pool or object.
void vtcmdScaleCommand(uint16_t index, uint16_t objectId, TIsoCommand& command);

// ---- builders ----
bool vtcmdEsc(uint16_t index, uint8_t flag);
bool vtcmdHideShowObject(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t show);
bool vtcmdEnableDisableObject(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t enable);
bool vtcmdSelectInputObject(uint16_t index, uint8_t flag, uint16_t objectId);    // option 0xFF: focus
bool vtcmdActivateInputObject(uint16_t index, uint8_t flag, uint16_t objectId);  // option 0: open for input
bool vtcmdControlAudioSignal(uint16_t index, uint8_t flag, uint8_t activations, uint16_t frequency, uint16_t onTime,
                             uint16_t offTime);
bool vtcmdSetAudioVolume(uint16_t index, uint8_t flag, uint8_t volume);
// Relative moves from -127 to 128, scaled by the parent; a move outside that range, or one the
// message byte cannot carry once scaled, is not sent (false).
bool vtcmdChangeChildLocation(uint16_t index, uint8_t flag, uint16_t parentId, uint16_t childId, int16_t dx,
                              int16_t dy);
bool vtcmdChangeSize(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height);
bool vtcmdChangeSizeUnscaled(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height);
bool vtcmdChangeSizeSquare(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t size);
// 0 to 4: 640 x 480, 480 x 480, 480 x 240, 240 x 240, 160 x 400; another index sends nothing.
bool vtcmdChangeSizeStandard(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t sizeIndex);
bool vtcmdChangeBackgroundColour(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t colour);
bool vtcmdChangeNumericValue(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t value);
bool vtcmdChangeEndPoint(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height,
                         uint8_t lineDirection);
bool vtcmdChangeFontAttributes(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t colour, uint32_t size,
                               uint32_t type, uint32_t style);
bool vtcmdChangeLineAttributes(uint16_t index, uint8_t flag, uint16_t objectId, uint32_t colour, uint8_t width,
                               uint16_t lineArt);
bool vtcmdChangeFillAttributes(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t fillType, uint32_t colour,
                               uint16_t patternId);
// maskType 1 data mask, 2 alarm mask.
bool vtcmdChangeSoftKeyMask(uint16_t index, uint8_t flag, uint8_t maskType, uint16_t maskId, uint16_t softKeyMaskId);
bool vtcmdChangeAttribute(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t attributeId, uint32_t value);
bool vtcmdChangeAttribute(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t attributeId, int32_t value);
bool vtcmdChangeAttribute(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t attributeId, float value);
bool vtcmdChangePriority(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t priority);
bool vtcmdChangeListItem(uint16_t index, uint8_t flag, uint16_t listId, uint8_t listIndex, uint16_t newObjectId);
bool vtcmdDeleteObjectPool(uint16_t index, uint8_t flag);
// The text (its length without the terminator) is not copied; it travels as it is.
bool vtcmdChangeStringValue(uint16_t index, uint8_t flag, uint16_t objectId, const char* text);
// The same with the length in bytes: a UTF-16 text (0xFF 0xFE first) holds zero bytes.
bool vtcmdChangeStringValue(uint16_t index, uint8_t flag, uint16_t objectId, const char* text, size_t length);
bool vtcmdChangeChildPosition(uint16_t index, uint8_t flag, uint16_t parentId, uint16_t childId, int16_t x, int16_t y);
bool vtcmdChangePolygonPoint(uint16_t index, uint8_t flag, uint16_t objectId, uint8_t pointIndex, const TIsoPos& point);
bool vtcmdChangePolygonScale(uint16_t index, uint8_t flag, uint16_t objectId, uint16_t width, uint16_t height);
// At most 7 characters of the label travel, padded with blanks.
bool vtcmdStoreVersion(uint16_t index, uint8_t flag, const char* label);
bool vtcmdLoadVersion(uint16_t index, uint8_t flag, const char* label);
bool vtcmdDeleteVersion(uint16_t index, uint8_t flag, const char* label);
bool vtcmdGetVersions(uint16_t index, uint8_t flag);
bool vtcmdPreferredAssignment(uint16_t index, uint8_t flag, uint16_t length, const uint8_t* data);
bool vtcmdAuxAssignmentResponse(uint16_t index, uint8_t flag, uint16_t functionObjectId, uint8_t errorCode);
bool vtcmdSendCode107Set(uint16_t index, uint8_t flag, uint8_t argument);
bool vtcmdSendCode107Reset(uint16_t index, uint8_t flag);
