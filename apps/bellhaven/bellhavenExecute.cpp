// The translation's entry: the check for the OEM2 server, the hand-over to the part that owns the
// event, and what those parts share (the location-status bits, the mode and error-code maps).
#include "apps/bellhaven/bellhavenExecute.h"

#include <cstdlib>
#include <vector>

#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"

namespace Bellhaven {

void executeEvent(uint32_t event, uint32_t parameter) {
  if (oem2Server == nullptr) {
    CDEBUG_LOG(LEV_CRITICAL, "cMain", "Protocol object does not exist");
    Cdebug::getInstance().flush();
    std::exit(1);
  }
  // Every other event is ignored here without a line (the event handler may have served it).
  if (translateControllerEvent(event, parameter)) return;
  if (translateOemSetting(event)) return;
  translateOemRequest(event);
}

void buildLocationStatus(BitArray& bits) {
  const std::vector<uint32_t> words = dunmereClientObj().getBoomSectionStatus(0);
  uint32_t index = 0;
  for (uint32_t word : words) {
    for (int k = 0; k < 16; ++k, ++index, word >>= 2) {
      if ((word & 0x3u) == 1) bits.set(index, true);
    }
  }
}

uint32_t oemErrorToAlarmId(uint32_t code) {
  if (code >= 1 && code <= 11) return code;
  switch (code) {
    case 12: return 19;
    case 13: return 20;
    case 14: return 21;
    default: return 0;
  }
}

uint8_t oemToControllerMode(uint32_t oemMode) {
  switch (oemMode) {
    case 1: return 3;  // the controller's mode 2 is never asked for
    case 2: return 1;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 99: return 8;
    default: return 0;
  }
}

uint8_t controllerToOemMode(int32_t controllerMode) {
  switch (controllerMode) {
    case 1: return 2;
    case 2:
    case 3: return 1;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 8: return 99;
    default: return 0;
  }
}

}  // namespace Bellhaven
