// The run screen (data mask 1015) and the operation mode: the mode step's order, the automatic
// choice, and what the screen shows for the mode the controller reports.
#pragma once

#include <cstdint>

#include "base/src/values/bitArray.h"

// The automatic choice of mode (6, 8 or 10).
uint32_t applscrAutoOperationMode();
// The mode a request of mode m asks for (100: the next in the step order from the last reported
// mode); 0 when nothing is to be requested.
uint32_t applscrOperationModeRequestOf(uint32_t m);

// What the run screen shows for a mode.
struct TApplscrModeView {
  uint16_t modeKeyPicture = 0;   // pointer 27116
  uint16_t modePicture = 0;      // pointer 27160
  uint16_t softKeyMask = 0;      // soft-key mask of 1015
  bool show3052 = false;
  bool show3069 = false;
};
TApplscrModeView applscrModeViewOf(uint32_t mode, bool touch, uint32_t softKeys, bool onlyUsePid);

// The boom picture draws every nozzle of the boom spraying, so it stands only while that is so:
// not in the turn-compensation view, and only while every nozzle location sprays and works.
// Otherwise the run screen shows the nozzle-status frame, which draws each nozzle as it is.
bool applscrBoomPictureTrue(bool turnCompView, const BitArray& spraying, const BitArray& working);
// Shows the boom picture or the nozzle-status frame for the turn-compensation view and the nozzles
// that spray now; force sends the choice also when it did not change (a new mode or pool).
void applscrShowRunBoom(bool force);
