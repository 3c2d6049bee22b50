// The translation of the bridge's events between the controller service and the OEM controller:
// eventHandler hands it every event while the controller service runs (ready state 1), after
// alwaysExecuteEvents. The controller's reports become inputs of the OEM2 server; the OEM
// controller's settings, commands and requests become Dunmere requests or answers from the
// Dunmere client's cache. Every request and cache read is for boom 0.
#pragma once

#include <cstdint>

#include "base/src/values/bitArray.h"

namespace Bellhaven {

void executeEvent(uint32_t event, uint32_t parameter);

// One part of the translation each; true when the event is theirs.
bool translateControllerEvent(uint32_t event, uint32_t parameter);  // the Dunmere client and the configuration file
bool translateOemSetting(uint32_t event);                           // the OEM controller's settings and commands
bool translateOemRequest(uint32_t event);                           // its information requests and error commands

// Fills the empty bit array from the controller's section-status words: one bit per nozzle
// location, set where the location's 2-bit state is 1 (spraying).
void buildLocationStatus(BitArray& bits);
// The alarm id of an OEM2 error code; 0 for none.
uint32_t oemErrorToAlarmId(uint32_t code);
// The controller's operation mode for an OEM2 operating mode, and back.
uint8_t oemToControllerMode(uint32_t oemMode);
uint8_t controllerToOemMode(int32_t controllerMode);

}  // namespace Bellhaven
