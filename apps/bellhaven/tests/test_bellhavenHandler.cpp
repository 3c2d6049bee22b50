// The bridge's event handling in-process: alarm reports into the error list and the OEM
// controller's status, the list renewed where the controller forgets its alarms, the next-error
// walk, the error information of every alarm, the ready gate with the capabilities sent once, the
// disconnect, and the version and upload-progress answers.
#include <doctest/doctest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenHandler.h"
#include "apps/bellhaven/bellhavenLinks.h"
#include "apps/bellhaven/bellhavenOemState.h"
#include "apps/bellhaven/tests/bridgeRig.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/base/tests/vtLogCapture.h"

using namespace bridgetest;
using oem2test::Bytes;
namespace Msg = Dunmere::Msg;

namespace {

// Boom 0 with modules 1 and 2 of sixteen drivers each; driver d (1..32) sits in module
// (d - 1) / 16 + 1 at position (d - 1) % 16 + 1.
void twoModules() {
  // What earlier cases reported stays in the process-wide cache otherwise.
  dunmereClientObj().forgetBooms();
  report(Msg::NumberOfSections, Dunmere::TBoomValue16{0, 3}.encode());
  Dunmere::TModuleAndDriverInfo info;
  info.boom = 0;
  for (uint16_t m = 1; m <= 2; ++m) {
    Pulsara::TModuleInfo module(m);
    for (uint16_t p = 1; p <= 16; ++p) module.setDriverId(p, static_cast<uint16_t>((m - 1) * 16 + p));
    info.modules.push_back(module);
  }
  for (uint16_t d = 1; d <= 32; ++d) {
    info.drivers.emplace_back(d, static_cast<uint16_t>((d - 1) / 16 + 1), d, static_cast<uint16_t>((d - 1) % 16 + 1));
  }
  report(Msg::PulsaraModuleAndDriverInfo, info.encode());
}

void alarm(uint16_t alarmId, uint8_t flags, uint16_t id, uint32_t value = Dunmere::TAlarmStatus::kNoValue) {
  Dunmere::TAlarmStatus status;
  status.alarm = alarmId;
  status.flags = flags;
  status.id = id;
  status.value = value;
  report(Msg::AlarmStatus, status.encode());
}

uint32_t parameterOf(uint16_t alarmId, uint16_t element) { return static_cast<uint32_t>(element) << 16 | alarmId; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// A connection to glenrick that is never made: the links are only asked about the controller's.
class TIdleMuxClient : public DorezuDezez::IsobusMuxClient {
public:
  TIdleMuxClient() : IsobusMuxClient(1, "127.0.0.1") {}

protected:
  bool handleMessage(const DorezuDezez::TMuxPacket*) override { return false; }
};

DiagnosticErrorData::TErrorId error(int32_t alarmId, int32_t module, int32_t solenoid, int32_t relative) {
  return DiagnosticErrorData::TErrorId(alarmId, module, solenoid, relative);
}

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("alarm ids map to the OEM2 error codes") {
  const std::vector<std::pair<uint32_t, uint8_t>> rows = {
      {0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},     {8, 8},   {9, 9},
      {10, 10}, {11, 11}, {12, 0},  {18, 0},  {19, 12}, {20, 13}, {21, 14}, {22, 0}, {65535, 0},
  };
  for (const auto& row : rows) {
    CAPTURE(row.first);
    CHECK(Bellhaven::alarmIdToOemError(row.first) == row.second);
  }
}

TEST_CASE("error information of each kind of alarm from its module and driver records") {
  Dunmere::TModuleData module;
  module.setDiagValue(12345);  // V
  Dunmere::TDriverData driver(Pulsara::TDriverInfo(20, 2, 20, 4));
  driver.setDiagValue(1234);  // A
  struct Row {
    int32_t alarmId;
    Bytes info;
  };
  // Module index 1, solenoid index 20 in every record.
  const std::vector<Row> rows = {
      {0, {0}},
      {1, {1, 0, 0, 0, 0, 0, 0}},
      {2, {2, 0, 0, 0, 0, 0, 0}},
      {8, {8, 0, 0, 0, 0, 0, 0}},
      {9, {9, 0, 0, 0, 0, 0, 0}},
      {10, {10, 0, 0, 0, 0, 0, 0}},
      {20, {13, 0, 0, 0, 0, 0, 0}},
      {3, {3, 2, 4, 0xFF, 20, 0, 0}},
      {19, {12, 2, 4, 0xFF, 20, 0, 0}},
      {4, {4, 1, 0, 0, 0, 0x00, 0x7B}},  // 12345 / 100 = 123 as 16-bit big-endian
      {5, {5, 1, 0, 0, 0, 0x00, 0x7B}},
      {6, {6, 2, 4, 0xFF, 20, 0x00, 0x7B}},  // 1234 / 10 = 123
      {7, {7, 2, 4, 0xFF, 20, 0x00, 0x7B}},
      {11, {11, 1, 0, 0, 0, 0, 0}},
      {21, {14, 1, 0, 0, 0, 0, 0}},
      {12, {0, 12}},
      {18, {0, 18}},
      {22, {0, 22}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.alarmId);
    const TByteBuffer info = Bellhaven::errorInformation(error(row.alarmId, 1, 20, 4), module, driver);
    CHECK(Bytes(info.data(), info.data() + info.size()) == row.info);
  }
  // The last two bytes carry V / 100 (A / 10) over both bytes.
  module.setDiagValue(2560000);
  driver.setDiagValue(65536 * 10 + 300 * 10);
  const TByteBuffer high = Bellhaven::errorInformation(error(4, 1, 20, 4), module, driver);
  CHECK(Bytes(high.data() + 5, high.data() + 7) == Bytes{100, 0});
  const TByteBuffer low = Bellhaven::errorInformation(error(6, 1, 20, 4), module, driver);
  CHECK(Bytes(low.data() + 5, low.data() + 7) == Bytes{0x01, 0x2C});  // 65836 cut to 16 bits: 300
}

TEST_CASE("relative solenoid index: the position within its module and a walk that ends at the last module") {
  TBridgeRig rig;
  twoModules();
  const std::vector<std::pair<int32_t, int32_t>> rows = {{1, 1}, {16, 16}, {17, 1}, {20, 4}, {32, 16}, {40, 8}};
  for (const auto& row : rows) {
    CAPTURE(row.first);
    CHECK(Bellhaven::relativeSolenoidIndex(row.first) == row.second);
  }
}

TEST_CASE("alarm reports: the lines and a new active error added once with the active count to the OEM controller") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  twoModules();

  // A missing solenoid 20: module 2 from its driver record, position 4.
  alarm(3, 3, 20);
  std::string out = stdoutOf([] { Bellhaven::handleSystemAlarms(parameterOf(3, 20)); });
  CHECK(linesOf(out) == std::vector<std::string>{
                            "handleSystemAlarms param=1310723 eId=20 mId=2 rsId=4 sId=20 aId=3 e=1 s=1",
                            "activeAlarm = 3 eId = 20 mId = 2 rsId = 4 sId = 20",
                            "Added",
                            "activeAlarm = MissingSolenoidError=20",
                        });
  CHECK(Bellhaven::activeErrorList.size() == 1);
  CHECK(Bellhaven::activeErrorList.hasError(3, 2, 20));
  CHECK(rig.sent(0x14).back() == Bytes{0x14, 2, 32, 0xFF, 1, 0, 0xFF, 0});

  // The same report again: it exists and the list stays as it is.
  out = stdoutOf([] { Bellhaven::handleSystemAlarms(parameterOf(3, 20)); });
  CHECK(out.find("Exist\n") != std::string::npos);
  CHECK(out.find("Added") == std::string::npos);
  CHECK(Bellhaven::activeErrorList.size() == 1);

  // A module alarm with its value; reported present but not active, it is not added.
  alarm(4, 1, 1, 12345);
  out = stdoutOf([] { Bellhaven::handleSystemAlarms(parameterOf(4, 1)); });
  CHECK(linesOf(out) == std::vector<std::string>{
                            "handleSystemAlarms param=65540 eId=1 mId=1 rsId=1 sId=1 aId=4 e=1 s=0",
                            "activeAlarm = HighVoltageLimitError s=0 V=12345",
                        });
  CHECK(Bellhaven::activeErrorList.size() == 1);

  // Now active, and a low-current alarm of driver 5 with its value.
  alarm(4, 3, 1, 12345);
  alarm(7, 3, 5, 321);
  out = stdoutOf([] {
    Bellhaven::handleSystemAlarms(parameterOf(4, 1));
    Bellhaven::handleSystemAlarms(parameterOf(7, 5));
  });
  CHECK(out.find("activeAlarm = 4 eId = 1 mId = 1 rsId = 1 sId = 1\nAdded\n") != std::string::npos);
  CHECK(out.find("activeAlarm = LowCurrentLimitError s=1 A=321\n") != std::string::npos);
  CHECK(Bellhaven::activeErrorList.size() == 3);
  // One ignored error leaves two active.
  Bellhaven::activeErrorList.ignoreCurrent();
  alarm(11, 3, 2);
  out = stdoutOf([] { Bellhaven::handleSystemAlarms(parameterOf(11, 2)); });
  CHECK(out.find("activeAlarm = DriverCommunicationError\n") != std::string::npos);
  // Module 2 silent: it and its drivers are out of the count.
  CHECK(rig.sent(0x14).back() == Bytes{0x14, 1, 16, 0xFF, 3, 0, 0xFF, 0});

  // An alarm number beyond the controller's slots has an empty record: no line by id, nothing added.
  out = stdoutOf([] { Bellhaven::handleSystemAlarms(parameterOf(30, 9)); });
  CHECK(linesOf(out) == std::vector<std::string>{"handleSystemAlarms param=589854 eId=9 mId=9 rsId=1 sId=1 aId=0 e=1 s=0"});
  CHECK(Bellhaven::activeErrorList.size() == 4);
  // The process-wide cache keeps module 2's alarm for the cases after this one: it answers again.
  alarm(11, 1, 2);
}

TEST_CASE("system status: an alarm that is over leaves the count and a module that stops answering takes its drivers out") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  twoModules();
  const auto status = [&] {
    const Bytes last = rig.sent(0x14).empty() ? Bytes() : rig.sent(0x14).back();
    return last.size() >= 5 ? std::vector<int>{last[1], last[2], last[4]} : std::vector<int>();
  };
  const auto handle = [](uint16_t alarmId, uint16_t element) {
    stdoutOf([&] { Bellhaven::handleSystemAlarms(parameterOf(alarmId, element)); });
  };
  const struct {
    uint16_t alarm;
    uint8_t flags;
    uint16_t id;
    std::vector<int> status;  // modules, drivers, active errors
  } steps[] = {
      {3, 3, 20, {2, 32, 1}},  // a missing solenoid
      {3, 1, 20, {2, 32, 0}},  // over (or reset): out of the count
      {11, 3, 2, {1, 16, 1}},  // module 2 silent: its sixteen drivers too
      {11, 1, 2, {2, 32, 0}},  // it answers again
  };
  for (const auto& step : steps) {
    CAPTURE(step.alarm);
    CAPTURE(static_cast<int>(step.flags));
    alarm(step.alarm, step.flags, step.id);
    handle(step.alarm, step.id);
    CHECK(status() == step.status);
  }
  CHECK(Bellhaven::activeErrorList.size() == 0);
}

TEST_CASE("a new numbering of the controller's nozzle system renews the errors it finds again after it") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  twoModules();
  const auto raised = [](uint16_t alarmId, uint16_t element) {
    alarm(alarmId, 3, element);
    stdoutOf([&] { Bellhaven::handleSystemAlarms(parameterOf(alarmId, element)); });
  };
  raised(11, 2);  // module 2 silent
  raised(3, 20);  // a missing solenoid
  raised(4, 1);   // module 1's voltage
  alarm(8, 3, Dunmere::TAlarmStatus::kNoId);
  stdoutOf([] { Bellhaven::handleSystemAlarms(8); });  // no pressure sensor
  Bellhaven::activeErrorList.ignoreCurrent();  // the silent module's error
  REQUIRE(Bellhaven::activeErrorList.size() == 4);

  // The start-up data of the connection: nothing was forgotten.
  Bellhaven::eventHandler(EV_duGotServerSerialNumber, 0);
  CHECK(Bellhaven::activeErrorList.size() == 4);
  // Once more on the same connection: the bus was numbered anew (whoever reset it).
  const std::string out = stdoutOf([] { Bellhaven::eventHandler(EV_duGotServerSerialNumber, 0); });
  CHECK(out.find("numbered its nozzle system anew: 2 errors") != std::string::npos);
  CHECK(Bellhaven::activeErrorList.size() == 2);
  CHECK(Bellhaven::activeErrorList.hasError(3, 2, 20));
  CHECK(Bellhaven::activeErrorList.hasError(8, 0, 1));
  CHECK(rig.sent(0x14).back() == Bytes{0x14, 1, 16, 0xFF, 2, 0, 0xFF, 0});  // 2 active, none ignored
  // What the numbering finds again comes after its start-up data, and counts again.
  raised(11, 2);
  CHECK(Bellhaven::activeErrorList.size() == 3);
  CHECK(rig.sent(0x14).back()[4] == 3);
  alarm(11, 1, 2);  // the process-wide cache: module 2 answers again for the cases after this one
}

TEST_CASE("a new numbering of the controller's nozzle system: what the OEM controller set up goes to the controller again") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  readyState(1);
  const auto modeRequests = [&] {
    std::size_t n = 0;
    for (const std::string& r : rig.requests()) n += r == "1104 01" ? 1 : 0;
    return n;
  };
  // The start-up data of the connection, then the OEM controller's mode 2 (the controller's 1).
  Bellhaven::eventHandler(EV_duGotServerSerialNumber, 0);
  rig.host.receive(oem2test::kClient, {0x10, 2});
  REQUIRE(dunmeretest::waitUntil(
      [&] { return !rig.server.noticesOf(IsoFriendly::Oem2Server::NotifyOperatingMode).empty(); }));
  Bellhaven::eventHandler(EV_isoFriendlyOem2ClientOperatingMode, oem2test::kClient);
  REQUIRE(dunmeretest::waitUntil([&] { return modeRequests() == 1; }, 3000));

  // Each numbering that ends on the same connection (the second network's start, a reset of the
  // driver bus) set the controller's mode to 0 before it pushed its start-up data once more.
  for (std::size_t push = 2; push <= 3; ++push) {
    CAPTURE(push);
    stdoutOf([] { Bellhaven::eventHandler(EV_duGotServerSerialNumber, 0); });
    CHECK(dunmeretest::waitUntil([&] { return modeRequests() == push; }, 3000));
  }

  // Once the OEM controller's session has ended nothing goes again.
  Bellhaven::oemStateForget();
  stdoutOf([] { Bellhaven::eventHandler(EV_duGotServerSerialNumber, 0); });
  Bellhaven::eventHandler(EV_duGotNozzleSpacing, 0);
  dunmereClientObj().requestPulsaraReady();
  REQUIRE(dunmeretest::waitUntil([&] { return !rig.requests().empty() && rig.requests().back() == "1001"; }, 3000));
  CHECK(modeRequests() == 3);
}

TEST_CASE("the connection to the controller lost: its errors go at once and the next connection's reports stay") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  twoModules();
  const auto raised = [](uint16_t alarmId, uint16_t element) {
    alarm(alarmId, 3, element);
    stdoutOf([&] { Bellhaven::handleSystemAlarms(parameterOf(alarmId, element)); });
  };
  raised(11, 2);
  TIdleMuxClient remote;
  TIdleMuxClient own;
  Bellhaven::TBridgeLinks links(remote, [] { return false; }, own, [] { return false; });
  stdoutOf([&] { links.handle(EV_bridgeLinkLost, Bellhaven::LinkController); });
  CHECK(Bellhaven::activeErrorList.size() == 0);
  CHECK(rig.sent(0x14).back()[4] == 0);
  // The controller answers again and tells its standing alarms before the bridge's next tick
  // finds the connection made.
  raised(11, 2);
  raised(11, 1);
  const std::string out = stdoutOf([&] { links.handle(EV_bridgeLinkTick, 0); });
  REQUIRE(out.find("Ard Moor is back after") != std::string::npos);
  CHECK(Bellhaven::activeErrorList.size() == 2);
  CHECK(rig.sent(0x14).back()[4] == 2);
  alarm(11, 1, 1);
  alarm(11, 1, 2);
}

TEST_CASE("the controller service away: no module answers and no pressure or PWM is confirmed while the solenoid count stays") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  rig.server.setDriversDetected(2);
  rig.server.setSolenoidsDetected(32);
  rig.server.setActualPressure(2490);
  rig.server.setActualPwm(508);
  Bellhaven::controllerAway();
  CHECK(rig.sent(0x14).back() == Bytes{0x14, 0, 32, 0xFF, 0, 0, 0xFF, 0});
  CHECK(rig.sent(0x12).back() == Bytes{0x12, 0, 0, 0, 0});
  CHECK(rig.sent(0x16).back() == Bytes{0x16, 0, 0});
}

TEST_CASE("next error: with A then B and A current the OEM controller gets B and then A and an empty list gets nothing") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  Bellhaven::handleNextErrorRequest();
  CHECK(rig.sent(0x15).empty());

  twoModules();
  alarm(4, 3, 1, 12345);  // module 1's value
  Bellhaven::activeErrorList.addError(error(1, 1, 1, 1));  // A, current
  Bellhaven::activeErrorList.addError(error(4, 1, 1, 1));  // B
  VtLogCapture log("cIsoFriendlyOem2Server", LEV_DEBUG);
  Bellhaven::handleNextErrorRequest();
  Bellhaven::handleNextErrorRequest();
  REQUIRE(rig.sent(0x15).size() == 2);
  CHECK(rig.sent(0x15)[0] == Bytes{0x15, 4, 1, 0, 0, 0, 0x00, 0x7B});
  CHECK(rig.sent(0x15)[1] == Bytes{0x15, 1, 0, 0, 0, 0, 0, 0});
  const std::vector<std::string> lines = log.lines();
  auto logged = [&](const std::string& text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  CHECK(logged("EV_isoFriendlyOem2ClientNextErrorReq caId=1 cmIx=1 cV=12345 cA=0"));
  CHECK(logged("EV_isoFriendlyOem2ClientNextErrorReq naId=4 nmIx=1 nV=12345 nA=0"));
}

TEST_CASE("ready gate: dropped before the controller service is ready and served always in state 2 and fully in state 1") {
  TBridgeRig rig;
  REQUIRE(rig.connected);
  Bellhaven::activeErrorList.addError(error(1, 1, 1, 1));
  VtLogCapture log("cMain", LEV_INFO);

  readyState(0);
  Bellhaven::eventHandler(EV_isoFriendlyOem2ClientNextErrorReq, oem2test::kClient);
  Bellhaven::eventHandler(EV_isoFriendlyOem2ClientNextErrorReq, oem2test::kClient);
  CHECK(rig.sent(0x15).empty());
  std::size_t notReady = 0;
  for (const std::string& l : log.lines()) notReady += l.find("Ard Moor not initialized yet") != std::string::npos;
  CHECK(notReady == 1);  // at most once a second

  readyState(2);
  Bellhaven::eventHandler(EV_isoFriendlyOem2ClientNextErrorReq, oem2test::kClient);
  CHECK(rig.sent(0x15).size() == 1);
  CHECK(rig.requests().empty());  // no capabilities outside state 1

  readyState(1);
  Bellhaven::eventHandler(EV_duGotNozzleSpacing, 0);
  Bellhaven::eventHandler(EV_isoFriendlyOem2ClientNextErrorReq, oem2test::kClient);
  CHECK(rig.sent(0x15).size() == 2);
  CHECK(rig.requests(1) == std::vector<std::string>{"1165 07000000"});  // once, with 7

  readyState(7);  // undefined: nowhere
  Bellhaven::eventHandler(EV_isoFriendlyOem2ClientNextErrorReq, oem2test::kClient);
  CHECK(rig.sent(0x15).size() == 2);
}

TEST_CASE("the OEM controller's departure: its session ends with the GUI not ready and the capabilities without its pressure and locations") {
  // Its time-out while glenrick was heard (here without a link that could have been away), seen
  // by the look at it a little later, or by its return before that look: a controller that was
  // silent for its whole time-out left, and comes anew.
  const std::vector<std::pair<const char*, uint32_t>> rows = {{"the look after the time-out", EV_oemSessionHoldCheck},
                                                              {"back before the look", EV_isoFriendlyOem2ClientConnected}};
  for (const auto& row : rows) {
    CAPTURE(std::string(row.first));
    TBridgeRig rig;
    readyState(1);
    rig.host.receive(oem2test::kClient, {0x60, 3});
    REQUIRE(dunmeretest::waitUntil([&] { return !rig.server.clientSession().empty(); }));
    Bellhaven::extPressureReceived = true;
    Bellhaven::locationStatusRequested = true;
    Bellhaven::sendClientCapabilities();
    Bellhaven::clientCapabilitiesPending = false;
    bool keptMeanwhile = false;
    const std::string out = stdoutOf([&] {
      Bellhaven::eventHandler(EV_isoFriendlyOem2ClientDisconnected, oem2test::kClient);
      keptMeanwhile = Bellhaven::locationStatusRequested && !rig.server.clientSession().empty();
      // The server's client gone, or back.
      if (row.second == EV_oemSessionHoldCheck) rig.server.setClientAddress(oem2test::kSecondMaker);
      Bellhaven::eventHandler(row.second, oem2test::kClient);
    });
    CHECK(keptMeanwhile);
    CHECK(out.find("EV_isoFriendlyOem2ClientDisconnected\n") != std::string::npos);
    CHECK(out.find(" left: its session ends") != std::string::npos);
    CHECK(out.find("its session goes on") == std::string::npos);
    CHECK(rig.server.clientSession().empty());
    CHECK_FALSE(Bellhaven::extPressureReceived);
    CHECK_FALSE(Bellhaven::locationStatusRequested);
    // The capabilities sent next have neither.
    Bellhaven::sendClientCapabilities();
    CHECK(rig.requests(3) == std::vector<std::string>{"1165 1F000000", "1188 00", "1165 07000000"});
  }
}

TEST_CASE("interface version and driver upload progress go to the OEM controller") {
  // The suite version file is read once per process, at the first request.
  const std::string system = clSystemDir();
  ::mkdir((clBaseDir()).c_str(), 0755);
  ::mkdir(system.c_str(), 0755);
  std::ofstream(system + "/suite_version.txt") << "CORRIMA-Ver-1_40a\n";

  TBridgeRig rig;
  REQUIRE(rig.connected);
  readyState(0);
  Bellhaven::eventHandler(EV_isoFriendlyOem2ClientInterfaceVersionReq, oem2test::kClient);
  CHECK(rig.sent(0x00) == std::vector<Bytes>{{0x00, 1, 40, 'a'}});
  CHECK(rig.sent(0x02) == std::vector<Bytes>{{0x02, 0, 0, 'a'}});

  Dunmere::TDriverUploadProgress progress;
  progress.boom = 0;
  Dunmere::TUploadProgress network;
  network.filesUploaded = 2;
  network.filesTotal = 5;
  network.failedUploads = 1;
  network.bytesSent = 250;
  network.bytesTotal = 1000;
  network.finished = false;
  progress.networks = {network, network};
  report(Msg::DriverUploadProgress, progress.encode());
  const Dunmere::TUploadProgress total = dunmereClientObj().getDriverUploadProgressTotal(0);
  Bellhaven::eventHandler(EV_duGotDriverUploadProgress, 0);
  REQUIRE(rig.sent(0x30).size() == 1);
  CHECK(rig.sent(0x30)[0] == Bytes{0x30, static_cast<uint8_t>(total.progress >> 8), static_cast<uint8_t>(total.progress),
                                   4, 10, 2});
}

}  // TEST_SUITE
