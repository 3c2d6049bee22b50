// The bridge's translation in-process: the OEM controller's settings and commands to the
// controller service's requests with their scalings and both mode maps, the pressure steps, the
// information requests and error commands on the active-error list, and the controller's reports
// to the OEM controller's messages.
#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenExecute.h"
#include "apps/bellhaven/bellhavenHandler.h"
#include "apps/bellhaven/bellhavenReportPace.h"
#include "base/src/events/eventQueue.h"
#include "apps/bellhaven/tests/bridgeRig.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ResetGuard.h"

using namespace bridgetest;
using oem2test::Bytes;
using oem2test::kClient;
using Server = IsoFriendly::Oem2Server;
namespace Msg = Dunmere::Msg;

namespace {

// A 32-bit value as the recorded request shows it (little-endian hex).
std::string le32(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return text;
}

// A payload as the recorded request shows it.
std::string payloadHex(const libbase::TData& data) {
  std::string text;
  char b[3];
  for (const uint8_t v : data) {
    std::snprintf(b, sizeof b, "%02X", v);
    text += b;
  }
  return text;
}

// The OEM controller sends the message to the rig's server; true once its notice is in.
bool fromOem(TBridgeRig& rig, const Bytes& message, uint8_t kind) {
  const std::size_t before = rig.server.noticesOf(kind).size();
  rig.host.receive(kClient, message);
  return proptest::eventually([&] { return rig.server.noticesOf(kind).size() > before; });
}

// Boom 0 with modules 1 and 2 of sixteen drivers each, as the handler's tests lay it out (the
// Dunmere client's cache is the process's, and reports only add to it): driver d (1..32) sits in
// module (d - 1) / 16 + 1 at position (d - 1) % 16 + 1 with output address 0x20 + d and letter
// code d % 28; a module's first output is that of its first driver. Module versions "1.23b"
// (boot "0.05a"), hardware id 7, driver type 2.
void modules() {
  report(Msg::NumberOfSections, Dunmere::TBoomValue16{0, 3}.encode());
  Dunmere::TModuleAndDriverInfo info;
  info.boom = 0;
  for (uint16_t m = 1; m <= 2; ++m) {
    Pulsara::TModuleInfo module(m, "0.05a", "1.23b", 7, 2, 1, m, static_cast<int16_t>(0x20 + (m - 1) * 16 + 1));
    for (uint16_t p = 1; p <= 16; ++p) module.setDriverId(p, static_cast<uint16_t>((m - 1) * 16 + p));
    info.modules.push_back(module);
  }
  for (uint16_t d = 1; d <= 32; ++d) {
    info.drivers.emplace_back(d, static_cast<uint16_t>((d - 1) / 16 + 1), d, static_cast<uint16_t>((d - 1) % 16 + 1),
                              static_cast<uint8_t>(d % 28), static_cast<int16_t>(0x20 + d));
  }
  report(Msg::PulsaraModuleAndDriverInfo, info.encode());
}

// Every module's and driver's value: module m at base + 1000 m, driver d at base + 10 d.
void values(uint32_t base) {
  Dunmere::TModuleAndDriverData data;
  data.boom = 0;
  for (uint16_t m = 1; m <= 2; ++m) data.modules.push_back({m, base == 0 ? 0 : base + 1000u * m});
  for (uint16_t d = 1; d <= 32; ++d) data.drivers.push_back({d, base == 0 ? 0 : base + 10u * d});
  report(Msg::PulsaraModuleAndDriverData, data.encode());
}

// Puts the values back to 0 when the test ends, whatever happens: later tests of the same process
// read them.
struct TValuesBackToZero {
  ~TValuesBackToZero() { values(0); }
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

DiagnosticErrorData::TErrorId error(int32_t alarmId, int32_t module, int32_t solenoid, int32_t relative) {
  return DiagnosticErrorData::TErrorId(alarmId, module, solenoid, relative);
}

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("Module information without drivers asks for no sections") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  // The Dunmere client's cache is the process's: the modules earlier cases had reported go first.
  dunmereClientObj().forgetBooms();
  REQUIRE(dunmereClientObj().getBoomDriverCount(0) == 0);
  Bellhaven::executeEvent(EV_duGotPulsaraModuleAndDriverInfo, 0);
  CHECK(rig.sent(0x14).back() == Bytes{0x14, 0, 0, 0xFF, 0, 0, 0xFF, 0});
  dunmereClientObj().requestPulsaraReady();
  CHECK(rig.requests(1) == std::vector<std::string>{"1001"});
}

TEST_CASE("Both operating-mode maps") {
  const std::vector<std::pair<uint32_t, uint8_t>> toController = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 5},
                                                                  {5, 6}, {6, 0}, {99, 8}, {98, 0}, {255, 0}};
  for (const auto& row : toController) {
    CAPTURE(row.first);
    CHECK(Bellhaven::oemToControllerMode(row.first) == row.second);
  }
  const std::vector<std::pair<int32_t, uint8_t>> toOem = {{0, 0}, {1, 2}, {2, 1}, {3, 1}, {4, 3}, {5, 4},
                                                          {6, 5}, {7, 0}, {8, 99}, {9, 0}, {-1, 0}};
  for (const auto& row : toOem) {
    CAPTURE(row.first);
    CHECK(Bellhaven::controllerToOemMode(row.first) == row.second);
  }
}

TEST_CASE("Each OEM setting reaches the controller service as its request with its scaling") {
  using IsoFriendly::Oem2::kResetDriverBusGuard;
  struct Row {
    const char* what;
    Bytes message;
    uint8_t kind;
    std::vector<std::string> requests;
  };
  const std::vector<Row> rows = {
      {"OEM mode 2 is the controller's 1", {0x10, 2}, Server::NotifyOperatingMode, {"1104 01"}},
      {"OEM mode 1 is the controller's 3", {0x10, 1}, Server::NotifyOperatingMode, {"1104 03"}},
      {"OEM mode 99 is the controller's 8", {0x10, 99}, Server::NotifyOperatingMode, {"1104 08"}},
      {"OEM mode 6 is the controller's 0", {0x10, 6}, Server::NotifyOperatingMode, {"1104 00"}},
      {"target pressure 300 as a range of 3000", {0x11, 0, 0, 0x01, 0x2C}, Server::NotifyTargetPressure,
       {"1114 " + le32(3000) + le32(3000)}},
      {"target PWM", {0x13, 0x03, 0xE8}, Server::NotifyTargetDutyCycle, {"1119 " + le32(1000)}},
      {"driver bus reset", {0x15, kResetDriverBusGuard[0], kResetDriverBusGuard[1]}, Server::NotifyResetDriverBus, {"1144 00"}},
      {"gyroscope reset", {0x1A}, Server::NotifyResetGyroscope, {"1148"}},
      {"sensor maximum", {0x20, 0, 0, 0x01, 0xF4}, Server::NotifyPressureSensorMax, {"1026 " + le32(5000)}},
      {"PWM frequency 15 as 15000", {0x23, 15}, Server::NotifyPwmFrequency, {"1050 " + le32(15000)}},
      {"fine gain", {0x28, 7}, Server::NotifyFineGain, {"1038 " + le32(7)}},
      {"coarse gain", {0x29, 9}, Server::NotifyCoarseGain, {"1035 " + le32(9)}},
      {"hold delay", {0x2C, 25}, Server::NotifyControlHoldDelay, {"1032 " + le32(2500)}},
      {"jump point", {0x2D, 0, 0, 0x01, 0x2C}, Server::NotifyJumpPointPressure, {"1065 " + le32(3000)}},
      {"minimum duty 12 % as 120", {0x2E, 12}, Server::NotifyMinDutyCyclePercent, {"1029 " + le32(120)}},
      {"nozzle spacing 504 as 50", {0x3A, 0x01, 0xF8}, Server::NotifyNozzleSpacing, {"1023 " + le32(50)}},
      {"nozzle spacing 505 as 51", {0x3A, 0x01, 0xF9}, Server::NotifyNozzleSpacing, {"1023 " + le32(51)}},
      {"nozzle spacing 4 as 0", {0x3A, 0x00, 0x04}, Server::NotifyNozzleSpacing, {"1023 " + le32(0)}},
      {"orientation 6", {0x3B, 6}, Server::NotifyEcuOrientation, {"1101 " + le32(6)}},
      {"orientation 7 as 0", {0x3B, 7}, Server::NotifyEcuOrientation, {"1101 " + le32(0)}},
      {"orientation 255 as 0", {0x3B, 255}, Server::NotifyEcuOrientation, {"1101 " + le32(0)}},
      {"compensation mode 2 turns it on", {0x3C, 2}, Server::NotifyNozzleVelocityMode, {"1108 01"}},
      {"compensation mode 0 turns it off", {0x3C, 0}, Server::NotifyNozzleVelocityMode, {"1108 00"}},
      {"background spray", {0x3D, 0x03, 0xE8, 0x02}, Server::NotifyBackgroundSpray, {"1142 E80301"}},
      {"absolute maximum rate is only logged", {0x43, 0x00, 0x64}, Server::NotifyAbsoluteMaxRate, {}},
      {"reference pressure 35 as 350 with the flow", {0x44, 0x00, 35, 0x00, 0x00, 0x04, 0xB0},
       Server::NotifyRefPressureAndFlow, {"1127 " + le32(1200) + le32(350)}},
      {"direction 0 sets the flag", {0x50, 0x00, 0x64, 0x00}, Server::NotifyVehicleSpeed, {"1140 640001"}},
      {"direction 1 clears it", {0x50, 0x00, 0x64, 0x01}, Server::NotifyVehicleSpeed, {"1140 640000"}},
      {"direction 2 clears it", {0x50, 0x01, 0x00, 0x02}, Server::NotifyVehicleSpeed, {"1140 000100"}},
      {"flow rate", {0x51, 0x00, 0x01, 0x86, 0xA0}, Server::NotifyFlowRate, {"1125 " + le32(100000)}},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TBridgeRig rig;
    REQUIRE(rig.connected);
    REQUIRE(fromOem(rig, row.message, row.kind));
    Bellhaven::executeEvent(199u + row.kind, kClient);
    if (row.requests.empty()) {
      // A request that follows shows that nothing came before it.
      dunmereClientObj().requestPulsaraReady();
      CHECK(rig.requests(1) == std::vector<std::string>{"1001"});
    } else {
      CHECK(rig.requests(row.requests.size()) == row.requests);
    }
  }
}

TEST_CASE("Voltage and current limits each reach their request") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  REQUIRE(fromOem(rig, {0x32, 0x78, 0x64, 0x01, 0x2C, 0x00, 0x32}, Server::NotifyAmpLowLimit));
  for (const uint32_t event : {EV_isoFriendlyOem2ClientVoltageHighLimit, EV_isoFriendlyOem2ClientVoltageLowLimit,
                               EV_isoFriendlyOem2ClientAmpHighLimit, EV_isoFriendlyOem2ClientAmpLowLimit}) {
    Bellhaven::executeEvent(event, kClient);
  }
  CHECK(rig.requests(4) == std::vector<std::string>{"1077 " + le32(12000), "1074 " + le32(10000),
                                                    "1083 " + le32(3000), "1080 " + le32(500)});
}

TEST_CASE("The boom configuration and section states and nozzle targets reach the controller service") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  rig.server.setCapabilities(240, 20, 0x82);
  REQUIRE(fromOem(rig, {0x38, 0x00, 3, 4}, Server::NotifyBoomConfig));
  std::string out = stdoutOf([] { Bellhaven::executeEvent(EV_isoFriendlyOem2ClientBoomConfig, kClient); });
  CHECK(out == "getRxMaxNumberOfLocations=12\nEV_isoFriendlyOem2ClientBoomConfig maxLoc=12\n");
  // Every nozzle a section of its own.
  CHECK(rig.requests(2) == std::vector<std::string>{"1017 000C00", "1020 00FFFF01"});

  REQUIRE(fromOem(rig, {0x18, 0, 0x05}, Server::NotifyExtBoomStatus));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientExtBoomStatus, kClient);
  CHECK(rig.requests(3).back() == "1106 000C000F0F0000");  // 12 nozzles: 0-3 and 8-11 on

  REQUIRE(fromOem(rig, {0x1E, 0x00, 1, 12, 0x01, 0x90, 0x01, 0x90}, Server::NotifyIndividualPwm));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientIndividualPwm, kClient);
  CHECK(rig.requests(4).back() == "1164 " + payloadHex(Dunmere::TPwmProfileRequest{rig.server.getIndividualPwm()}.encode()));

  REQUIRE(fromOem(rig, {0x1B, 0x00, 0x00, 0x03, 0x0D, 0x40, 0x15, 0xF4}, Server::NotifyTargetApplicationRate));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientTargetApplicationRate, kClient);
  Pulsara::TApplicationRateProfile expected;
  expected.setApplRate(1, 5, 100000, 100000);
  CHECK(rig.requests(5).back() == "1162 " + payloadHex(Dunmere::TApplRateProfileRequest{expected}.encode()));

  // A configuration without locations asks for nothing.
  REQUIRE(fromOem(rig, {0x38, 0x00, 0, 4}, Server::NotifyBoomConfig));
  out = stdoutOf([] { Bellhaven::executeEvent(EV_isoFriendlyOem2ClientBoomConfig, kClient); });
  CHECK(out.find("maxLoc=0\n") != std::string::npos);
  dunmereClientObj().requestPulsaraReady();
  CHECK(rig.requests(6).back() == "1001");
}

TEST_CASE("Pressure steps: a missing first pressure then the first valid one then every one as it comes") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  REQUIRE(fromOem(rig, {0x52, 0xFF, 0xFF}, Server::NotifyPressure));  // as the time-out leaves it
  std::string out = stdoutOf([] { Bellhaven::executeEvent(EV_isoFriendlyOem2ClientPressure, kClient); });
  CHECK(out == "EV_isoFriendlyOem2ClientPressure tout i.e. No pressure received from client\n");
  CHECK(rig.requests(1) == std::vector<std::string>{"1188 01"});
  CHECK_FALSE(Bellhaven::extPressureReceived);

  REQUIRE(fromOem(rig, {0x52, 0x01, 0xF4}, Server::NotifyPressure));
  out = stdoutOf([] { Bellhaven::executeEvent(EV_isoFriendlyOem2ClientPressure, kClient); });
  CHECK(out == "EV_isoFriendlyOem2ClientPressure - first pressure received from client\n");
  CHECK(Bellhaven::extPressureReceived);
  // The capabilities now with the external pressure (7 + 16), the sensor alarm, the pressure.
  CHECK(rig.requests(4) == std::vector<std::string>{"1188 01", "1165 17000000", "1188 01", "1159 " + le32(500)});

  REQUIRE(fromOem(rig, {0x52, 0xFF, 0xFF}, Server::NotifyPressure));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientPressure, kClient);
  CHECK(rig.requests(5).back() == "1159 " + le32(0xFFFF));
}

TEST_CASE("Volts and amps: fresh data of every driver answers the solenoids asked for with one message each") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  modules();
  const TValuesBackToZero restore;

  SUBCASE("every solenoid") {
    REQUIRE(fromOem(rig, {0x03, 255}, Server::NotifySolenoidVoltAmpReq));
    Bellhaven::executeEvent(EV_isoFriendlyOem2ClientSolenoidVoltAmpReq, kClient);
    CHECK(rig.requests(1) == std::vector<std::string>{"1009 00"});  // one request, no 1010
    CHECK(rig.sent(0x25).empty());
    values(12000);
    Bellhaven::executeEvent(EV_duGotPulsaraModuleAndDriverData, 0);
    const std::vector<Bytes> answers = rig.sent(0x25);
    REQUIRE(answers.size() == 32);
    for (uint8_t d = 1; d <= 32; ++d) {
      CAPTURE(static_cast<int>(d));
      const uint8_t module = static_cast<uint8_t>((d - 1) / 16 + 1);
      const uint32_t volts = (12000u + 1000u * module + 50) / 100;
      const uint32_t amps = (12000u + 10u * d + 5) / 10;
      CHECK(answers[d - 1] == Bytes{0x25, d, static_cast<uint8_t>(volts >> 8), static_cast<uint8_t>(volts),
                                    static_cast<uint8_t>(amps >> 8), static_cast<uint8_t>(amps), module});
    }
    // Answered once: the next report is nobody's answer.
    values(13000);
    Bellhaven::executeEvent(EV_duGotPulsaraModuleAndDriverData, 0);
    CHECK(rig.sent(0x25).size() == 32);
  }
  SUBCASE("one solenoid, and the controller's own report of one module's values") {
    REQUIRE(fromOem(rig, {0x03, 5}, Server::NotifySolenoidVoltAmpReq));
    Bellhaven::executeEvent(EV_isoFriendlyOem2ClientSolenoidVoltAmpReq, kClient);
    values(12000);
    Bellhaven::executeEvent(EV_duGotPulsaraModuleAndDriverData, 0);
    CHECK(rig.sent(0x25) == std::vector<Bytes>{{0x25, 5, 0, 130, 0x04, 0xB5, 1}});  // 13000 V, 12050 A
    report(Msg::SinglePulsaraModuleAndDriverData, Dunmere::TSingleModuleAndDriverData{0, {2, 9000}, {20, 420}}.encode());
    Bellhaven::executeEvent(EV_duGotSinglePulsaraModuleAndDriverData, 20u << 16);
    CHECK(rig.sent(0x25).back() == Bytes{0x25, 20, 0, 90, 0, 42, 2});
  }
  SUBCASE("a question of a client that went is not answered") {
    REQUIRE(fromOem(rig, {0x03, 5}, Server::NotifySolenoidVoltAmpReq));
    Bellhaven::executeEvent(EV_isoFriendlyOem2ClientSolenoidVoltAmpReq, kClient);
    Bellhaven::executeEvent(EV_isoFriendlyOem2ClientDisconnected, kClient);
    values(12000);
    Bellhaven::executeEvent(EV_duGotPulsaraModuleAndDriverData, 0);
    CHECK(rig.sent(0x25).empty());
  }
}

TEST_CASE("Solenoid information and driver versions come from the client's cache") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  modules();
  // Driver 3: module 1, output 0x23 against the module's first 0x21, letter code 3.
  REQUIRE(fromOem(rig, {0x07, 3}, Server::NotifySolenoidInfoReq));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientSolenoidInfoReq, kClient);
  CHECK(rig.sent(0x26) == std::vector<Bytes>{{0x26, 3, 1, 2, 'C'}});
  // Every solenoid: 32 answers in order; driver 32 at 0x40 in module 2 whose first is at 0x31.
  REQUIRE(fromOem(rig, {0x07, 255}, Server::NotifySolenoidInfoReq));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientSolenoidInfoReq, kClient);
  const std::vector<Bytes> info = rig.sent(0x26);
  REQUIRE(info.size() == 33);
  for (uint8_t d = 1; d <= 32; ++d) CHECK(info[d][1] == d);
  CHECK(info[32] == Bytes{0x26, 32, 2, 15, 'D'});
  // An unknown solenoid: empty records (output positions -1), passed on as they are.
  REQUIRE(fromOem(rig, {0x07, 40}, Server::NotifySolenoidInfoReq));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientSolenoidInfoReq, kClient);
  CHECK(rig.sent(0x26).back() == Bytes{0x26, 40, 0, 0, ' '});

  REQUIRE(fromOem(rig, {0x01, 2}, Server::NotifyDriverVersionReq));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientDriverVersionReq, kClient);
  CHECK(rig.sent(0x01) == std::vector<Bytes>{{0x01, 2, 1, 23, 'b', 7, 2}});
  CHECK(rig.sent(0x03) == std::vector<Bytes>{{0x03, 2, 0, 5, 'a', 7, 2}});
}

TEST_CASE("Letter codes of the solenoid information") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  modules();  // letter code d % 28: 27 for driver 27, 0 for driver 28
  for (const std::pair<uint8_t, char>& row : {std::pair<uint8_t, char>{1, 'A'}, {26, 'Z'}, {27, ' '}, {28, ' '}}) {
    CAPTURE(static_cast<int>(row.first));
    REQUIRE(fromOem(rig, {0x07, row.first}, Server::NotifySolenoidInfoReq));
    Bellhaven::executeEvent(EV_isoFriendlyOem2ClientSolenoidInfoReq, kClient);
    CHECK(rig.sent(0x26).back()[4] == static_cast<uint8_t>(row.second));
  }
}

TEST_CASE("Reset errors keeps only the missing solenoids and no longer ignored whatever the current record") {
  for (int current = 0; current < 3; ++current) {
    CAPTURE(current);
    TBridgeRig rig;
    REQUIRE(rig.connected);
    Bellhaven::activeErrorList.addError(error(4, 2, 1, 1));    // high voltage
    Bellhaven::activeErrorList.addError(error(3, 1, 20, 4));   // missing solenoid
    Bellhaven::activeErrorList.addError(error(11, 1, 1, 1));  // driver communication
    for (int i = 0; i < current; ++i) Bellhaven::activeErrorList.getNextError(false);
    // The missing solenoid is the one ignored.
    while (Bellhaven::activeErrorList.getCurrentError(false).alarmId != 3) Bellhaven::activeErrorList.getNextError(false);
    Bellhaven::activeErrorList.ignoreCurrent();
    for (int i = 0; i < current; ++i) Bellhaven::activeErrorList.getNextError(false);
    Bellhaven::missingSolenoidIgnored = true;

    REQUIRE(fromOem(rig, {0x06}, Server::NotifyResetErrorsReq));
    const std::string out = stdoutOf([] { Bellhaven::executeEvent(EV_isoFriendlyOem2ClientResetErrorsReq, kClient); });
    CHECK(out.find("setResetAlarms\n") == 0);
    CHECK(count(out, "reset AlarmId=") == 3);
    CHECK(rig.requests(2) == std::vector<std::string>{"1147 00", "1144 00"});
    REQUIRE(Bellhaven::activeErrorList.size() == 1);
    const DiagnosticErrorData::TErrorId left = Bellhaven::activeErrorList.getCurrentError(false);
    CHECK(left == error(3, 1, 20, 4));
    CHECK_FALSE(left.ignored);
    CHECK_FALSE(Bellhaven::missingSolenoidIgnored);
    CHECK(rig.sent(0x14).back() == Bytes{0x14, 0, 0, 0xFF, 1, 0, 0xFF, 0});
  }
}

TEST_CASE("Reset errors with only missing solenoids does not reset the driver bus") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  Bellhaven::activeErrorList.addError(error(3, 1, 20, 4));
  Bellhaven::activeErrorList.addError(error(3, 1, 21, 5));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientResetErrorsReq, kClient);
  dunmereClientObj().requestPulsaraReady();
  CHECK(rig.requests(2) == std::vector<std::string>{"1147 00", "1001"});
  CHECK(Bellhaven::activeErrorList.size() == 2);
}

TEST_CASE("Ignore one error: matched by alarm and position from the current record on") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  modules();  // driver 20: module 2, position 4
  auto& list = Bellhaven::activeErrorList;
  list.addError(error(1, 1, 1, 1));
  list.addError(error(4, 1, 1, 1));    // high voltage of module 1
  list.addError(error(4, 2, 1, 1));    // high voltage of module 2
  list.addError(error(3, 2, 20, 4));   // missing solenoid 20
  list.addError(error(3, 2, 21, 5));   // missing solenoid 21
  list.addError(error(19, 2, 20, 4));  // solenoid 20 not open
  auto ignore = [&](const Bytes& data) {
    Bytes message = {0x05};
    message.insert(message.end(), data.begin(), data.end());
    REQUIRE(fromOem(rig, message, Server::NotifyIgnoreErrorReq));
    Bellhaven::executeEvent(EV_isoFriendlyOem2ClientIgnoreErrorReq, kClient);
  };
  auto ignoredCount = [&] { return static_cast<int>(list.countIgnored()); };

  ignore({4, 2});  // code 4, module 2
  CHECK(ignoredCount() == 1);
  CHECK(rig.sent(0x14).back() == Bytes{0x14, 0, 0, 0xFF, 5, 1, 0xFF, 0});
  CHECK(list.getCurrentError(false) == error(3, 2, 20, 4));  // moved on past the ignored one

  ignore({3, 2, 4, 0, 20});  // the missing solenoid 20
  CHECK(ignoredCount() == 2);
  CHECK(Bellhaven::missingSolenoidIgnored);
  ignore({3, 2, 5, 0, 21});  // a second missing solenoid: not until the next reset
  CHECK(ignoredCount() == 2);
  ignore({12, 2, 4, 0, 20});  // code 12 is "solenoid not open" (alarm 19)
  CHECK(ignoredCount() == 3);
  const std::size_t answers = rig.sent(0x14).size();
  for (const Bytes& none : {Bytes{0}, Bytes{15, 1}, Bytes{4, 9}, Bytes{1}, Bytes{}}) ignore(none);
  CHECK(ignoredCount() == 3);
  CHECK(rig.sent(0x14).size() == answers);  // nothing matched, nothing sent
}

TEST_CASE("OEM error codes to alarm ids") {
  const std::vector<std::pair<uint32_t, uint32_t>> rows = {{0, 0},   {1, 1},   {11, 11}, {12, 19},
                                                           {13, 20}, {14, 21}, {15, 0},  {255, 0}};
  for (const auto& row : rows) {
    CAPTURE(row.first);
    CHECK(Bellhaven::oemErrorToAlarmId(row.first) == row.second);
  }
}

TEST_CASE("Location status: the first request sends the capabilities once and every section report follows") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  report(Msg::BoomConfiguration, Dunmere::TBoomConfiguration{0, 20, 20}.encode());
  // Locations 1 and 2 spraying (word 5), 17 in state 2 (word 2): bits 0 and 1 only.
  report(Msg::SectionStatus, Dunmere::TSectionStatus{0, 20, {5, 2}}.encode());
  Bellhaven::executeEvent(EV_duGotSectionStatus, 0);  // nobody asked: nothing
  REQUIRE(fromOem(rig, {0x62, 1}, Server::NotifyNozzleLocationStateReq));
  CHECK(rig.sent(0x45).empty());
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientNozzleLocationStateReq, kClient);
  CHECK(rig.requests(1) == std::vector<std::string>{"1165 0F000000"});  // 7 + location status
  CHECK(rig.sent(0x45).front() == Bytes{0x45, 0, 0x03, 0x00, 0x00});
  REQUIRE(fromOem(rig, {0x63, 1}, Server::NotifyCompressedNozzleLocationStateReq));
  Bellhaven::executeEvent(EV_isoFriendlyOem2ClientCompressedNozzleLocationStateReq, kClient);
  // Now every section report is passed on.
  report(Msg::SectionStatus, Dunmere::TSectionStatus{0, 20, {1, 0}}.encode());
  Bellhaven::executeEvent(EV_duGotSectionStatus, 0);
  // A report that came within the period of the one before goes at the period's end.
  CHECK(proptest::eventually([&] {
    Bellhaven::executeEvent(EV_controllerReportsDue, 0);
    return rig.sent(0x45).back() == Bytes{0x45, 0, 0x01, 0x00, 0x00};
  }));
  dunmereClientObj().requestPulsaraReady();
  CHECK(rig.requests(2) == std::vector<std::string>{"1165 0F000000", "1001"});  // the capabilities once
}

TEST_CASE("Controller reports reach the OEM controller") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  SUBCASE("operation mode by the map, sent when it changes") {
    for (const std::pair<uint8_t, uint8_t>& row : {std::pair<uint8_t, uint8_t>{2, 1}, {3, 1}, {7, 0}, {8, 99}}) {
      report(Msg::OperationMode, Dunmere::TByteValue{row.first}.encode());
      Bellhaven::executeEvent(EV_duGotOperationMode, 0);
    }
    CHECK(rig.sent(0x10) == std::vector<Bytes>{{0x10, 1}, {0x10, 0}, {0x10, 99}});
  }
  SUBCASE("module information: drivers and solenoids detected, every nozzle a section") {
    modules();
    Bellhaven::executeEvent(EV_duGotPulsaraModuleAndDriverInfo, 0);
    CHECK(rig.sent(0x14).back() == Bytes{0x14, 2, 32, 0xFF, 0, 0, 0xFF, 0});
    CHECK(rig.requests(2) == std::vector<std::string>{"1017 002000", "1020 00FFFF01"});
  }
  SUBCASE("pressure and PWM, sent when they change") {
    report(Msg::ActualPressure, Dunmere::TValue32{1234}.encode());
    Bellhaven::executeEvent(EV_duGotActualPressure, 0);
    Bellhaven::executeEvent(EV_duGotActualPressure, 0);
    report(Msg::ActualPWMDutyCycle, Dunmere::TValue32{0x10258}.encode());
    Bellhaven::executeEvent(EV_duGotActualPWMDutyCycle, 0);
    CHECK(rig.sent(0x12) == std::vector<Bytes>{{0x12, 0, 0, 0, 0x7B}});
    CHECK(rig.sent(0x16) == std::vector<Bytes>{{0x16, 0x02, 0x58}});  // the low 16 bits
  }
  SUBCASE("flow rate and rate adjust, always both") {
    REQUIRE(fromOem(rig, {0x60, 3}, Server::NotifyFlowRateReq));
    report(Msg::ServerFlowRate, Dunmere::TValuePair32{4321, 1100}.encode());
    Bellhaven::executeEvent(EV_duGotServerFlowRate, 0);
    CHECK(rig.sent(0x1F) == std::vector<Bytes>{{0x1F, 0, 0, 0x10, 0xE1}});
    CHECK(rig.server.isPeriodic(kClient, 0x44));
    REQUIRE(rig.host.waitForCount(kClient, 0x44, 1));
    CHECK(rig.sent(0x44).front() == Bytes{0x44, 0x04, 0x4C});
  }
  SUBCASE("angular rates by their request types") {
    REQUIRE(fromOem(rig, {0x0B, 1}, Server::NotifyActualAngularRateReq));
    REQUIRE(fromOem(rig, {0x0C, 1}, Server::NotifyActualAngularRatePerAxisReq));
    Bellhaven::executeEvent(EV_isoFriendlyOem2ClientActualAngularRateReq, kClient);
    CHECK(rig.requests(1) == std::vector<std::string>{"1129 00"});
    Dunmere::TAxes axes;
    axes.axes[0] = 10;
    axes.axes[1] = -20;
    axes.axes[2] = 30;
    axes.axes[3] = -2;
    report(Msg::ActualAngularRate, axes.encode(Msg::ActualAngularRate));
    Bellhaven::executeEvent(EV_duGotActualAngularRate, 0);
    CHECK(rig.sent(0x1B) == std::vector<Bytes>{{0x1B, 0xFF, 0xFE}});
    CHECK(rig.sent(0x1C) == std::vector<Bytes>{{0x1C, 0, 10, 0xFF, 0xEC, 0, 30}});
  }
  SUBCASE("the solenoid-not-open mode of the configuration file") {
    const std::string out = stdoutOf([] { Bellhaven::executeEvent(EV_pulsaraConfigfileSolenoidNotOpenMode, 5); });
    CHECK(out == "EV_pulsaraConfigfileSolenoidNotOpenMode=5\n");
    CHECK(rig.requests(1) == std::vector<std::string>{"1161 01"});
  }
}

TEST_CASE("A backlog of the controller's repeating reports reaches the OEM controller once a period with the latest value") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  struct Row {
    const char* what;
    Bytes request;  // what the OEM controller asks for first (empty: sent on change anyway)
    uint8_t kind;
    uint16_t report;
    uint32_t event;
    uint8_t message;
    std::function<libbase::TData(uint32_t)> payload;
    std::function<Bytes(uint32_t)> sent;
  };
  const std::vector<Row> rows = {
      {"flow rate continuously", {0x60, 3}, Server::NotifyFlowRateReq, Msg::ServerFlowRate, EV_duGotServerFlowRate, 0x1F,
       [](uint32_t v) { return Dunmere::TValuePair32{v, 1000}.encode(); },
       [](uint32_t v) { return Bytes{0x1F, 0, 0, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }},
      {"angular rate continuously", {0x0B, 3}, Server::NotifyActualAngularRateReq, Msg::ActualAngularRate,
       EV_duGotActualAngularRate, 0x1B,
       [](uint32_t v) {
         Dunmere::TAxes axes;
         axes.axes[3] = static_cast<int16_t>(v);
         return axes.encode(Msg::ActualAngularRate);
       },
       [](uint32_t v) { return Bytes{0x1B, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }},
      {"actual pressure", {}, 0, Msg::ActualPressure, EV_duGotActualPressure, 0x12,
       [](uint32_t v) { return Dunmere::TValue32{v * 10}.encode(); },
       [](uint32_t v) { return Bytes{0x12, 0, 0, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }},
      {"actual PWM", {}, 0, Msg::ActualPWMDutyCycle, EV_duGotActualPWMDutyCycle, 0x16,
       [](uint32_t v) { return Dunmere::TValue32{v}.encode(); },
       [](uint32_t v) { return Bytes{0x16, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    if (!row.request.empty()) REQUIRE(fromOem(rig, row.request, row.kind));
    eventClearAll();
    eventSetHandler(Bellhaven::eventHandler);
    // Wakes the loop below when nothing else comes.
    eventTimerStartPeriodic(2, EV_NO_MESSAGE, 10);
    readyState(1);
    const std::size_t before = rig.sent(row.message).size();
    // A bridge that was held up: its reader and its main loop go through the reports queued
    // meanwhile, each value a new one, far faster than the controller made them.
    const auto started = std::chrono::steady_clock::now();
    constexpr uint32_t kReports = 300;
    for (uint32_t v = 1; v <= kReports; ++v) {
      report(row.report, row.payload(v));
      eventDispatch();
    }
    const auto drained = std::chrono::steady_clock::now();
    // Then the loop serves what came and the bridge's own timer.
    while (std::chrono::steady_clock::now() < drained + std::chrono::milliseconds(300)) eventDispatch();
    eventTimerStop(2, EV_NO_MESSAGE);
    eventSetHandler(nullptr);
    const std::vector<proptest::TSent> sent = rig.host.sentTo(kClient, row.message);
    REQUIRE(sent.size() > before);
    const std::size_t count = sent.size() - before;
    const double drainMs = std::chrono::duration<double, std::milli>(drained - started).count();
    MESSAGE(std::string(row.what) << ": " << count << " messages for " << kReports << " reports drained in " << drainMs << " ms");
    // One at once and one a period while the backlog drained, the last value at the end.
    CHECK(count <= 2 + static_cast<std::size_t>(drainMs / Bellhaven::TReportPace::kPeriodMs));
    CHECK(sent.back().pg.data == row.sent(kReports));
    double shortestMs = 1e9;
    for (std::size_t i = before + 1; i < sent.size(); ++i)
      shortestMs = std::min(shortestMs, std::chrono::duration<double, std::milli>(sent[i].at - sent[i - 1].at).count());
    CHECK(shortestMs >= Bellhaven::TReportPace::kPeriodMs - 2);
  }
}

TEST_CASE("Modules reported while the controller service starts reach the OEM controller once it runs") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  modules();
  // Each handing-on of the report sends the system status twice (drivers, then solenoids) and
  // asks for one section per nozzle.
  const auto handedOn = [&] { return rig.sent(0x14).size() / 2; };
  const auto sectionRequests = [&] {
    std::size_t n = 0;
    for (const std::string& r : rig.requests()) n += r == "1017 002000" ? 1 : 0;
    return n;
  };
  for (const uint8_t starting : {0, 2}) {
    CAPTURE(static_cast<int>(starting));
    const std::size_t before = handedOn(), asked = sectionRequests();
    readyState(starting);
    Bellhaven::eventHandler(EV_duGotPulsaraModuleAndDriverInfo, 0);
    Bellhaven::eventHandler(EV_duGotNozzleSpacing, 0);
    CHECK(handedOn() == before);
    // Ready: the first event it serves hands the report on, from the cache, once.
    readyState(1);
    Bellhaven::eventHandler(EV_duGotPulsaraReady, 0);
    REQUIRE(handedOn() == before + 1);
    CHECK(rig.sent(0x14).back() == Bytes{0x14, 2, 32, 0xFF, 0, 0, 0xFF, 0});
    CHECK(dunmeretest::waitUntil([&] { return sectionRequests() == asked + 1; }, 3000));
    Bellhaven::eventHandler(EV_duGotNozzleSpacing, 0);
    Bellhaven::eventHandler(EV_duGotPulsaraReady, 0);
    CHECK(handedOn() == before + 1);
  }
  // Reported while running: handed on at once and not again.
  const std::size_t before = handedOn();
  Bellhaven::eventHandler(EV_duGotPulsaraModuleAndDriverInfo, 0);
  Bellhaven::eventHandler(EV_duGotNozzleSpacing, 0);
  CHECK(handedOn() == before + 1);
}

}  // TEST_SUITE
