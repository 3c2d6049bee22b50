// Main-loop statistics over the CAN port layer's frame counters.
#include "protocol/ISO11783/base/src/buffers/loopStats.h"

#include "protocol/ISO11783/base/src/can/canPort.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

LoopStats g_stats = {};

uint16_t clampToU16(uint32_t value) { return value > 0xFFFFu ? 0xFFFFu : static_cast<uint16_t>(value); }

}  // namespace

const LoopStats& loopStats() { return g_stats; }

void loopStatsReset() {
  g_stats.smallestGapMs = 99999;
  g_stats.largestGapMs = 0;
  g_stats.pendingMax = 0;
}

uint16_t loopStatsUpdateAt(int32_t now) {
  LoopStats& s = g_stats;
  if (!s.started) {
    s.started = true;
    s.lastCallMs = now;
    loopStatsReset();
  }
  ++s.calls;
  const uint32_t second = static_cast<uint32_t>(now) / 1000u;
  const int32_t signedGap = rtkTimeMsDiff(now, s.lastCallMs);
  const uint32_t gap = signedGap < 0 ? 0u : static_cast<uint32_t>(signedGap);
  if (second >= 10) {
    if (gap < s.smallestGapMs) {
      s.smallestGapMs = gap;
    } else if (gap > s.largestGapMs) {
      s.largestGapMs = gap;
    }
  }
  if (second > s.lastSecond) {
    s.historyIndex = static_cast<uint16_t>((s.historyIndex + 1) % 10);
    if (second >= 10) {
      const uint32_t calls = s.calls - s.history[s.historyIndex];
      if (calls != 0) s.averagePeriodMs = 10000u / calls;
    }
    s.history[s.historyIndex] = s.calls;
    uint32_t received = 0;
    uint32_t sent = 0;
    canPortFrameCounts(&received, &sent);
    if (gap <= 99) {
      s.receivedLastSecond = clampToU16(received - s.receivedAtSecond);
      s.sentLastSecond = clampToU16(sent - s.sentAtSecond);
      if (s.receivedLastSecond > s.receivedMax) s.receivedMax = s.receivedLastSecond;
      if (s.sentLastSecond > s.sentMax) s.sentMax = s.sentLastSecond;
    }
    s.receivedAtSecond = received;
    s.sentAtSecond = sent;
    s.lastSecond = second;
  }
  const uint16_t pending = canPortPending(0);
  if (pending > s.pendingMax) s.pendingMax = canPortPending(0);
  s.lastCallMs = now;
  return pending;
}

uint16_t loopStatsUpdate() { return loopStatsUpdateAt(rtkTimeMs()); }
