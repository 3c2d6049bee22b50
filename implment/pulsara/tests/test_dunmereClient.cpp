// Dunmere client: reports into the cache and out as the program's events, broken reports, requests.
#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <utility>

#include "base/tests/eventRecorder.h"
#include "implment/pulsara/tests/dunmereTestSupport.h"

using namespace Dunmere;
using dunmeretest::feed;

namespace {

using Events = std::vector<EventRecorder::Event>;

// A client that is never connected: reports are handed to it directly.
struct Fixture {
  EventRecorder events;
  DunmereClient_VLevents client{0, nullptr, dunmeretest::terminalEvents()};
};

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("before any report every getter is neutral") {
  Fixture f;
  const DunmereClient& c = f.client;
  CHECK(c.getPulsaraReadyStatus() == 0);
  CHECK(c.getServerRateAdjust() == 1000);
  CHECK(c.getNozzleSpacing() == 0);
  CHECK(c.getOperationMode() == 0);
  CHECK(c.getBoomSectionCount(0) == 0);
  CHECK(c.getBoomSectionCountOrError(0) == -1);
  CHECK(c.getModuleData(0, 1).getSourceAddress() == -1);
  CHECK(c.getModuleData(0, 1).getDiagValue() == 0);
  CHECK(c.getDriverUploadProgressTotal(0) == TUploadProgress());
  CHECK(c.getDriverUploadProgressTotal(0).finished);
  CHECK(c.getAlarmStatus(3) == TAlarmState{3, 1, 0});
  CHECK(c.getAlarmStatus(22) == TAlarmState{0, 1, 0});
  CHECK(c.getBoomInterfaceVersion(1, 0).empty());
  CHECK(c.getDebugLogCounter(3) == 0);
}

TEST_CASE("each report posts its event with its parameter") {
  Fixture f;
  feed(f.client, Msg::BoomConfiguration, "01 18 00 03 00");  // makes booms 0 and 1
  f.events.drain();
  const struct {
    uint16_t id;
    const char* payload;
    uint32_t event;
    uint32_t parameter;
  } cases[] = {
      {1000, "01", 188, 0},
      {1003, "02 41 42", 189, 0},
      {1005, "01 01", 191, 0},
      {1012, "01 00 00 00 00", 194, 1},
      {1013, "01 07 00 00 00 00 00 0C 00 00 00 00 00", 195, 12 * 65536 + 1},
      {1014, "01 00 00 00 00", 196, 1},
      {1015, "01 00", 197, 1},
      {1016, "01 03 00", 198, 1},
      {1019, "01 01 00 08", 199, 1},
      {1049, "E8 03 00 00", 210, 0},
      {1100, "07 00 00 00", 227, 0},
      {1103, "02", 228, 0},
      {1107, "05", 229, 1},
      {1113, "E8 03 00 00 88 13 00 00", 231, 0},
      {1123, "01 00 00", 236, 0},
      {1128, "01 00 00 00 00 00 00 00 00", 238, 0},
      {1137, "01 00 00", 240, 0},
      {1139, "", 250, 0},
      {1141, "01", 256, 1},
      {1145, "00 04 00 03 07 00 2C 01 00 00", 257, 7 * 65536 + 4},
      {1145, "00 08 00 03", 257, 8},
      {1157, "01 00", 258, 1},
      {1160, "07 00 00 00 D2 04 00 00", 243, 0},
      {1163, "01 00 00", 237, 0},
      {1183, "01 00 00 00", 255, 0},
      {1185, "01", 259, 1},
      {1200, "01", 248, 0},
  };
  for (const auto& c : cases) {
    CAPTURE(c.id);
    feed(f.client, c.id, c.payload);
    CHECK(f.events.drain() == Events{{c.event, c.parameter}});
  }
  CHECK(f.client.getServerRateAdjust() == 1234);
  CHECK(f.client.getTurnCompensationActive());
  CHECK(f.client.getPWMFrequency() == 1000);
  CHECK(f.client.getTargetPressureRangeMax() == 5000);
  CHECK(f.client.getServerSerialNumber() == "AB");
}

TEST_CASE("the process-wide client posts the terminal program's numbers unless told otherwise") {
  // Nothing set before its first use: the table is the terminal program's.
  CHECK(Dunmere::defaultClientEvents() == dunmeretest::terminalEvents());
  dunmeretest::processController();  // built towards the same end as every case that uses it
  EventRecorder events;
  DunmereClient_VLevents& client = dunmereClientObj();
  const struct {
    uint16_t id;
    const char* payload;
    uint32_t event;
    uint32_t parameter;
  } cases[] = {{1000, "01", 188, 0}, {1185, "01", 259, 1}, {1145, "00 08 00 03", 257, 8}, {1049, "E8 03 00 00", 210, 0}};
  for (const auto& c : cases) {
    CAPTURE(c.id);
    feed(client, c.id, c.payload);
    CHECK(events.drain() == Events{{c.event, c.parameter}});
  }
  // At the priority the program sets: before an event that waited at the default level.
  eventPost(2, 9999, 0);
  dunmereClientSetEventPriority(0);
  dunmereClientSetEventPriority(-1);  // no such level: ignored
  feed(client, 1000, "02");
  dunmereClientSetEventPriority(2);
  CHECK(events.drain() == Events{{188, 0}, {9999, 0}});
}

TEST_CASE("a broken report changes nothing and posts nothing") {
  Fixture f;
  feed(f.client, Msg::BoomConfiguration, "00 18 00 03 00");
  feed(f.client, Msg::PulsaraModuleAndDriverInfo, "00 01 00 00 00 0B 05 00 01 01 20 00 01 00 00 00");
  feed(f.client, Msg::TargetPressure, "B8 0B 00 00");
  feed(f.client, Msg::ServerSerialNumber, "03 41 42 43");
  f.events.drain();
  const struct {
    uint16_t id;
    const char* payload;
  } cases[] = {
      {1000, ""},
      {1003, "05 41 42"},
      {1004, "00 19 00 04"},
      {1012, "00 01 00 00 00 07 05 00 10 27"},
      {1014, "00 02 00 00 00 0B 05 00 01 01 20 00 01 00 00 00"},
      {1014, "00 01 00 00 00 0B 05 00 01 01 20 00 01 05 41 00 00"},
      {1015, "00 02 01 41"},
      {1019, "00 04 00 01 02 03"},
      {1022, "F4 01 00"},
      {1101, "00 00 00 00"},  // a request number is no report
      {1110, "00 00"},
      {1123, "00 02 00 01 00 04 00 64 00 64 00"},
      {1137, "00 11 00 00 00 00 00"},
      {1145, "00 04 00"},
      {1157, "00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {1160, "01 00 00 00"},
      {1163, "00 01 00 01 00 04 00"},
      {1193, "02 03 41 42 43"},
      {1196, "01 05 41"},
      {1197, "01 00 02 00"},
      {1999, "00"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.id);
    CAPTURE(c.payload);
    feed(f.client, c.id, c.payload);
    CHECK(f.events.drain().empty());
  }
  CHECK(f.client.getBoomLocationCount(0) == 24);
  CHECK(f.client.getBoomSectionCount(0) == 3);
  CHECK(f.client.getBoomModuleCount(0) == 1);
  CHECK(f.client.getModuleData(0, 5).getSourceAddress() == 0x20);
  CHECK(f.client.getTargetPressure() == 3000);
  CHECK(f.client.getServerSerialNumber() == "ABC");
  CHECK(f.client.getServerRateAdjust() == 1000);
  CHECK(f.client.getDebugLogRecordTypes().empty());
}

TEST_CASE("boom records: created on demand with section lists sized and filled") {
  Fixture f;
  DunmereClient& c = f.client;
  feed(c, Msg::LocationsPrSection, "01 03 00 08 08 06");  // before any 1004 or 1016
  CHECK(c.getLocationsPerSection(1) == std::vector<uint16_t>{8, 8, 6});
  CHECK(c.getBoomSectionCountOrError(0) == 0);
  feed(c, Msg::NumberOfSections, "01 05 00");
  CHECK(c.getLocationsPerSection(1) == std::vector<uint16_t>{8, 8, 6, 0, 0});
  feed(c, Msg::LocationsPrSection, "01 02 00 04 04");  // a shorter list overwrites the first entries
  CHECK(c.getLocationsPerSection(1) == std::vector<uint16_t>{4, 4, 6, 0, 0});
  feed(c, Msg::BoomConfiguration, "01 10 00 02 00");
  CHECK(c.getLocationsPerSection(1) == std::vector<uint16_t>{4, 4});
  CHECK(c.getBoomLocationCount(1) == 16);
  feed(c, Msg::BoomInterfaceVersion, "01 02 03 31 2E 30 03 31 2E 31");
  CHECK(c.getBoomInterfaceVersion(1, 1) == "1.1");
  // Module reports for a boom never reported are dropped.
  feed(c, Msg::PulsaraModuleAndDriverInfo, "05 01 00 00 00 07 01 00 01 01 20 00");
  CHECK(c.getBoomModuleCount(5) == 0);
  CHECK(c.getBoomSectionCountOrError(5) == -1);
  feed(c, Msg::ActualAngularRate, "01 6A FF 02 00 03 00 04 00");
  CHECK(c.getBoomAngularRate(1, 0) == -150);
  CHECK(c.getBoomAngularRateInUse(1) == 4);
  feed(c, Msg::SectionStatus, "01 11 00 55 55 55 55 FD FF FF FF");
  CHECK(c.getBoomSectionStatus(1) == std::vector<uint32_t>{0x55555555u, 0xFFFFFFFDu});
  feed(c, Msg::DriverUploadProgress,
       "01 02 00 00 00 00 00 64 00 00 00 90 01 00 00 01 00 00 00 00 00 2C 01 00 00 90 01 00 00 00");
  const TUploadProgress total = c.getDriverUploadProgressTotal(1);
  CHECK(total.progress == 500);
  CHECK_FALSE(total.finished);
  feed(c, Msg::ActualPwmProfile, "01 02 00 01 00 04 00 C8 00 C8 00 05 00 08 00 C8 00 2C 01 01 00 01 00 04 00 00");
  const TValueProfile pwm = c.getActualPwmProfile(1);
  REQUIRE(pwm.sectionCount() == 2);
  CHECK(pwm.sectionByIndex(0).getLimitState() == TValueProfile::kAtLowerLimit);
  CHECK(pwm.sectionByIndex(1).getEndValue() == 300);
  feed(c, Msg::ActualApplRateProfile, "01 01 00 01 00 04 00 64 00 00 00 90 01 00 00");
  CHECK(c.getActualApplRateProfile(1).getRate(2) == 200);
}

TEST_CASE("module and driver records keep their measured values and alarms") {
  Fixture f;
  DunmereClient& c = f.client;
  feed(c, Msg::BoomConfiguration, "00 18 00 03 00");
  // Module 5 (source address 0xC8) with driver 12 at position 1; driver 12.
  feed(c, Msg::PulsaraModuleAndDriverInfo,
       "00 01 00 01 00 0D 05 00 01 02 C8 01 01 00 00 01 0C 00 0A 0C 00 05 00 03 00 01 02 C8");
  CHECK(c.getModuleData(0, 5).getSourceAddress() == 200);
  CHECK(c.getModuleData(0, 5).getDriverId(1) == 12);
  CHECK(c.getDriverData(0, 12).getLetterChar() == 'B');
  feed(c, Msg::PulsaraModuleAndDriverData, "00 01 00 02 00 07 05 00 D2 04 00 00 07 0C 00 09 00 00 00 07 63 00 01 00 00 00");
  CHECK(c.getModuleData(0, 5).getDiagValue() == 1234);
  CHECK(c.getDriverData(0, 12).getDiagValue() == 9);
  CHECK(c.getBoomDriverCount(0) == 1);  // driver 99 is not known: nothing is made for it
  feed(c, Msg::SinglePulsaraModuleAndDriverData, "00 05 00 E8 03 00 00 0C 00 0B 00 00 00");
  CHECK(c.getModuleData(0, 5).getDiagValue() == 1000);
  CHECK(c.getDriverData(0, 12).getDiagValue() == 11);

  feed(c, Msg::AlarmStatus, "00 03 00 03 0C 00");
  CHECK(c.getDriverData(0, 12).getSolenoidAlarm() == 1);
  CHECK(c.getAlarmStatus(3) == TAlarmState{3, 1, 1});
  feed(c, Msg::AlarmStatus, "00 06 00 03 0C 00 2C 01 00 00");
  CHECK(c.getDriverData(0, 12).getDiagValue() == 300);
  CHECK(c.getDriverData(0, 12).getCurrentAlarm() == 1);
  CHECK(c.getDriverData(0, 12).getAlarmValues().at(6) == 300);
  feed(c, Msg::AlarmStatus, "00 04 00 03 07 00 2C 01 00 00");  // module 7 is not known
  CHECK(c.getAlarmStatus(4).active == 1);
  CHECK(c.getBoomModuleCount(0) == 1);
  feed(c, Msg::AlarmStatus, "00 0B 00 01 05 00");
  CHECK(c.getModuleData(0, 5).getCommunicationAlarm() == 0);
  CHECK(c.getAlarmStatus(11) == TAlarmState{11, 1, 0});

  // A new 1014 replaces the record fields but keeps the values and alarms.
  feed(c, Msg::PulsaraModuleAndDriverInfo, "00 00 00 01 00 0A 0C 00 06 00 04 00 02 00 C9");
  const TDriverData driver = c.getDriverData(0, 12);
  CHECK(driver.getModuleId() == 6);
  CHECK(driver.getLetter() == 0);
  CHECK(driver.getDiagValue() == 300);
  CHECK(driver.getSolenoidAlarm() == 1);
  CHECK(c.getModuleData(0, 5).getId() == 5);  // absent from the report: it stays

  feed(c, Msg::AlarmStatus, "00 0B 00 03 05 00");  // module 5 stops answering
  CHECK(c.getModuleData(0, 5).getCommunicationAlarm() == 1);
  feed(c, Msg::AlarmStatus, "00 04 00 03 05 00 40 1F 00 00");
  CHECK(c.getModuleData(0, 5).getVoltageAlarm() == 1);

  f.events.drain();
  c.resetAlarms(0);  // not connected: nothing is sent, but the slots are cleared
  CHECK(c.getAlarmStatus(3) == TAlarmState{3, 1, 0});
  CHECK(c.getAlarmStatus(6).active == 0);
  // With the slots the boom's records: the controller reports again what still holds. The missing
  // solenoid stays, as the controller keeps it out of the usable locations.
  CHECK(c.getModuleData(0, 5).getCommunicationAlarm() == 0);
  CHECK(c.getModuleData(0, 5).getVoltageAlarm() == 0);
  CHECK(c.getDriverData(0, 12).getCurrentAlarm() == 0);
  CHECK(c.getDriverData(0, 12).getSolenoidAlarm() == 1);
  CHECK(c.getModuleData(0, 5).getDiagValue() == 8000);  // the values stay
}

TEST_CASE("debug-log reports go out as signals") {
  Fixture f;
  DunmereClient& c = f.client;
  stdlibHelpers::TStringList names;
  std::vector<std::pair<std::string, bool>> states;
  std::vector<bool> active;
  std::vector<bool> moved;
  std::vector<uint32_t> counters;
  libbase::Slot<stdlibHelpers::TStringList> onNames([&](stdlibHelpers::TStringList list) { names = list; });
  libbase::Slot<std::string, bool> onState([&](std::string name, bool on) { states.emplace_back(name, on); });
  libbase::Slot<bool> onActive([&](bool on) { active.push_back(on); });
  libbase::Slot<bool> onMoved([&](bool ok) { moved.push_back(ok); });
  libbase::Slot<unsigned int, unsigned int, unsigned int, bool> onCounters(
      [&](unsigned a, unsigned b, unsigned n, bool m) { counters = {a, b, n, m ? 1u : 0u}; });
  c.debugLogRecordTypesSignal.connect(&onNames);
  c.debugLogRecordTypeStateSignal.connect(&onState);
  c.debugLogActiveSignal.connect(&onActive);
  c.debugLogFilesMovedSignal.connect(&onMoved);
  c.debugLogCountersSignal.connect(&onCounters);
  feed(c, Msg::DebugLogRecordTypes, "03 04 70 72 65 73 00 04 66 6C 6F 77");
  feed(c, Msg::DebugLogRecordTypeState, "02 04 66 6C 6F 77");
  feed(c, Msg::DebugLogActive, "02");  // only 1 counts as active
  feed(c, Msg::DebugLogActive, "01");
  feed(c, Msg::DebugLogFilesMoved, "01");
  feed(c, Msg::DebugLogCounters, "03 00 14 00 07 00 01");
  CHECK(names == stdlibHelpers::TStringList{"pres", "flow"});
  CHECK(c.getDebugLogRecordTypes() == names);
  CHECK(states == std::vector<std::pair<std::string, bool>>{{"flow", true}});
  CHECK(c.getDebugLogRecordTypeStates().at("flow"));
  CHECK(active == std::vector<bool>{false, true});
  CHECK(c.getDebugLogActive());
  CHECK(moved == std::vector<bool>{true});
  CHECK(counters == std::vector<uint32_t>{3, 20, 7, 1});
  CHECK(c.getDebugLogCounter(1) == 20);
  CHECK(c.getDebugLogCountersFlag());
  CHECK(f.events.drain().empty());  // signals, no events
}

TEST_CASE("a controller that goes leaves the cache but not its readiness, and the next one is reached by connecting again") {
  std::unique_ptr<dunmeretest::RecordingServer> server(new dunmeretest::RecordingServer);
  REQUIRE(server->startServer(false));
  const int port = server->getPort();
  DunmereClient client(port);
  REQUIRE(dunmeretest::waitUntil([&] { return client.connectSocket(); }));
  dunmeretest::feed(client, 1000, "01");
  dunmeretest::feed(client, 1116, "D2040000");  // actual pressure 1234
  REQUIRE(client.getPulsaraReadyStatus() == 1);

  server.reset();
  REQUIRE(dunmeretest::waitUntil([&] { return !client.isConnected(); }));
  CHECK(client.getPulsaraReadyStatus() == 0);
  CHECK(client.getActualPressure() == 1234);

  server.reset(new dunmeretest::RecordingServer(port));
  REQUIRE(server->startServer(false));
  REQUIRE(dunmeretest::waitUntil([&] { return client.connectSocket(); }));
  client.setClientCapabilities(3);
  CHECK(server->waitForLines(1));
  CHECK(server->lines().front().compare(0, 5, "1165 ") == 0);
}

TEST_CASE("every request packs byte for byte on the connection") {
  dunmeretest::RecordingServer server;
  REQUIRE(server.startServer(false));
  DunmereClient client(server.getPort());
  REQUIRE(dunmeretest::waitUntil([&] { return client.connectSocket(); }));

  Pulsara::TFlowRateProfile flow(1000, 24, true);
  flow.setFlowRate(5, 8, 1000);  // every segment at the standard rate
  Pulsara::TApplicationRateProfile rate;
  rate.setApplRate(1, 2, 10, 20);
  Pulsara::TPwmRangeProfile pwm;
  pwm.setPwm(1, 2, 300, 310);
  BitArray sections;
  sections.setSize(3);
  sections.set(1, true);
  const std::vector<std::pair<std::function<void()>, std::string>> requests = {
      {[&] { client.requestPulsaraReady(); }, "1001"},
      {[&] { client.requestModuleAndDriverData(1); }, "1009 01"},
      {[&] { client.requestModuleVersion(1, 7); }, "1010 010700"},
      {[&] { client.requestModuleAndDriverInfo(0); }, "1011 00"},
      {[&] { client.setNumberOfSections(0, 9); }, "1017 000900"},
      {[&] { client.setLocationsPerSection(0, 0xFFFF, 8); }, "1020 00FFFF08"},
      {[&] { client.setNozzleSpacing(500); }, "1023 F4010000"},
      {[&] { client.setLowCurrentLimit(7); }, "1080 07000000"},
      {[&] { client.setOrientation(7); }, "1101 07000000"},
      {[&] { client.setOperationMode(3); }, "1104 03"},
      {[&] { client.setSectionStates(sections, 1); }, "1106 01030002000000"},
      {[&] { client.sectionStatesSlot.emit(sections); }, "1106 00030002000000"},
      {[&] { client.setTurnCompensationActive(true); }, "1108 01"},
      {[&] { client.setTargetPressure(3000); }, "1111 B80B0000"},
      {[&] { client.setTargetPressureRange(1000, 5000); }, "1114 E803000088130000"},
      {[&] { client.setTargetDutyCycle(500); }, "1119 F4010000"},
      {[&] { client.setFlowRateProfile(flow); }, "1124 011800E80300000000"},
      {[&] { client.setActualFlowRate(42); }, "1125 2A000000"},
      {[&] { client.setActualFlowrateBoost(1100); }, "1126 4C040000"},
      {[&] { client.setNozzleData(757, 2758); }, "1127 F5020000C60A0000"},
      {[&] { client.requestActualAngularRate(0); }, "1129 00"},
      {[&] { client.requestActualAcceleration(1); }, "1131 01"},
      {[&] { client.setNozzleType(2); }, "1133 02000000"},
      {[&] { client.setVehicleSpeed(2500, true); }, "1140 C40901"},
      {[&] { client.setBackgroundSpray(200, 1); }, "1142 C80001"},
      {[&] { client.resetFactorySettings(); }, "1143"},
      {[&] { client.resetDriverBus(1); }, "1144 01"},
      {[&] { client.ignoreAlarm(3, 1, 12); }, "1146 0300010C00"},
      {[&] { client.resetAlarms(0); }, "1147 00"},
      {[&] { client.resetGyroscope(); }, "1148"},
      {[&] { client.calculateOrientation(); }, "1149"},
      {[&] { client.setRegulationLog(true, "ttyS1"); }, "1150 01057474795331"},
      {[&] { client.setRegulationLogDevice(std::string(256, 'x')); }, ""},  // too long: not sent
      {[&] { client.setRegulationLogDevice(""); }, "1151 00"},
      {[&] { client.setGyroDataLogDevice("stdout"); }, "1153 067374646F7574"},
      {[&] { client.setBoomNetworkConfig(2, {NetworkDeviceBoomInterface2, NetworkDeviceNozzleHarness}, 0); },
       "1155 00020203 01"},
      {[&] { client.setPlatformDeviceConfig({PlatformDeviceAdc}); }, "1156 0101"},
      {[&] { client.setAngularRate(-1500); }, "1158 24FAFFFF"},
      {[&] { client.setExternalPressure(0xFFFF); }, "1159 FFFF0000"},
      {[&] { client.setSolenoidNotOpenMode(true); }, "1161 01"},
      {[&] { client.setApplRateProfile(rate); }, "1162 0000010001000200 0A00000014000000"},
      {[&] { client.setPwmProfile(pwm); }, "1164 00000100010002002C013601"},
      {[&] { client.setClientCapabilities(0x13); }, "1165 13000000"},
      {[&] { client.requestRegulationLogStatus(); }, "1167"},
      {[&] { client.requestHasAccelerometer(); }, "1178"},
      {[&] { client.resetCDebugToDefault(); }, "1177"},
      {[&] { client.setNozzlePressureRange(1500, 6000); }, "1184 DC05000070170000"},
      {[&] { client.setKeepFlow(1); }, "1186 01"},
      {[&] { client.requestKeepFlow(); }, "1187"},
      {[&] { client.setGuiReady(1); }, "1188 01"},
      {[&] { client.setRateSegments(12); }, "1189 0C00"},
      {[&] { client.setDebugLogActiveSlot.emit(true); }, "1190 01"},
      {[&] { client.moveDebugLogFilesSlot.emit(); }, "1191"},
      {[&] { client.setDebugLogRecordTypeSlot.emit("flow", false); }, "1192 0004666C6F77"},
      {[&] { client.setSpotSprayLogDevice("none"); }, "1198 046E6F6E65"},
      {[&] { client.requestSpotSprayLogStatus(); }, "1199"},
  };
  std::vector<std::string> expected;
  for (const auto& request : requests) {
    request.first();
    std::string line = request.second;
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    if (line.size() > 4) line.insert(4, " ");
    if (!line.empty()) expected.push_back(line);
  }
  REQUIRE(server.waitForLines(expected.size()));
  const std::vector<std::string> lines = server.lines();
  REQUIRE(lines.size() == expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) CHECK(lines[i] == expected[i]);
  client.closeSocket(false);
}
}
