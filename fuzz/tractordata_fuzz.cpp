// Fuzz target: the tractor-ECU data and ISO system data decoders fed any messages, time-outs and
// speed cycles, and the local time of any Time/Date value.
//
// Input: records of 11 bytes: kind (selects the PGN, a time-out, a cycle or a setting), sender,
// a time step and 8 data bytes. The engines must keep their invariants: an active source that
// is a real source, a selected entry within the table, dates that exist.
// link: isobase base linuxbase rtkernel
#include <cstdint>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/sysdata/isoSysDataEngine.h"
#include "protocol/ISO11783/base/src/tecu/tecuEngine.h"

using fuzzsupport::expect;

namespace {

struct TQuietTecu : tecu::TTecuHooks {
  void restartTimeout(uint8_t, uint8_t, int32_t) override {}
  void startMaintainTimer(int32_t) override {}
  void postEvent(Event, uint32_t) override {}
  void sendMaintainPower(uint16_t, const uint8_t (&)[8]) override {}
};

struct TQuietSysData : isosysdata::TSysDataHooks {
  void restartButtonTimer(uint8_t, int32_t) override {}
  void postEvent(Event, uint32_t) override {}
};

const uint32_t kPgns[] = {65097, 65096, 65256, 61474, 129026, 65091, 65092, 65254, 64770, 65095};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TQuietTecu tecuHooks;
  TQuietSysData sysHooks;
  tecu::TTecuEngine tractor(tecuHooks);
  isosysdata::TSysDataEngine sys(sysHooks);
  int64_t now = 0;
  for (size_t at = 0; at + 11 <= size; at += 11) {
    const uint8_t kind = data[at];
    const uint16_t sender = data[at + 1] % 12;
    now += data[at + 2] * 10;
    const uint8_t* bytes = data + at + 3;
    const uint32_t length = kind >> 5;  // 0..7 bytes, or 8 below
    switch (kind % 16) {
      case 10: tractor.onTimeout(bytes[0] % 6, bytes[1] % 10); break;
      case 11: tractor.speedCycle(now); break;
      case 12: tractor.setSpeedSource(bytes[0] % 11); break;
      case 13: tractor.setSimulation(bytes[0] & 1, static_cast<uint16_t>(bytes[1] | (bytes[2] << 8))); break;
      case 14: sys.onButtonTimeout(bytes[0] % 9); break;
      case 15: tractor.maintainEcuPower(0, bytes[0] & 1); tractor.onMaintainTrigger(); break;
      default: {
        const uint32_t pgn = kPgns[kind % 10];
        const uint32_t n = length == 0 ? 8 : length;
        tractor.onMessage(pgn, sender, bytes, n);
        sys.onMessage(pgn, sender, bytes, n);
        break;
      }
    }
    const uint8_t active = tractor.getActiveSpeedSource();
    expect(active <= tecu::SrcNone && active != tecu::SrcAutomatic, "active source");
    for (uint8_t t = 0; t < tecu::kTableCount; ++t)
      expect(tractor.table(t).selected <= tecu::kNoEntry, "selected entry");
    TRtkTime time{};
    TRtkDate date{};
    if (sys.getLocalTime(&time, &date))
      expect(time.hour < 24 && time.minute < 60 && date.month >= 1 && date.month <= 12 && date.day >= 1,
             "a local time only of a valid value");
  }
  if (size >= 9) {
    isosysdata::TIsoTimeDate value;
    value.hour = data[0] % 24;
    value.minute = data[1] % 60;
    value.day = static_cast<uint8_t>(1 + data[2] % 28);
    value.month = static_cast<uint8_t>(1 + data[3] % 12);
    value.year = static_cast<uint16_t>(1985 + data[4]);
    value.localMinuteOffset = static_cast<int8_t>(data[5]);
    value.localHourOffset = static_cast<int8_t>(data[6]);
    TRtkTime time{};
    TRtkDate date{};
    isosysdata::localTimeOf(value, time, date);
    expect(time.hour < 24 && time.minute < 60, "a time of day");
    expect(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31, "a date that exists");
  }
  return 0;
}
