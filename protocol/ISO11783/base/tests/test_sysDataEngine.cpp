// The ISO system data engine: Time/Date decoding and local time, the shortcut-button states of
// several senders and their time-outs.
#include <doctest/doctest.h>

#include <vector>

#include "protocol/ISO11783/base/src/sysdata/isoSysDataEngine.h"

using namespace isosysdata;

namespace {

struct TSysDataRig : TSysDataHooks {
  TSysDataEngine engine{*this};
  std::vector<std::pair<Event, uint32_t>> events;
  std::vector<uint8_t> restarted;
  void restartButtonTimer(uint8_t slot, int32_t ms) override {
    CHECK(ms == 3000);
    restarted.push_back(slot);
  }
  void postEvent(Event event, uint32_t parameter) override { events.emplace_back(event, parameter); }
  void button(uint16_t source, uint8_t state, uint8_t transition) {
    const uint8_t b[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, transition, static_cast<uint8_t>(0xFC | state)};
    engine.onMessage(kPgnShortcutButton, source, b, 8);
  }
  // Every event of implement operations since the last call, as their parameters.
  std::vector<uint32_t> takeImpl() {
    std::vector<uint32_t> out;
    for (const auto& e : events)
      if (e.first == EventImplOperations) out.push_back(e.second);
    events.clear();
    return out;
  }
};

TIsoTimeDate value(int hour, int minute, int day, int month, int year, int minuteOffset, int hourOffset) {
  TIsoTimeDate v;
  v.hour = static_cast<uint8_t>(hour);
  v.minute = static_cast<uint8_t>(minute);
  v.day = static_cast<uint8_t>(day);
  v.month = static_cast<uint8_t>(month);
  v.year = static_cast<uint16_t>(year);
  v.localMinuteOffset = static_cast<int8_t>(minuteOffset);
  v.localHourOffset = static_cast<int8_t>(hourOffset);
  return v;
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a Time/Date message decodes to its fields and its local time carries the minutes into the hour") {
  TSysDataRig rig;
  TRtkTime time{};
  TRtkDate date{};
  CHECK_FALSE(rig.engine.getLocalTime(&time, &date));
  const uint8_t data[8] = {20, 30, 12, 6, 60, 38, 155, 127};
  rig.engine.onMessage(kPgnTimeDate, 33, data, 8);
  TIsoTimeDate raw;
  REQUIRE(rig.engine.getTimeDate(0, &raw));
  CHECK(raw.hour == 12);
  CHECK(raw.minute == 30);
  CHECK(raw.second == 5);
  CHECK(raw.day == 15);
  CHECK(raw.month == 6);
  CHECK(raw.year == 2023);
  CHECK(raw.localMinuteOffset == 30);
  CHECK(raw.localHourOffset == 2);
  REQUIRE(rig.engine.getLocalTime(&time, &date));
  CHECK(time.hour == 15);
  CHECK(time.minute == 0);
  CHECK(time.second == 5);
  CHECK(date.day == 15);
  CHECK(date.month == 6);
  CHECK(date.year == 2023);
  CHECK(rig.engine.getTimeSource(0) == 33);
  CHECK_FALSE(rig.engine.getTimeDate(1, &raw));
  // A short message is not read.
  rig.engine.onMessage(kPgnTimeDate, 33, data, 7);
  CHECK(rig.engine.getTimeSourceSlot(0, 1) == kEcuNone);
}

TEST_CASE("local time across days, months and years and offsets out of range") {
  struct {
    const char* name;
    TIsoTimeDate in;
    int hour, minute, day, month, year;
  } const cases[] = {
      {"forward into the next month", value(23, 0, 31, 10, 2023, 0, 2), 1, 0, 1, 11, 2023},
      {"back into a leap February", value(1, 0, 1, 3, 2024, 0, -2), 23, 0, 29, 2, 2024},
      {"back into a common February", value(1, 0, 1, 3, 2023, 0, -2), 23, 0, 28, 2, 2023},
      {"forward into the next year", value(23, 30, 31, 12, 2023, 45, 0), 0, 15, 1, 1, 2024},
      {"back into the previous year", value(0, 10, 1, 1, 2024, -20, 0), 23, 50, 31, 12, 2023},
      {"minute offset 60 counts as 0", value(10, 0, 5, 5, 2023, 60, 0), 10, 0, 5, 5, 2023},
      {"minute offset -60 counts as 0", value(10, 0, 5, 5, 2023, -60, 0), 10, 0, 5, 5, 2023},
      {"hour offset 24 counts as 0", value(10, 0, 5, 5, 2023, 0, 24), 10, 0, 5, 5, 2023},
      {"hour offset -24 with a minute carry goes back over a day", value(0, 10, 2, 5, 2023, -20, -24), 23, 50, 30, 4,
       2023},
  };
  for (const auto& c : cases) {
    CAPTURE(c.name);
    TRtkTime time{};
    TRtkDate date{};
    localTimeOf(c.in, time, date);
    CHECK(int(time.hour) == c.hour);
    CHECK(int(time.minute) == c.minute);
    CHECK(int(date.day) == c.day);
    CHECK(int(date.month) == c.month);
    CHECK(int(date.year) == c.year);
  }
}

TEST_CASE("time sources take the first free slot and one can be selected") {
  TSysDataRig rig;
  const uint8_t data[8] = {0, 0, 8, 1, 4, 39, 125, 125};
  for (uint16_t s = 10; s < 19; ++s) rig.engine.onMessage(kPgnTimeDate, s, data, 8);
  CHECK(rig.engine.getTimeSource(0) == 10);
  CHECK(rig.engine.getTimeSourceSlot(0, 7) == 17);
  CHECK(rig.engine.getTimeSourceSlot(0, 8) == kEcuNone);
  CHECK(rig.engine.selectTimeSource(0, 14) == 254);
  CHECK(rig.engine.getTimeSource(0) == 14);
  rig.engine.selectTimeSource(0, 18);  // the ninth sender was dropped
  CHECK(rig.engine.getTimeSource(0) == 14);
}

TEST_CASE("shortcut button: stop once, permit with the same transition, a new transition while stopped") {
  TSysDataRig rig;
  rig.button(1, 1, 0);
  CHECK(rig.takeImpl().empty());  // nothing known to stop yet
  rig.button(1, 0, 1);
  rig.button(1, 0, 1);
  CHECK(rig.takeImpl() == std::vector<uint32_t>{2});
  rig.button(1, 1, 1);
  CHECK(rig.takeImpl() == std::vector<uint32_t>{1});
  rig.button(1, 0, 2);
  CHECK(rig.takeImpl() == std::vector<uint32_t>{2});
  rig.button(1, 1, 3);  // changed transition while stopped: the stop is reported again
  CHECK(rig.takeImpl() == std::vector<uint32_t>{2});
  CHECK(rig.engine.getImplState() == ImplStopped);
  rig.button(1, 1, 3);
  CHECK(rig.takeImpl() == std::vector<uint32_t>{1});
}

TEST_CASE("shortcut button: a stopping sender holds the stop until it permits or its timer expires") {
  TSysDataRig rig;
  rig.button(1, 0, 0);  // A: slot 0
  rig.button(2, 1, 0);  // B: slot 1, its first transition counts as new: the stop is repeated
  CHECK(rig.takeImpl() == std::vector<uint32_t>{2, 2});
  rig.button(2, 1, 0);
  CHECK(rig.takeImpl().empty());
  rig.engine.onButtonTimeout(1);  // B falls silent: A still stops
  CHECK(rig.takeImpl().empty());
  rig.engine.onButtonTimeout(0);
  CHECK(rig.takeImpl() == std::vector<uint32_t>{1});
  rig.engine.onButtonTimeout(9);  // no such slot
  CHECK(rig.restarted == std::vector<uint8_t>{0, 1, 1});
}

TEST_CASE("shortcut button: with all eight slots taken and none stopping the operations are permitted again") {
  TSysDataRig rig;
  for (uint16_t s = 0; s < 8; ++s) rig.button(s, 1, 0);
  rig.button(3, 0, 1);
  CHECK(rig.takeImpl() == std::vector<uint32_t>{2});
  rig.button(3, 1, 1);
  CHECK(rig.takeImpl() == std::vector<uint32_t>{1});
  rig.button(99, 0, 0);  // a ninth sender is dropped
  CHECK(rig.takeImpl().empty());
}

TEST_CASE("shortcut button: an error state is reported every time") {
  TSysDataRig rig;
  rig.button(4, 2, 0);
  rig.button(4, 2, 0);
  int errors = 0;
  for (const auto& e : rig.events) errors += e.first == TSysDataHooks::EventIsbError ? 1 : 0;
  CHECK(errors == 2);
}

}  // TEST_SUITE
