// Tests of the Dunmere request decoder: the length rules with short, exact and long payloads,
// the fields handed to the service, and the requests that are not the server's.
#include <doctest/doctest.h>

#include <iostream>
#include <string>
#include <vector>

#include "controller/service/src/ipc/dunmereServer.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "sim/ctrl-harness/memoryHandler.h"

using sockettest::Bytes;

namespace {

Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes u16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes text(const std::string& t) {
  Bytes b{uint8_t(t.size())};
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

struct Decoder {
  ctrlharness::MemoryHandler handler;
  Dunmere::DunmereServer server{0, 2, handler};
  std::vector<std::string> signals;
  libbase::Slot<bool> active{[this](bool on) { signals.push_back(std::string("logActive ") + (on ? "1" : "0")); }};
  libbase::Slot<> exported{[this]() { signals.push_back("export"); }};
  libbase::Slot<std::string, bool> type{[this](std::string name, bool on) {
    signals.push_back("recordType '" + name + "' " + (on ? "1" : "0"));
  }};
  Decoder() {
    server.requestLogActive.connect(&active);
    server.requestExport.connect(&exported);
    server.requestRecordType.connect(&type);
  }
  // What one request did: the handler's calls and the signals, or the unexpected-message line.
  std::string run(uint16_t id, const Bytes& payload) {
    ProprietarySocketCommon::TPacket packet(id);
    packet.payload().append(payload.data(), payload.size());
    sockettest::Capture errors(std::cerr);
    server.handleRequest(0, packet);
    std::string result;
    for (const std::string& call : handler.takeCalls()) result += (result.empty() ? "" : "; ") + call;
    for (const std::string& signal : signals) result += (result.empty() ? "" : "; ") + signal;
    signals.clear();
    const std::string line = errors.text();
    if (!line.empty()) result += (result.empty() ? "" : "; ") + line.substr(0, line.size() - 1);
    return result;
  }
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("requests are decoded by their length rules") {
  struct Case {
    uint16_t id;
    Bytes payload;
    std::string expected;  // empty: dropped without a trace
  };
  const std::vector<Case> cases = {
      // A setting of the triples: one uint32, more bytes are not looked at.
      {1023, {}, ""},
      {1023, {0xF4, 0x01}, ""},  // a short value is dropped, not completed from beyond the payload
      {1023, u32(500), "setNozzleSpacing 500"},
      {1023, cat({u32(501), {0xAA}}), "setNozzleSpacing 501"},
      {1083, u32(1300), "setHighCurrentLimit 1300"},
      {1101, {9, 0, 0}, ""},
      {1101, u32(9), "setOrientation 0"},
      {1101, u32(5), "setOrientation 5"},
      {1101, cat({u32(5), {0}}), ""},
      {1104, {7, 9}, "setOperationMode 7"},
      {1016, {}, ""},  // accepted silently
      {1109, {}, "DunmereServer: unexpected message received from client, cmd = 1109"},
      {1193, {0}, "DunmereServer: unexpected message received from client, cmd = 1193"},
      {999, {}, "DunmereServer: unexpected message received from client, cmd = 999"},
      {1010, {1, 0x34}, ""},
      {1010, {1, 0x34, 0x12}, "requestModuleVersion 1 4660"},
      {1017, {0, 5, 0}, "setNumberOfSections 0 5"},
      {1020, {0, 1, 0}, ""},
      {1020, {0, 0xFF, 0xFF, 6}, "setLocationsPerSection 0 65535 6"},
      // 1106: 12 section bits in two bytes; a cut bit field is dropped.
      {1106, {0, 12, 0, 0xFF}, ""},
      {1106, {1, 12, 0, 0xFF, 0xFF}, "setSectionStates 1 12 4095"},
      {1108, {2}, "setTurnCompensationActive 1"},
      {1114, u32(2000), ""},
      {1114, cat({u32(2000), u32(4000)}), "setTargetPressureRange 2000 4000"},
      {1125, u32(0xFFFFFFFF), "setRegulationValue1125 4294967295"},
      {1127, cat({u32(150), u32(3000)}), "setNozzleData 150 3000"},
      {1140, {0x10, 0x27}, ""},
      {1140, {0x10, 0x27, 1}, "setVehicleSpeed 10000 1"},
      {1142, {0xF4}, "setBackgroundSpray 244 0"},  // read with the clamping readers
      {1146, {1, 0, 2, 3}, ""},
      {1146, {1, 0, 2, 3, 0}, "ignoreAlarm 1 2 3"},
      {1150, cat({{1, 10}, Bytes(9, 'x')}), ""},
      {1150, cat({{1, 10}, Bytes(10, 'x')}), "setRegulationLog 1 xxxxxxxxxx"},
      {1151, {5, 'a', 'b', 'c', 'd'}, ""},
      {1151, {4, 's', 't', 'd', 'o'}, "setRegulationLogDevice stdo"},
      {1154, text("/dev/ttyO1"), "setAccelerometerLogDevice /dev/ttyO1"},
      {1155, {0, 1, 3, 1, 2}, ""},
      {1155, {0, 1, 2, 1, 2}, "setBoomNetworkConfig 0 1  1 2"},
      {1156, {2, 1}, ""},
      {1156, {2, 1, 3}, "setPlatformDeviceConfig 1 3"},
      {1158, u32(uint32_t(-2500)), "setAngularRate -2500"},
      {1159, u32(0xFFFF), "setExternalPressure 65535"},
      {1161, {1}, "setSolenoidNotOpenMode 1"},
      {1165, {0x08}, "setClientCapabilities 8"},
      {1177, {}, "resetCDebugToDefault"},
      {1184, cat({u32(600), u32(6000)}), "setNozzlePressureRange 600 6000"},
      {1186, {}, "setKeepFlow 0"},
      {1188, {1}, "setGuiReady 1"},
      {1189, {0x2C}, "setRateSegments 44"},
      {1190, {1}, "logActive 1"},
      {1190, {}, "logActive 0"},
      {1191, {}, "export"},
      {1192, {1}, "recordType '' 1"},
      {1192, cat({{1}, text("Spt")}), "recordType 'Spt' 1"},
      {1192, {0, 5, 'R', 'e'}, "recordType 'Re' 0"},
      {1198, text("stdout"), "setSpotSprayLogDevice stdout"},
      {1143, {}, "resetFactorySettings"},
      {1147, {1}, "resetAlarms 1"},
      {1144, {}, ""},
      {1148, {}, "resetGyroscope"},
      {1149, {}, "calculateOrientation"},
  };
  Decoder decoder;
  for (const Case& c : cases) {
    CAPTURE(c.id);
    CAPTURE(c.payload.size());
    CHECK(decoder.run(c.id, c.payload) == c.expected);
  }
}

TEST_CASE("profile requests take the records that lie wholly inside the payload") {
  Decoder decoder;
  const Bytes header = cat({{1}, u16(10), u32(100), u16(3)});
  const Bytes one = cat({u16(2), u16(3), u32(200)});
  const Bytes two = cat({u16(6), u16(7), u32(300)});
  // Three announced, two and a half carried: two are used.
  CHECK(decoder.run(1124, cat({header, one, two, {6, 0, 7, 0}})) ==
        "setFlowRateProfile 1-1:100 2-3:200 4-5:100 6-7:300 8-10:100");
  // One announced, more carried: one is used; equal neighbours are joined.
  const Bytes onlyOne = cat({{0}, u16(10), u32(100), u16(1)});
  CHECK(decoder.run(1124, cat({onlyOne, cat({u16(1), u16(4), u32(100)}), two})) == "setFlowRateProfile 1-10:100");
  CHECK(decoder.run(1124, cat({{0}, u16(10), u32(100)})) == "");  // shorter than its header

  const Bytes pwm = cat({{0, 0}, u16(2), u16(1), u16(5), u16(400), u16(400), u16(6), u16(10), u16(400), u16(400)});
  CHECK(decoder.run(1164, pwm) == "setPwmRangeProfile 1-10:400/400");
  const Bytes rate = cat({{0, 0}, u16(2), u16(1), u16(4), u32(50000), u32(50000), u16(5), u16(8)});
  CHECK(decoder.run(1162, rate) == "setApplicationRateProfile 1-4:50000/50000");
}

}  // TEST_SUITE
