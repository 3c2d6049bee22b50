// The translation of the bridge's events between the controller service and the OEM controller:
// eventHandler hands it every event while the controller service runs (ready state 1), after
// alwaysExecuteEvents.
#pragma once

#include <cstdint>

namespace Bellhaven {

void executeEvent(uint32_t event, uint32_t parameter);

}  // namespace Bellhaven
