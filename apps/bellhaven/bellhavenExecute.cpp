// The translation of the bridge's events. Nothing is translated yet: the OEM controller's
// settings, commands and requests and the controller service's reports come here as they are
// added; every event the handler does not serve itself arrives here in ready state 1.
#include "apps/bellhaven/bellhavenExecute.h"

namespace Bellhaven {

void executeEvent(uint32_t /*event*/, uint32_t /*parameter*/) {}

}  // namespace Bellhaven
