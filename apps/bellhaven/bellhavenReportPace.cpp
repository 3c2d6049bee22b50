// The pace of the controller service's repeating reports: at most one forward per period and
// kind, the latest value at the end of a period in which more came.
#include "apps/bellhaven/bellhavenReportPace.h"

#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Bellhaven {

bool TReportPace::periodOver(const TSlot& slot, int32_t nowMs) const {
  if (!slot.forwarded) return true;
  const int32_t since = rtkTimeMsDiff(nowMs, slot.lastMs);
  // A negative difference is a last forward so long ago that the clock's count wrapped.
  return since < 0 || since >= kPeriodMs;
}

bool TReportPace::arrived(TKind kind, int32_t nowMs) {
  TSlot& slot = m_slots[kind];
  if (!periodOver(slot, nowMs)) {
    slot.waiting = true;
    return false;
  }
  slot.forwarded = true;
  slot.waiting = false;
  slot.lastMs = nowMs;
  return true;
}

std::vector<TReportPace::TKind> TReportPace::due(int32_t nowMs) {
  std::vector<TKind> kinds;
  for (std::size_t k = 0; k < m_slots.size(); ++k) {
    TSlot& slot = m_slots[k];
    if (!slot.waiting || !periodOver(slot, nowMs)) continue;
    slot.waiting = false;
    slot.lastMs = nowMs;
    kinds.push_back(static_cast<TKind>(k));
  }
  return kinds;
}

int32_t TReportPace::nextDueMs(int32_t nowMs) const {
  int32_t next = -1;
  for (const TSlot& slot : m_slots) {
    if (!slot.waiting) continue;
    const int32_t in = periodOver(slot, nowMs) ? 0 : kPeriodMs - rtkTimeMsDiff(nowMs, slot.lastMs);
    if (next < 0 || in < next) next = in;
  }
  return next;
}

void TReportPace::reset() { m_slots = {}; }

TReportPace& controllerReportPace() {
  static TReportPace pace;
  return pace;
}

}  // namespace Bellhaven
