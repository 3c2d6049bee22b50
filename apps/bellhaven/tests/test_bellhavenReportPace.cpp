// The pace of the controller's repeating reports, driven by time stamps: one forward per period
// and kind, the latest at the end of a period in which more came, each kind on its own.
#include <doctest/doctest.h>

#include <cstdint>
#include <vector>

#include "apps/bellhaven/bellhavenReportPace.h"

using Bellhaven::TReportPace;

TEST_SUITE("bridge") {

TEST_CASE("A backlog of reports is forwarded once at once and then as its latest once per period") {
  TReportPace pace;
  constexpr int32_t P = TReportPace::kPeriodMs;
  const int32_t start = 1000;
  CHECK(pace.nextDueMs(start) == -1);
  // A backlog: the first goes at once, the rest of the period's wait for its end.
  CHECK(pace.arrived(TReportPace::FlowRate, start));
  for (int32_t t = start; t < start + P; t += 5) CHECK_FALSE(pace.arrived(TReportPace::FlowRate, t));
  CHECK(pace.nextDueMs(start + 10) == P - 10);
  CHECK(pace.due(start + P - 1).empty());
  CHECK(pace.due(start + P) == std::vector<TReportPace::TKind>{TReportPace::FlowRate});
  CHECK(pace.nextDueMs(start + P) == -1);
  // That forward starts the next period; a period without reports leaves nothing to forward.
  CHECK_FALSE(pace.arrived(TReportPace::FlowRate, start + P + 10));
  CHECK(pace.due(start + 2 * P - 1).empty());
  CHECK(pace.due(start + 2 * P).size() == 1);
  CHECK(pace.due(start + 4 * P).empty());
  CHECK(pace.arrived(TReportPace::FlowRate, start + 4 * P));
}

TEST_CASE("Each kind of report keeps a pace of its own and the earliest waiting one is due first") {
  TReportPace pace;
  constexpr int32_t P = TReportPace::kPeriodMs;
  CHECK(pace.arrived(TReportPace::FlowRate, 0));
  CHECK(pace.arrived(TReportPace::AngularRate, 20));
  CHECK(pace.arrived(TReportPace::ActualPressure, 30));
  CHECK_FALSE(pace.arrived(TReportPace::AngularRate, 30));
  CHECK_FALSE(pace.arrived(TReportPace::FlowRate, 40));
  CHECK(pace.nextDueMs(40) == P - 40);
  CHECK(pace.due(P) == std::vector<TReportPace::TKind>{TReportPace::FlowRate});
  CHECK(pace.nextDueMs(P) == 20);
  CHECK(pace.due(P + 20) == std::vector<TReportPace::TKind>{TReportPace::AngularRate});
  pace.reset();
  CHECK(pace.arrived(TReportPace::FlowRate, 41));
}

TEST_CASE("The pace counts across the wrap of the millisecond clock") {
  TReportPace pace;
  const int32_t beforeWrap = INT32_MAX - 10;
  CHECK(pace.arrived(TReportPace::PwmProfile, beforeWrap));
  const int32_t afterWrap = static_cast<int32_t>(static_cast<uint32_t>(beforeWrap) + 30u);
  CHECK_FALSE(pace.arrived(TReportPace::PwmProfile, afterWrap));
  CHECK(pace.nextDueMs(afterWrap) == TReportPace::kPeriodMs - 30);
  CHECK(pace.due(static_cast<int32_t>(static_cast<uint32_t>(beforeWrap) + TReportPace::kPeriodMs)).size() == 1);
}

}  // TEST_SUITE
