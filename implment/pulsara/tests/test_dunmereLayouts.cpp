// Dunmere message catalogue: the number table, every layout byte for byte, and the bounded decoders.
#include <doctest/doctest.h>

#include <string>

#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/tests/bytes.h"

using namespace Dunmere;

TEST_SUITE("pulsara") {

TEST_CASE("the number table: one row per number with complete triples and the rules of both ends") {
  uint32_t known = 0;
  for (uint32_t id = 1000; id <= 1200; ++id) {
    const TMessageInfo* row = findMessage(static_cast<uint16_t>(id));
    if (row == nullptr) continue;
    ++known;
    CHECK(row->id == id);
  }
  CHECK(known > 150);
  for (uint16_t id : {999, 1109, 1166, 1201}) CHECK(findMessage(id) == nullptr);
  for (uint16_t report = kFirstTripleReport; report <= kLastTripleReport; report = static_cast<uint16_t>(report + 3)) {
    CAPTURE(report);
    REQUIRE(findMessage(report) != nullptr);
    CHECK(findMessage(report)->direction == TDirection::Report);
    CHECK(findMessage(report + 1)->direction == TDirection::Request);
    CHECK(findMessage(report + 2)->rule == TLengthRule::None);
    CHECK(isTripleReport(report));
  }
  CHECK(std::string(messageName(Msg::setLowCurrentLimit)) == "setLowCurrentLimit");
  CHECK(std::string(messageName(Msg::LowAmpsLimit)) == "LowAmpsLimit");
  // Length rules: exactly 4 for the orientation, the server's clamping rows take anything.
  CHECK(lengthAccepted(Msg::setOrientation, 4));
  CHECK_FALSE(lengthAccepted(Msg::setOrientation, 5));
  CHECK_FALSE(lengthAccepted(Msg::setOrientation, 3));
  CHECK_FALSE(lengthAccepted(Msg::setNozzleSpacing, 3));
  CHECK(lengthAccepted(Msg::setDebugLogRecordType, 0));
  CHECK(lengthAccepted(Msg::RequestVehicleSpeed, 0));
  CHECK_FALSE(lengthAccepted(Msg::ServerFlowRate, 7));
  CHECK_FALSE(lengthAccepted(1109, 0));
}

TEST_CASE("requests pack byte for byte") {
  Pulsara::TFlowRateProfile flow(1000, 24, true);
  flow.setFlowRate(5, 8, 700);
  Pulsara::TApplicationRateProfile rate;
  rate.setApplRate(1, 4, 100, 400);
  Pulsara::TPwmRangeProfile pwm;
  pwm.setPwm(1, 3, 20, 100);
  pwm.offsetPwm(-50);
  BitArray sections;
  sections.setSize(33);
  sections.set(0, true);
  sections.set(32, true);
  BitArray noSections;
  const struct {
    const char* what;
    libbase::TData payload;
    const char* expected;
  } cases[] = {
      {"1010", TModuleVersionRequest{1, 0x0203}.encode(), "01 03 02"},
      {"1017", TBoomValue16{0, 12}.encode(), "00 0C 00"},
      {"1020 every section", TLocationsPerSectionRequest{0, 0xFFFF, 6}.encode(), "00 FF FF 06"},
      {"triple set", TValue32{500}.encode(), "F4 01 00 00"},
      {"1106 none", TSectionStates{0, noSections}.encode(), "00 00 00"},
      {"1106 33 sections in two words", TSectionStates{1, sections}.encode(), "01 21 00 01 00 00 00 01 00 00 00"},
      {"1114", TValuePair32{2000, 5000}.encode(), "D0 07 00 00 88 13 00 00"},
      {"1124 only the segment off the standard",
       TFlowRateProfileRequest{flow}.encode(), "01 18 00 E8 03 00 00 01 00 05 00 08 00 BC 02 00 00"},
      {"1124 empty", TFlowRateProfileRequest{Pulsara::TFlowRateProfile()}.encode(), "00 00 00 00 00 00 00 00 00"},
      {"1162", TApplRateProfileRequest{rate}.encode(), "00 00 01 00 01 00 04 00 64 00 00 00 90 01 00 00"},
      {"1164 negative PWM as 0", TPwmProfileRequest{pwm}.encode(), "00 00 01 00 01 00 03 00 00 00 32 00"},
      {"1140 reverse", TVehicleSpeed{1500, true}.encode(), "DC 05 01"},
      {"1142", TBackgroundSpray{300, 1}.encode(), "2C 01 01"},
      {"1146", TIgnoreAlarm{4, 1, 7}.encode(), "04 00 01 07 00"},
      {"1150", TFlagText{1, "tty"}.encode(), "01 03 74 74 79"},
      {"1151 empty device", TText{""}.encode(), "00"},
      {"1155", TBoomNetworkConfig{0, 1, {NetworkDeviceNozzleHarness, NetworkDeviceBoomInterface1}}.encode(),
       "00 01 02 01 02"},
      {"1156", TPlatformDeviceConfig{{PlatformDeviceAdc, PlatformDeviceAdc}}.encode(), "02 01 01"},
      {"1189", TValue16{12}.encode(), "0C 00"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    CHECK(hexOf(c.payload) == c.expected);
  }
}

TEST_CASE("reports pack byte for byte") {
  TModuleAndDriverData data{0, {{1, 1234}}, {{1, 10}, {2, 20}}};
  Pulsara::TModuleInfo module(3, "1.02a", "2.10b", 0x1FF, 1, 1, 4, 200);
  module.setDriverId(1, 7);
  module.setDriverId(2, 8);
  module.setDriverId(3, 9);
  TModuleAndDriverInfo info{0, {module}, {Pulsara::TDriverInfo(7, 3, 12, 2, 1, -1)}};
  Pulsara::TPwmRangeProfile pwm;
  pwm.setPwm(1, 4, 300, 300);
  pwm.setPwm(5, 6, 900, 900);
  pwm.applyLimits(200, 800);
  TAxes rate;
  rate.axes[0] = -150;
  const struct {
    const char* what;
    libbase::TData payload;
    const char* expected;
  } cases[] = {
      {"1003", TText{"test serial number"}.encode(), "12 74 65 73 74 20 73 65 72 69 61 6C 20 6E 75 6D 62 65 72"},
      {"1004", TBoomConfiguration{1, 48, 6}.encode(), "01 30 00 06 00"},
      {"1012", data.encode(), "00 01 00 02 00 07 01 00 D2 04 00 00 07 01 00 0A 00 00 00 07 02 00 14 00 00 00"},
      {"1013", TSingleModuleAndDriverData{1, {2, 3}, {12, 4}}.encode(), "01 02 00 03 00 00 00 0C 00 04 00 00 00"},
      {"1014", info.encode(),
       "00 01 00 01 00 "
       "1B 03 00 01 04 C8 FF 01 05 31 2E 30 32 61 05 32 2E 31 30 62 03 07 00 08 00 09 00 "
       "0A 07 00 03 00 0C 00 02 01 FF"},
      {"1015 cut to 16", TBoomInterfaceVersions{0, {"01234567890123456789"}}.encode(),
       "00 01 10 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35"},
      {"1019 low 8 bits", TLocationsPerSection{0, {300, 4}}.encode(), "00 02 00 2C 04"},
      {"1123 with one limit", TActualPwmProfile::fromProfile(0, pwm).encode(),
       "00 02 00 01 00 04 00 2C 01 2C 01 05 00 06 00 20 03 20 03 01 00 05 00 06 00 01"},
      {"1128", rate.encode(Msg::ActualAngularRate), "00 6A FF 00 00 00 00 00 00"},
      {"1130", rate.encode(Msg::ActualAcceleration), "00 6A FF 00 00 00 00"},
      {"1137 17 sections, unknown words padded", TSectionStatus{0, 17, {0x55555555u}}.encode(),
       "00 11 00 55 55 55 55 FE FF FF FF"},
      {"1145 no id", TAlarmStatus{0, 8, 3}.encode(), "00 08 00 03"},
      {"1145 id", TAlarmStatus{0, 11, 3, 5}.encode(), "00 0B 00 03 05 00"},
      {"1145 id and value", TAlarmStatus{0, 4, 3, 5, 300}.encode(), "00 04 00 03 05 00 2C 01 00 00"},
      {"1145 value without id", TAlarmStatus{0, 4, 3, TAlarmStatus::kNoId, 300}.encode(), "00 04 00 03"},
      {"1157", TDriverUploadProgress{2, {TUploadProgress{500, 1, 2, 0, 100, 200, false}}}.encode(),
       "02 01 F4 01 01 02 00 64 00 00 00 C8 00 00 00 00"},
      {"1160", TValuePair32{7, 1000}.encode(), "07 00 00 00 E8 03 00 00"},
      {"1193 empty", TRecordTypes{}.encode(), "00"},
      {"1196", TFlagText{1, "ab"}.encode(), "01 02 61 62"},
      {"1197 low 16 bits", TDebugLogCounters{0x10003, 20, 7, true}.encode(), "03 00 14 00 07 00 01"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    CHECK(hexOf(c.payload) == c.expected);
  }
}

TEST_CASE("structured reports decode to what was encoded") {
  Pulsara::TModuleInfo module(3, "boot", "appl", 9, 1, 2, 4, 131);
  module.setDriverId(2, 70);
  TModuleAndDriverInfo info{1, {module, Pulsara::TModuleInfo(4)}, {Pulsara::TDriverInfo(70, 3, 40, 2, 26, 250)}};
  TModuleAndDriverInfo infoBack;
  REQUIRE(infoBack.decode(info.encode()));
  CHECK(infoBack.boom == 1);
  REQUIRE(infoBack.modules.size() == 2);
  CHECK(infoBack.modules[0] == module);
  CHECK(infoBack.modules[0].getSourceAddress() == 131);  // above 127: no negative address
  CHECK(infoBack.modules[1].getSourceAddress() == -1);
  REQUIRE(infoBack.drivers.size() == 1);
  CHECK(infoBack.drivers[0] == info.drivers[0]);

  Pulsara::TPwmRangeProfile pwm;
  pwm.setPwm(1, 10, 100, 300);
  pwm.applyLimits(150, 250);
  const TActualPwmProfile wire = TActualPwmProfile::fromProfile(1, pwm);
  TActualPwmProfile wireBack;
  REQUIRE(wireBack.decode(wire.encode()));
  CHECK(wireBack.ranges.size() == pwm.getSegmentCount());
  REQUIRE(wireBack.limits.size() == 2);
  CHECK(wireBack.limits[0].limit == 0);
  CHECK(wireBack.limits[1].limit == 1);

  TActualApplRateProfile rate;
  rate.boom = 1;
  rate.profile.setApplRate(1, 10, 100, 100);
  rate.profile.setApplRate(4, 6, 50, 80);
  TActualApplRateProfile rateBack;
  REQUIRE(rateBack.decode(rate.encode()));
  CHECK(rateBack.profile == rate.profile);

  TSectionStates states;
  states.boom = 2;
  states.states.setSize(33);
  states.states.setRange(3, 30, true);
  TSectionStates statesBack;
  REQUIRE(statesBack.decode(states.encode()));  // eight bytes of words, the server reads five
  CHECK(statesBack.states == states.states);
  CHECK(statesBack.states.size() == 33);

  Pulsara::TFlowRateProfile flow(1000, 24, false);
  flow.setFlowRate(5, 8, 700);
  TFlowRateProfileRequest flowBack;
  REQUIRE(flowBack.decode(TFlowRateProfileRequest{flow}.encode()));
  CHECK(flowBack.profile == flow);

  TRecordTypes types{{"pressure", "", "flow"}};
  TRecordTypes typesBack;
  REQUIRE(typesBack.decode(types.encode()));
  CHECK(typesBack.names == types.names);

  TDriverUploadProgress upload{0, {TUploadProgress{}, TUploadProgress{1, 2, 3, 4, 5, 6, false}}};
  TDriverUploadProgress uploadBack;
  REQUIRE(uploadBack.decode(upload.encode()));
  CHECK(uploadBack.networks == upload.networks);
}

TEST_CASE("a module record never outgrows its length byte") {
  Pulsara::TModuleInfo module(1, std::string(40, 'b'), std::string(40, 'a'), 0, 0, 1, 1, 10);
  for (uint32_t position = 1; position <= 200; ++position) module.setDriverId(position, static_cast<uint16_t>(position));
  TModuleAndDriverInfo info{0, {module}, {}};
  const libbase::TData payload = info.encode();
  // 11 + 16 + 16 + 2k <= 255: the texts are cut to 16 and the list to 106 ids.
  CHECK(payload[5] == 11 + 16 + 16 + 2 * 106);
  CHECK(payload.size() == 5u + payload[5]);
  TModuleAndDriverInfo back;
  REQUIRE(back.decode(payload));
  CHECK(back.modules[0].getBootVersion() == std::string(16, 'b'));
  CHECK(back.modules[0].getDriverCount() == 106);
  CHECK(back.modules[0].getDriverId(106) == 106);
}

TEST_CASE("broken reports are rejected whole") {
  const struct {
    const char* what;
    const char* payload;
  } modules[] = {
      {"short header", "00 01 00 00"},
      {"more records announced than sent", "00 01 00 01 00 07 01 00 D2 04 00 00"},
      {"record past the payload", "00 01 00 00 00 08 01 00 D2 04 00 00"},
      // A wrapped length byte: 11 + 16 + 16 + 2k = 267 sent as 11.
      {"1014 length shorter than its fields", "00 01 00 00 00 0B 01 00 01 01 05 00 01 03 41 42 43 00 00"},
      {"1014 length longer than its fields", "00 01 00 00 00 0E 01 00 01 01 05 00 01 00 00 00 00 00 00"},
      {"1014 text past the record", "00 01 00 00 00 0A 01 00 01 01 05 00 01 05 41 42"},
  };
  for (const auto& c : modules) {
    CAPTURE(c.what);
    TModuleAndDriverInfo info;
    TModuleAndDriverData data;
    const std::string text = c.what;
    if (text.rfind("1014", 0) == 0 || text == "short header") CHECK_FALSE(info.decode(bytesOf(c.payload)));
    if (text.rfind("1014", 0) != 0) CHECK_FALSE(data.decode(bytesOf(c.payload)));
  }
  // Records of length 0 do not move the walk on; the count still ends it.
  TModuleAndDriverData zeroLength;
  REQUIRE(zeroLength.decode(bytesOf("03 02 00 01 00 00")));
  CHECK(zeroLength.boom == 3);
  CHECK(zeroLength.modules.empty());
  // Short records are skipped by their length; a module record may stop after a whole field.
  TModuleAndDriverInfo shortRecords;
  REQUIRE(shortRecords.decode(bytesOf("00 02 00 01 00 03 AA BB 07 05 00 01 02 03 04 05 00 00 00 00 00 00 00 00")));
  CHECK(shortRecords.modules.size() == 1);
  CHECK(shortRecords.modules[0].getId() == 5);
  CHECK(shortRecords.modules[0].getSourceAddress() == 3);
  CHECK(shortRecords.drivers.empty());  // a driver record needs 10 bytes

  TLocationsPerSection locations;
  CHECK_FALSE(locations.decode(bytesOf("00 03 00 04 04")));
  TSectionStatus status;
  CHECK_FALSE(status.decode(bytesOf("00 11 00 55 55 55 55")));  // 17 sections need two words
  TActualPwmProfile pwm;
  CHECK_FALSE(pwm.decode(bytesOf("00 01 00 01 00 04 00 2C 01")));
  CHECK_FALSE(pwm.decode(bytesOf("00 00 00 02 00 01 00 02 00 01")));  // two limits announced, one sent
  REQUIRE(pwm.decode(bytesOf("00 01 00 01 00 04 00 2C 01 2C 01")));   // no limit list at all
  CHECK(pwm.limits.empty());
  TActualApplRateProfile rate;
  CHECK_FALSE(rate.decode(bytesOf("00 02 00 01 00 04 00 64 00 00 00 90 01 00 00")));
  TBoomInterfaceVersions versions;
  CHECK_FALSE(versions.decode(bytesOf("00 02 01 41 03 41")));
  REQUIRE(versions.decode(bytesOf("01 00")));
  CHECK(versions.versions.empty());
  TDriverUploadProgress upload;
  CHECK_FALSE(upload.decode(bytesOf("00 01 F4 01 01 02 00 64 00 00 00 C8 00 00 00")));
  TRecordTypes types;
  CHECK_FALSE(types.decode(bytesOf("02 01 41")));
  TText serial{"kept"};
  CHECK_FALSE(serial.decode(Msg::ServerSerialNumber, bytesOf("05 41 42")));
  CHECK(serial.text == "kept");
  REQUIRE(serial.decode(Msg::ServerSerialNumber, bytesOf("00")));
  CHECK(serial.text.empty());
  TValuePair32 flow{1, 2};
  CHECK_FALSE(flow.decode(Msg::ServerFlowRate, bytesOf("07 00 00 00")));
  CHECK(flow.second == 2);
  TAlarmStatus alarm;
  REQUIRE(alarm.decode(bytesOf("00 03 00 03 05")));  // 5 bytes: no id yet
  CHECK_FALSE(alarm.hasId());
  REQUIRE(alarm.decode(bytesOf("00 04 00 03 05 00 2C 01 00")));
  CHECK(alarm.id == 5);
  CHECK_FALSE(alarm.hasValue());
}

TEST_CASE("requests as the server reads them") {
  TValue32 orientation;
  CHECK_FALSE(orientation.decode(Msg::setOrientation, bytesOf("09 00 00 00 00")));
  REQUIRE(orientation.decode(Msg::setOrientation, bytesOf("09 00 00 00")));
  CHECK(orientation.value == 9);
  TValue32 spacing;
  CHECK_FALSE(spacing.decode(Msg::setNozzleSpacing, bytesOf("F4 01")));
  // The server's clamping rows: a 1-byte 1192 is an empty record type, a missing byte reads 0.
  TFlagText recordType{0, "old"};
  REQUIRE(recordType.decode(Msg::setDebugLogRecordType, bytesOf("01")));
  CHECK(recordType.flag == 1);
  CHECK(recordType.text.empty());
  TByteValue keep{7};
  REQUIRE(keep.decode(Msg::setKeepFlow, libbase::TData()));
  CHECK(keep.value == 0);
  TText spot;
  REQUIRE(spot.decode(Msg::setSpotSprayLogDevice, bytesOf("05 74 74 79")));
  CHECK(spot.text == "tty");
  // Texts that must fit.
  TText device;
  CHECK_FALSE(device.decode(Msg::setRegulationLogDevice, bytesOf("05 41 42 43 44")));
  REQUIRE(device.decode(Msg::setRegulationLogDevice, bytesOf("04 41 42 43 44")));
  CHECK(device.text == "ABCD");
  TFlagText log;
  CHECK_FALSE(log.decode(Msg::setRegulationLog, bytesOf("01 0A 30 31 32 33 34 35 36 37 38")));
  REQUIRE(log.decode(Msg::setRegulationLog, bytesOf("01 0A 30 31 32 33 34 35 36 37 38 39")));
  CHECK(log.text.size() == 10);
  TLocationsPerSectionRequest section;
  CHECK_FALSE(section.decode(bytesOf("00 FF FF")));
  REQUIRE(section.decode(bytesOf("00 FF FF 03")));
  CHECK(section.section == 0xFFFF);
  // Profiles: at most the announced records, only those wholly inside.
  TFlowRateProfileRequest flow;
  REQUIRE(flow.decode(bytesOf("00 18 00 E8 03 00 00 03 00 "
                              "01 00 02 00 0A 00 00 00 05 00 06 00 14 00 00 00 09 00 0A")));
  CHECK(flow.profile.getRate(1) == 10);
  CHECK(flow.profile.getRate(5) == 20);
  CHECK(flow.profile.getRate(9) == 1000);
  REQUIRE(flow.decode(bytesOf("01 18 00 E8 03 00 00 01 00 "
                              "01 00 02 00 0A 00 00 00 05 00 06 00 14 00 00 00")));
  CHECK(flow.profile.getRate(5) == 1000);
  CHECK(flow.profile.getApplyInManual());
  CHECK_FALSE(flow.decode(bytesOf("00 18 00 E8 03 00 00 03")));
  TPwmProfileRequest pwm;
  REQUIRE(pwm.decode(bytesOf("00 00 02 00 01 00 04 00 64 00 64 00 01 00 02 00 C8 00 C8 00")));
  CHECK(pwm.profile.getSegmentCount() == 2);
  CHECK(pwm.profile.getSegment(1).getFirst() == 5);  // appended after the last nozzle
  TSectionStates states;
  CHECK_FALSE(states.decode(bytesOf("00 21 00 01 00 00 00")));  // 33 bits need 5 bytes
  REQUIRE(states.decode(bytesOf("00 21 00 FF 00 00 00 FF")));
  CHECK(states.states.count(true) == 9);  // bits 33..39 of the last byte are padding
  TBoomNetworkConfig network;
  CHECK_FALSE(network.decode(bytesOf("00 01 03 01 02")));
}

TEST_CASE("a flow profile request keeps its nozzles counted once") {
  // A 10-nozzle boom at 1000 with one segment: the segments that start at 0 or run backwards are
  // skipped, the good ones applied in order.
  struct Case {
    const char* name;
    const char* segment;  // first, last, rate
    uint16_t first, last;  // the range that ends at 700 (0: none)
  };
  const Case cases[] = {
      {"a good segment", "03 00 05 00 BC 02 00 00", 3, 5},
      {"reversed", "05 00 03 00 BC 02 00 00", 0, 0},
      {"zero-based", "00 00 04 00 BC 02 00 00", 0, 0},
      {"from 0 to 0", "00 00 00 00 BC 02 00 00", 0, 0},
      {"one nozzle", "07 00 07 00 BC 02 00 00", 7, 7},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    CAPTURE(name);
    TFlowRateProfileRequest request;
    REQUIRE(request.decode(bytesOf(std::string("00 0A 00 E8 03 00 00 01 00 ") + c.segment)));
    Pulsara::TFlowRateProfile expected(1000, 10, false);
    if (c.first != 0) expected.setFlowRate(c.first, c.last, 700);
    CHECK(request.profile == expected);
    CHECK(request.profile.getLastNozzle() == 10);
  }
  // A bad segment between two good ones leaves them as they are.
  TFlowRateProfileRequest mixed;
  REQUIRE(mixed.decode(bytesOf("00 0A 00 E8 03 00 00 03 00 01 00 02 00 0A 00 00 00 "
                               "08 00 02 00 14 00 00 00 09 00 0A 00 1E 00 00 00")));
  Pulsara::TFlowRateProfile expected(1000, 10, false);
  expected.setFlowRate(1, 2, 10);
  expected.setFlowRate(9, 10, 30);
  CHECK(mixed.profile == expected);
}

TEST_CASE("the start-up push in the order the clients expect") {
  const std::vector<TPushItem> push = startupPushSequence(2);
  REQUIRE(push.size() >= 20);
  CHECK(push.front() == TPushItem{Msg::ServerSerialNumber, -1});
  CHECK(push[1] == TPushItem{Msg::BoomConfiguration, 0});
  CHECK(push[2] == TPushItem{Msg::BoomConfiguration, 1});
  CHECK(push.back() == TPushItem{Msg::HasAccelerometer, -1});
  // Every 1019 comes right after the 1016 of its boom.
  uint32_t lists = 0;
  for (std::size_t i = 0; i < push.size(); ++i) {
    if (push[i].id != Msg::LocationsPrSection) continue;
    ++lists;
    REQUIRE(i > 0);
    CHECK(push[i - 1] == TPushItem{Msg::NumberOfSections, push[i].boom});
  }
  CHECK(lists == 2);
  // The 27 triple reports in ascending order, then 1103.
  std::size_t at = 0;
  while (push[at].id != Msg::NozzleSpacing) ++at;
  for (uint16_t id = kFirstTripleReport; id <= kLastTripleReport; id = static_cast<uint16_t>(id + 3)) CHECK(push[at++].id == id);
  CHECK(push[at].id == Msg::OperationMode);
  CHECK(startupPushSequence(0).size() == 1 + 27 + 6 + 2 + 1);
}
}
