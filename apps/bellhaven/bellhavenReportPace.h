// The pace of the controller service's repeating reports on their way to the OEM controller: each
// kind is forwarded at most once per period, and a report that comes sooner waits, so that the
// latest value of the kind goes at the end of the period. These values reach the OEM controller
// as the controller service reports them, at its regulation steps (with every report where the
// OEM controller asked for them continuously, else when they change); a bridge that was held up
// (stopped, or its main thread busy) finds the reports of all that time queued as events, and
// forwarding each would send the OEM controller a burst of stale values where it relies on their
// period.
//
// Time is an input (rtkTimeMs values), so the pace is driven without sleeping; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Bellhaven {

class TReportPace {
public:
  enum TKind : uint8_t {
    FlowRate,
    PwmProfile,
    ApplicationRate,
    AngularRate,
    ActualPressure,
    ActualPwm,
    SectionStatus,  // the nozzle location status
    Kinds
  };

  // The controller service reports these at most once per regulation step, 50 ms at its
  // fastest: more than one report of a kind within that time is a backlog or a burst, of which
  // only the latest value matters.
  static constexpr int32_t kPeriodMs = 50;

  // A report of the kind came at now: true when it is forwarded now; false when it waits for the
  // end of the period (due tells when).
  bool arrived(TKind kind, int32_t nowMs);
  // The kinds whose wait is over at now, each counted as forwarded now.
  std::vector<TKind> due(int32_t nowMs);
  // Milliseconds from now until the first waiting kind is due (0 when one is due already); -1
  // when none waits.
  int32_t nextDueMs(int32_t nowMs) const;
  void reset();

private:
  struct TSlot {
    bool forwarded = false;  // lastMs holds the time of the last forward
    bool waiting = false;
    int32_t lastMs = 0;
  };
  // The time since the kind's last forward is a period or more (or there was none).
  bool periodOver(const TSlot& slot, int32_t nowMs) const;

  std::array<TSlot, Kinds> m_slots{};
};

// The bridge's one pace of the controller's reports.
TReportPace& controllerReportPace();

}  // namespace Bellhaven
