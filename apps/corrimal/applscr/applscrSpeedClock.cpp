// The speed source and the speed for the controller, turn compensation without a speed, the
// turn-compensation key, and the system clock from the tractor's time and date.
#include "apps/corrimal/applscr/applscrSpeedClock.h"

#include <cstdio>
#include <cstdlib>

#include "apps/corrimal/applscr/applscrClockWorker.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/corrimalAlarms.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/base/src/sysdata/IsoSysData.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint8_t kNoSource = 9;
constexpr uint8_t kClientSource = 4;
constexpr uint8_t kAutomaticSource = 7;
constexpr uint8_t kNoSpeedAlarm = 30;

uint8_t& lastActiveSource() { return applscrState().lastActiveSpeedSource; }

std::string setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != 0 ? v : fallback;
}

int daysIn(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

void handleSpeedSrc() {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  const uint8_t s = server != nullptr && server->hasCapability(0x400) ? kClientSource : kAutomaticSource;
  if (datastoreGetUint8(26) == s) return;
  std::printf("handleSpeedSrc=%u\n", static_cast<unsigned>(s));
  datastoreSetUint8(26, s);
}

void applscrSendVehicleSpeed() {
  bool reverse = false;
  const uint16_t speed = tecuGetSpeed(&reverse);
  applscrSendVehicleSpeedOf(speed, reverse, tecuGetActiveSpeedSource());
}

void applscrSendVehicleSpeedOf(uint16_t speed, bool reverse, uint8_t src) {
  const bool valid = src != kNoSource;
  // The controller reads the request's byte as the direction (non-zero: driving backwards), so
  // it carries the tractor's direction; without a speed source the speed is 0.
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  d.setVehicleSpeed(valid ? speed : 0, valid && reverse);
  if (src == lastActiveSource()) return;
  if (src == kNoSource && applscrState().controllerTurnCompActive) {
    CorrimalAlarm::set(kNoSpeedAlarm);
    d.setTurnCompensationActive(false);
  } else if (src != kNoSource && lastActiveSource() == kNoSource && datastoreGetBool(85) == 0) {
    CorrimalAlarm::clear(kNoSpeedAlarm);
    d.setTurnCompensationActive(true);
  }
  commandChangeNumericValue(27117, applscrTurnCompKeyOf(datastoreGetBool(38) != 0,
                                                        applscrState().controllerTurnCompActive, src));
  lastActiveSource() = src;
}

uint16_t applscrTurnCompKeyOf(bool enabled, bool controllerActive, uint8_t activeSource) {
  if (!enabled) return 5006;
  if (controllerActive) return 5054;
  if (activeSource == kNoSource) return 5052;
  return 5053;
}

void applscrUpdateTurnCompKey() {
  commandChangeNumericValue(27117, applscrTurnCompKeyOf(datastoreGetBool(38) != 0,
                                                        applscrState().controllerTurnCompActive,
                                                        tecuGetActiveSpeedSource()));
}

std::string applscrDateCommand() { return setting("CORRIMAL_DATE_COMMAND", "date"); }
std::string applscrHwclockCommand() { return setting("CORRIMAL_HWCLOCK_COMMAND", "hwclock"); }

std::vector<std::string> applscrDateArguments(const isosysdata::TIsoTimeDate& t) {
  // The time and date come from the bus: every field is checked before it reaches a command line.
  const int year = t.year, month = t.month, day = t.day;
  if (year < 1985 || year > 2235 || month < 1 || month > 12 || day < 1 || day > daysIn(month, year) ||
      t.hour > 23 || t.minute > 59 || t.second > 59)
    return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, t.hour, t.minute, t.second);
  return {applscrDateCommand(), "-s", text};
}

bool applscrSetSystemDateFrom(const isosysdata::TIsoTimeDate& t) {
  const std::vector<std::string> date = applscrDateArguments(t);
  if (date.empty()) {
    std::printf("applscrSetSystemDate: time and date out of range (%u-%u-%u %u:%u:%u), clock not set\n",
                static_cast<unsigned>(t.year), static_cast<unsigned>(t.month), static_cast<unsigned>(t.day),
                static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second));
    return false;
  }
  std::printf("applscrSetSystemDate: %s\n", date[2].c_str());
  applscrClockWorker().run({date, {applscrHwclockCommand(), "--systohc"}});
  return true;
}

void applscrSetSystemDate() {
  isosysdata::TIsoTimeDate t;
  if (!isoSysDataGetTimeDate(0, &t)) return;
  applscrSetSystemDateFrom(t);
}

