// The encoder's instance table, shared by its builder, mask and scaling files.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

namespace vtcmdstate {

struct TInstance {
  uint16_t workingSetId = kVtcmdNoMask;
  uint16_t alarmMask = kVtcmdNoMask;
  uint16_t activeMask = kVtcmdNoMask;
  uint16_t shownMask = kVtcmdNoMask;
  uint16_t historyCapacity = 0;
  uint16_t historyCount = 0;
  uint16_t historyNewest = 0;
  std::vector<uint16_t> history;
  ObjectPool* pool = nullptr;
  TVtMaskChangeHook hook = nullptr;
  bool goingBack = false;  // a back step runs: its hook calls may not start another one
};

// The instance with that index, null beyond the table.
TInstance* instance(uint16_t index);
std::vector<TInstance>& table();

}  // namespace vtcmdstate
