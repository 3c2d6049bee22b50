// The production test's CAN ports (no CAN port layer in this build yet: every port is absent).
#include "platutil/orlanne/kestrun/src/canTestPorts.h"

bool canTestInit(const TPlatformSetUp&) { return false; }
bool canTestRegistered(uint8_t) { return false; }
bool canTestWrite(uint8_t, const TCanTestFrame&) { return false; }
bool canTestReadNoWait(uint8_t, TCanTestFrame*) { return false; }
bool canTestBitTiming(uint8_t, uint8_t) { return false; }
void canTestShutdown() {}
