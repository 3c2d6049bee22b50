// Alert dispatch: the handler table, the order of calls and the standard alert log.
#include "base/src/serial/comport.h"

#include <doctest/doctest.h>

namespace {

int g_alertCalls = 0;
int alertA(const char*, const char*, int, const char*, double, double) { return ++g_alertCalls; }
#define ALERT_HANDLER(n) \
  int alert##n(const char*, const char*, int, const char*, double, double) { return n; }
ALERT_HANDLER(1)
ALERT_HANDLER(2)
ALERT_HANDLER(3)
ALERT_HANDLER(4)
ALERT_HANDLER(5)
ALERT_HANDLER(6)
ALERT_HANDLER(7)
ALERT_HANDLER(8)

}  // namespace

TEST_SUITE("base") {

TEST_CASE("alerts: handler table and dispatch") {
  CHECK(alertRaise("file.cpp", 1, "none registered", 0, 0) == 0);
  CHECK_FALSE(alertRegisterHandler(nullptr));
  CHECK(alertRegisterHandler(alertA));
  CHECK(alertRegisterHandler(alertA));  // same handler: one slot
  CHECK(alertRaise("file.cpp", 2, "once", 1.5, 2.5) == 1);
  CHECK(g_alertCalls == 1);
  const AlertHandler more[] = {alert1, alert2, alert3, alert4, alert5, alert6, alert7};
  for (AlertHandler h : more) CHECK(alertRegisterHandler(h));
  CHECK_FALSE(alertRegisterHandler(alert8));  // a ninth distinct handler
  CHECK(alertRaise("file.cpp", 3, nullptr, 0, 0) == 7);  // the last handler's result
  CHECK(g_alertCalls == 2);
}

}  // TEST_SUITE
