// Alarm table: activation delays, ordering by class, rotation, acknowledgement, re-show and clearing.
#include "base/src/alarm/alarm.h"

#include "eventRecorder.h"

#include <doctest/doctest.h>

#include <vector>

namespace {

uint32_t g_now = 1000;
uint32_t fakeClock() { return g_now; }

// Runs the 100 ms update steps until the given time, collecting the events they post.
std::vector<EventRecorder::Event> runUntil(EventRecorder& recorder, uint32_t until) {
  std::vector<EventRecorder::Event> all;
  while (int32_t(until - g_now) > 0) {
    g_now += 100;
    alarmUpdate();
    for (const auto& e : recorder.drain()) all.push_back(e);
  }
  return all;
}

void start() {
  g_now = 1000;
  alarmSetClock(fakeClock);
  alarmSetNotifyCallback(nullptr);
  alarmInit(2);
  // Initialising keeps the definitions: the alarms that earlier cases in this process enabled
  // are switched off, so that each case sees only the alarms it defines.
  for (uint8_t slot = 1; slot < ALARM_SLOT_COUNT; ++slot) alarmEnable(slot, false);
}

struct Notification {
  uint8_t slot, code, alarmClass;
  bool operator==(const Notification& o) const { return slot == o.slot && code == o.code && alarmClass == o.alarmClass; }
};
std::vector<Notification> g_notified;
void notify(uint8_t slot, uint8_t code, uint8_t alarmClass) { g_notified.push_back({slot, code, alarmClass}); }

}  // namespace

TEST_SUITE("base") {

TEST_CASE("alarm table: the activation delay passes before an alarm is shown") {
  start();
  EventRecorder recorder;
  alarmDefine(3, 5, 2000, 0, 0, 0, true, false);
  alarmSet(3);
  const uint32_t raised = g_now;
  CHECK(alarmIsActive(3));
  CHECK_FALSE(alarmIsPending(3));
  auto events = runUntil(recorder, raised + 1900);
  CHECK(events.empty());
  CHECK(alarmGetShown() == 0);
  events = runUntil(recorder, raised + 2000);
  CHECK(events == std::vector<EventRecorder::Event>{{EV_ALARM_ACTIVATE, 3}});
  CHECK(alarmGetShown() == 3);
  CHECK(alarmCountActive() == 1);
  CHECK(alarmCountShown() == 1);
  CHECK(alarmIsPending(3));
}

TEST_CASE("alarm table: the lower class wins and the next one follows its acknowledgement") {
  start();
  EventRecorder recorder;
  alarmDefine(1, 10, 0, 0, 0, 0, true, false);
  alarmDefine(2, 5, 0, 0, 0, 0, true, false);
  alarmSet(1);
  alarmSet(2);
  auto events = runUntil(recorder, g_now + 100);
  CHECK(events == std::vector<EventRecorder::Event>{{EV_ALARM_ACTIVATE, 2}});
  alarmAcknowledge(2);
  events = runUntil(recorder, g_now + 300);
  CHECK(events == std::vector<EventRecorder::Event>{{EV_ALARM_DEACTIVATE, 2}, {EV_ALARM_ACTIVATE, 1}});
  CHECK(alarmGetShown() == 1);

  // A lower class that becomes notified takes the display: off first, on at least 100 ms later.
  alarmDefine(4, 3, 500, 0, 0, 0, true, false);
  alarmSet(4);
  events = runUntil(recorder, g_now + 500);
  CHECK(events == std::vector<EventRecorder::Event>{{EV_ALARM_DEACTIVATE, 1}});
  CHECK(alarmGetShown() == 0);
  events = runUntil(recorder, g_now + 100);
  CHECK(events == std::vector<EventRecorder::Event>{{EV_ALARM_ACTIVATE, 4}});
}

TEST_CASE("alarm table: alarms of one class take turns until each was shown") {
  start();
  EventRecorder recorder;
  for (uint8_t slot = 5; slot <= 7; ++slot) {
    alarmDefine(slot, 8, 0, 0, 0, 0, true, false);
    alarmSet(slot);
  }
  std::vector<uint8_t> shown;
  std::vector<uint32_t> shownAt;
  for (const auto& e : runUntil(recorder, g_now + 10000)) {
    if (e.first == EV_ALARM_ACTIVATE) {
      shown.push_back(uint8_t(e.second));
      shownAt.push_back(g_now);
    }
  }
  REQUIRE(shown.size() == 3);
  CHECK(shown == std::vector<uint8_t>{5, 6, 7});
  CHECK(alarmGetShown() == 7);  // after each was shown once the last one stays
  CHECK(alarmCountShown() == 3);
  alarmResetAll();  // announces the shown one again and lets the rotation restart
  CHECK(recorder.drain() == std::vector<EventRecorder::Event>{{EV_ALARM_ACTIVATE, 7}});
}

TEST_CASE("alarm table: sound acknowledgement clear on acknowledge hold and re-show") {
  start();
  EventRecorder recorder;
  alarmDefine(9, 4, 0, 0, 30000, 0, true, false);
  alarmSet(9);
  runUntil(recorder, g_now + 100);
  REQUIRE(alarmGetShown() == 9);
  alarmAcknowledgeStep(9);  // first the sound
  CHECK(recorder.drain() == std::vector<EventRecorder::Event>{{EV_ALARM_SOUND_ACKNOWLEDGE, 9}});
  CHECK(alarmGetShown() == 9);
  alarmAcknowledgeStep(9);  // then the alarm, which leaves the display at the next step
  auto events = runUntil(recorder, g_now + 100);
  CHECK(events == std::vector<EventRecorder::Event>{{EV_ALARM_DEACTIVATE, 9}});
  CHECK(alarmCountActive() == 0);
  // Still active: after the re-show time it returns.
  events = runUntil(recorder, g_now + 29000);
  CHECK(events.empty());
  events = runUntil(recorder, g_now + 1200);
  CHECK(EventRecorder::count(events, EV_ALARM_ACTIVATE) == 1);
  alarmClear(9);
  events = runUntil(recorder, g_now + 200);
  CHECK(events == std::vector<EventRecorder::Event>{{EV_ALARM_INACTIVE, 9}, {EV_ALARM_DEACTIVATE, 9}});

  alarmDefine(10, 6, 0, 0, 0, 0, true, true);
  alarmSet(10);
  alarmAcknowledge(10);  // clear on acknowledge
  CHECK(recorder.drain() == std::vector<EventRecorder::Event>{{EV_ALARM_INACTIVE, 10}});
  CHECK_FALSE(alarmIsActive(10));

  alarmHoldAll(true);
  alarmSet(10);
  CHECK_FALSE(alarmIsActive(10));
  alarmHoldAll(false);
  alarmSet(10);
  CHECK(alarmIsActive(10));

  alarmSet(46);  // beyond the table: ignored
  CHECK_FALSE(alarmIsActive(46));
}

TEST_CASE("alarm table: notify codes replace the events") {
  start();
  EventRecorder recorder;
  g_notified.clear();
  alarmDefine(2, 7, 0, 0, 0, 0, true, false);
  alarmDefine(3, 9, 0, 0, 0, 0, false, false);
  alarmSetNotifyCallback(notify);
  CHECK(g_notified == std::vector<Notification>{{2, ALARM_ENABLED, 7}});
  g_notified.clear();
  alarmEnable(3, true);
  alarmSet(2);
  runUntil(recorder, g_now + 100);
  alarmAcknowledge(2);
  alarmEnable(3, false);
  CHECK(g_notified == std::vector<Notification>{{3, ALARM_ENABLED, 9},
                                                {2, ALARM_NOTIFIED, 7},
                                                {2, ALARM_SHOWN, 7},
                                                {2, ALARM_ACKNOWLEDGED, 7},
                                                {3, ALARM_DISABLED, 9}});
  CHECK(recorder.drain().empty());
}

}  // TEST_SUITE
