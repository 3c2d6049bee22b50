// Main-loop statistics: loop period, CAN frame rates and frames waiting on CAN port 0, for a
// program's main loop to update once per pass. They belong to the one thread that calls them.
#pragma once

#include <cstdint>

struct LoopStats {
  bool started;
  int32_t lastCallMs;
  uint32_t smallestGapMs;  // 99999 until the first gap after second 10
  uint32_t largestGapMs;
  uint32_t calls;
  uint32_t lastSecond;
  uint32_t history[10];    // call counter at the last ten whole seconds
  uint16_t historyIndex;
  uint32_t averagePeriodMs;
  uint32_t receivedAtSecond;
  uint32_t sentAtSecond;
  uint16_t receivedLastSecond;
  uint16_t sentLastSecond;
  uint16_t receivedMax;
  uint16_t sentMax;
  uint16_t pendingMax;     // most frames seen waiting on CAN port 0
};

// One pass: returns the frames waiting on CAN port 0.
uint16_t loopStatsUpdate();
// Clears the gap extremes and the largest number waiting.
void loopStatsReset();
const LoopStats& loopStats();
// The same step for a given time, for tests: nowMs on the millisecond clock.
uint16_t loopStatsUpdateAt(int32_t nowMs);
