// The ISO system data module of the terminal program: Time/Date with the local time of the
// selected sender, and the shortcut-button state. Its receive and timer threads drive the engine
// of isoSysDataEngine.h under the module lock; messages arrive through the network
// management's system-data queue (netmanRegisterSysDataQueue).
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/sysdata/isoSysDataEngine.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

// The program's event numbers for the module's two events.
struct TIsoSysDataEvents {
  uint32_t implOperationsState;  // posted with the new state: 1 permitted, 2 stopped
  uint32_t isbError;             // posted with 0 for every error state received
};

// Starts the threads and registers the mailbox; a second call while running returns true.
bool isoSysDataInit(const TIsoSysDataEvents& events);
void isoSysDataShutdown();
TRtkMailbox* isoSysDataMailbox();

bool isoSysDataGetLocalTime(TRtkTime* time, TRtkDate* date);
bool isoSysDataGetTimeDate(uint16_t workingSet, isosysdata::TIsoTimeDate* out);
uint16_t isoSysDataGetTimeSource(uint16_t workingSet);
uint16_t isoSysDataGetTimeSourceSlot(uint16_t workingSet, uint16_t slot);
uint8_t isoSysDataSelectTimeSource(uint16_t workingSet, uint16_t ecuId);
uint32_t isoSysDataGetImplState();
