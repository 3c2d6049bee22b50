// The record every screen handler of Corrimal takes: a decoded VT input message (soft key, button,
// numeric or string value) or an application message of the mask hook (enter, leave, back,
// refresh, command).
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"

// Kinds: the VT-to-ECU function codes, and 96 for the application's own messages.
enum TApplscrKind : uint8_t {
  kApplscrSoftKey = 0,
  kApplscrButton = 1,
  kApplscrNumericValue = 5,
  kApplscrStringValue = 8,
  kApplscrMaskHook = 96,
};

// Phases of kind 96.
enum TApplscrPhase : int32_t {
  kApplscrPhaseEnter = 1,
  kApplscrPhaseBack = 2,
  kApplscrPhaseBackDone = 3,
  kApplscrPhaseLeave = 4,
  kApplscrPhaseRefresh = 7,
  kApplscrPhaseCommand = 8,
};

struct TApplscrResponse {
  uint8_t kind = kApplscrMaskHook;
  // Kinds 0 and 1: the key or button, its activation code, the mask the VT showed, the key code.
  // Kinds 5 and 8: objectId is the object the VT named.
  uint16_t objectId = 0xFFFF;
  uint8_t activationCode = 0;
  uint16_t maskId = 0xFFFF;
  uint8_t keyCode = 0;
  // Kind 5.
  uint32_t value = 0;
  // Kind 8: the text (terminated) and whether the record owns its storage (new[]).
  char* text = nullptr;
  uint8_t ownsText = 0;
  // Kind 96.
  int32_t phase = 0;
  uint8_t cancel = 0;
  uint32_t argument1 = 0;
  uint32_t argument2 = 0;
};

// The record of a decoded VT message (function codes 0, 1, 5 and 8; any other code gives its kind
// and nothing else). A string value is copied: the record owns the copy.
TApplscrResponse applscrResponseFromVt(const TIsoCommand& message);
// A kind-96 record.
TApplscrResponse applscrResponseOfPhase(int32_t phase, uint32_t argument1 = 0, uint32_t argument2 = 0);
// Frees an owned text and clears the pointer and the flag.
void applscrResponseReleaseText(TApplscrResponse& record);
