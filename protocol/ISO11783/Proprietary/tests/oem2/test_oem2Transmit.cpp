// The OEM2 server's transmitted messages: each layout as a table row fed through the inputs,
// the inputs' send rules (on change, once, on request type, the dead band), the compact
// application rate and the location-status forms.
#include <doctest/doctest.h>

#include <functional>

#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"
#include "protocol/ISO11783/base/tests/vtLogCapture.h"

using namespace oem2test;
using Server = IsoFriendly::Oem2Server;

namespace {

Pulsara::TApplicationRateProfile rateProfile(uint16_t first, uint16_t last, uint32_t a, uint32_t b) {
  Pulsara::TApplicationRateProfile p;
  p.setApplRate(first, last, a, b);
  return p;
}

// Sends the request, then waits until the receive thread is past it.
void request(TFakeHost& host, TRecordingServer& server, const Bytes& message) {
  host.receive(kClient, message);
  drain(host, server);
}

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("Each transmitted message has its layout") {
  struct Row {
    const char* what;
    std::function<void(TFakeHost&, TRecordingServer&)> feed;  // null: the initial values
    uint8_t id;
    std::vector<Bytes> messages;  // the last ones of the id that reached the client
  };
  const Row rows[] = {
      {"interface version, initial", nullptr, 0x00, {{0x00, 0, 0, 0x20}}},
      {"interface version", [](TFakeHost&, TRecordingServer& s) { s.setInterfaceModuleVersion(1, 2, 'b'); }, 0x00,
       {{0x00, 1, 2, 'b'}}},
      {"boot version", [](TFakeHost&, TRecordingServer& s) { s.setInterfaceModuleBootVersion(0, 0, 'a'); }, 0x02,
       {{0x02, 0, 0, 'a'}}},
      {"driver version, before it is known", nullptr, 0x01, {{0x01, 0, 0, 0, 0, 0, 0}}},
      {"driver version", [](TFakeHost&, TRecordingServer& s) { s.setDriverModuleVersion(3, 1, 2, 4, 5, 6); }, 0x01,
       {{0x01, 3, 1, 2, 4, 5, 6}}},
      {"driver boot version", [](TFakeHost&, TRecordingServer& s) { s.setDriverModuleBootVersion(9, 8, 7, 6, 5, 4); },
       0x03, {{0x03, 9, 8, 7, 6, 5, 4}}},
      {"serial number part 1", [](TFakeHost&, TRecordingServer& s) { s.setPXSerialNumber("ABC"); }, 0x04,
       {{0x04, 'A', 'B', 'C', 0, 0, 0, 0}}},
      {"serial number part 2", [](TFakeHost&, TRecordingServer& s) { s.setPXSerialNumber("0123456789ABCDEFG"); },
       0x05, {{0x05, '7', '8', '9', 'A', 'B', 'C', 'D'}}},
      {"operating mode, initial", nullptr, 0x10, {{0x10, 2}}},
      {"actual pressure rounds down", [](TFakeHost&, TRecordingServer& s) { s.setActualPressure(1234); }, 0x12,
       {{0x12, 0, 0, 0, 0x7B}}},
      {"actual pressure rounds up", [](TFakeHost&, TRecordingServer& s) { s.setActualPressure(1235); }, 0x12,
       {{0x12, 0, 0, 0, 0x7C}}},
      {"actual pressure at the top", [](TFakeHost&, TRecordingServer& s) { s.setActualPressure(0xFFFFFFFF); }, 0x12,
       {{0x12, 0x19, 0x99, 0x99, 0x9A}}},
      {"system status",
       [](TFakeHost&, TRecordingServer& s) {
         s.setDriversDetected(3);
         s.setSolenoidsDetected(24);
         s.setActiveErrors(1);
         s.setIgnoredErrors(0);
       },
       0x14, {{0x14, 3, 0x18, 0xFF, 1, 0, 0xFF, 0}}},
      {"error info of one byte", [](TFakeHost&, TRecordingServer& s) { s.setErrorInfo(TByteBuffer(std::string(1, '\x0C'))); },
       0x15, {{0x15, 12, 0, 0, 0, 0, 0, 0}}},
      {"error info of seven bytes",
       [](TFakeHost&, TRecordingServer& s) {
         const uint8_t info[] = {4, 2, 0, 0, 0, 0, 0x7B};
         s.setErrorInfo(TByteBuffer(info, sizeof info));
       },
       0x15, {{0x15, 4, 2, 0, 0, 0, 0, 0x7B}}},
      {"actual PWM", [](TFakeHost&, TRecordingServer& s) { s.setActualPwm(0x1234); }, 0x16, {{0x16, 0x12, 0x34}}},
      {"PWM profile, one message per section",
       [](TFakeHost& h, TRecordingServer& s) {
         request(h, s, {0x0A, 1});
         TValueProfile p;
         p.addSection(TValueProfile::TSection(1, 4, 500.9, 600.0));
         p.addSection(TValueProfile::TSection(1, 300, -3.0, 70000.0));
         s.setActualPwmProfile(p);
       },
       0x1A, {{0x1A, 1, 4, 0x01, 0xF4, 0x02, 0x58}, {0x1A, 5, 0x30, 0, 0, 0x11, 0x70}}},
      {"angular rate, signed",
       [](TFakeHost& h, TRecordingServer& s) {
         request(h, s, {0x0B, 3});
         s.setActualAngularRate(-2);
       },
       0x1B, {{0x1B, 0xFF, 0xFE}}},
      {"angular rate per axis",
       [](TFakeHost& h, TRecordingServer& s) {
         request(h, s, {0x0C, 1});
         s.setActualAngularRatePerAxis(1, -1, 300);
       },
       0x1C, {{0x1C, 0, 1, 0xFF, 0xFF, 0x01, 0x2C}}},
      {"application rate, constant over 100 locations",
       [](TFakeHost& h, TRecordingServer& s) {
         request(h, s, {0x0D, 1});
         s.setActualApplicationRate(rateProfile(1, 100, 200, 200));
       },
       0x1D, {{0x1D, 0x09, 0, 0, 0, 0xC8, 0xFF, 0xE8}}},
      {"flow rate, initial", nullptr, 0x1F, {{0x1F, 0, 0, 0, 0}}},
      {"solenoid volts and amps, rounded half up",
       [](TFakeHost&, TRecordingServer& s) { s.setSolenoidVoltsAmps(2, 5, 12350, 1234); }, 0x25,
       {{0x25, 5, 0, 124, 0, 123, 2}}},
      {"solenoid info", [](TFakeHost&, TRecordingServer& s) { s.setSolenoidInfo(1, 2, 3, 4); }, 0x26,
       {{0x26, 1, 2, 3, 4}}},
      {"driver upload progress", [](TFakeHost&, TRecordingServer& s) { s.setDriverUploadProgress(500, 1, 2, 3); },
       0x30, {{0x30, 0x01, 0xF4, 1, 2, 3}}},
      {"capabilities", [](TFakeHost&, TRecordingServer& s) { s.setCapabilities(240, 20, 0x82); }, 0x41,
       {{0x41, 240, 20, 0x82}}},
      {"boom configuration response, initial", nullptr, 0x42, {{0x42, 0}}},
      {"rate adjust, initial", nullptr, 0x44, {{0x44, 0x03, 0xE8}}},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TFakeHost host;
    addPeers(host);
    TRecordingServer server(host);
    REQUIRE(connectClient(host, server));
    if (row.feed) {
      row.feed(host, server);
    } else {
      CHECK(server.transmitMsg(IsoFriendly::Common::TTxMsg{kClient, row.id}));
    }
    const std::vector<Bytes> sent = sentData(host, kClient, row.id);
    REQUIRE(sent.size() >= row.messages.size());
    CHECK(std::vector<Bytes>(sent.end() - static_cast<long>(row.messages.size()), sent.end()) == row.messages);
  }
}

TEST_CASE("Messages that need their data or an accepted destination are not sent") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  VtLogCapture log("cIsoFriendlyCommon", LEV_DEBUG);
  // No serial number yet, an id without a transmit function, no client for a foreign peer.
  CHECK_FALSE(server.sendPXSerialNumberPart1(kSecondMaker));
  CHECK_FALSE(server.transmitMsg(IsoFriendly::Common::TTxMsg{kSecondMaker, 0x60}));
  CHECK_FALSE(server.sendOperatingMode(kForeign));
  CHECK(server.sendOperatingMode(kSecondMaker));
  // Inputs reach nobody without a connected client.
  server.setDriversDetected(4);
  server.setPXSerialNumber("X");
  CHECK(host.sent.size() == 1);
  const std::vector<std::string> lines = log.lines();
  CHECK(std::find(lines.begin(), lines.end(), "transmitMsg: Unhandled transmit message: 96") != lines.end());
}

TEST_CASE("Inputs send on change or on every call as each one says") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  server.setOperatingMode(2);  // the stored mode
  server.setOperatingMode(1);
  server.setActualPwm(0);
  server.setActualPressure(0);
  server.setDriversDetected(0);
  server.setDriversDetected(0);
  CHECK(sentData(host, kClient, 0x10) == std::vector<Bytes>{{0x10, 1}});
  CHECK(sentData(host, kClient, 0x16).empty());
  CHECK(sentData(host, kClient, 0x12).empty());
  CHECK(sentData(host, kClient, 0x14).size() == 2);
  CHECK(server.getRxMaxNumberOfLocations() == 1);
}

TEST_CASE("Request types decide what the value inputs send") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));

  SUBCASE("once sends the next profile only") {
    request(host, server, {0x0A, 1});
    TValueProfile p;
    p.addSection(TValueProfile::TSection(1, 2, 1.0, 1.0));
    server.setActualPwmProfile(p);
    server.setActualPwmProfile(p);
    CHECK(sentData(host, kClient, 0x1A).size() == 1);
    CHECK(server.getPwmProfileRequestType() == 0);
  }
  SUBCASE("on change sends outside the dead band of 10 and always the first value") {
    request(host, server, {0x0B, 2});
    for (const int16_t rate : {100, 110, 90, 111}) server.setActualAngularRate(rate);
    request(host, server, {0x0B, 2});  // asked again: the next value goes out
    for (const int16_t rate : {100, 89}) server.setActualAngularRate(rate);
    std::vector<Bytes> expected;
    for (const int16_t rate : {100, 111, 100, 89})
      expected.push_back({0x1B, static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate)});
    CHECK(sentData(host, kClient, 0x1B) == expected);
  }
  SUBCASE("per axis on change sends all three when one leaves its band") {
    request(host, server, {0x0C, 2});
    server.setActualAngularRatePerAxis(0, 0, 0);
    server.setActualAngularRatePerAxis(10, -10, 5);
    server.setActualAngularRatePerAxis(0, 0, -11);
    CHECK(sentData(host, kClient, 0x1C) ==
          std::vector<Bytes>{{0x1C, 0, 0, 0, 0, 0, 0}, {0x1C, 0, 0, 0, 0, 0xFF, 0xF5}});
  }
  SUBCASE("off and unknown types send nothing, continuously sends every value") {
    request(host, server, {0x0B, 0});
    server.setActualAngularRate(5);
    request(host, server, {0x0B, 9});
    server.setActualAngularRate(6);
    CHECK(sentData(host, kClient, 0x1B).empty());
    request(host, server, {0x0B, 3});
    server.setActualAngularRate(7);
    server.setActualAngularRate(7);
    CHECK(sentData(host, kClient, 0x1B).size() == 2);
  }
  SUBCASE("the application rate once goes out at once and continuously only through its period") {
    request(host, server, {0x0D, 1});
    server.setActualApplicationRate(rateProfile(1, 10, 5, 5));
    server.setActualApplicationRate(rateProfile(1, 10, 6, 6));
    CHECK(sentData(host, kClient, 0x1D).size() == 1);
    host.clearSent();
    request(host, server, {0x0D, 3});
    server.setActualApplicationRate(rateProfile(1, 10, 7, 7));
    REQUIRE(proptest::eventually([&] {
      const std::vector<Bytes> sent = sentData(host, kClient, 0x1D);
      return !sent.empty() && sent.back() == Bytes{0x1D, 0x08, 0, 0, 0, 7, 0x2B, 0xE8};
    }));
  }
}

TEST_CASE("Rate adjust starts its 100 ms period with the first value after the client connected") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  server.setRateAdjust(900);
  CHECK(host.sent.empty());
  REQUIRE(connectClient(host, server));
  server.setRateAdjust(950);
  REQUIRE(host.waitForCount(kClient, 0x44, 4));
  CHECK(sentData(host, kClient, 0x44).back() == Bytes{0x44, 0x03, 0xB6});
  CHECK(server.periodicDestinations(0x44) == std::vector<uint16_t>{kClient});
}

TEST_CASE("Location status registers its transmission on a change of count or bits only") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  VtLogCapture log("cIsoFriendlyOem2ServerNLS", LEV_DEBUG);
  auto transmissions = [&] {
    const std::vector<std::string> lines = log.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("sendNozzleLocationStatus RqNLS= 0") != std::string::npos; });
  };
  BitArray bits;
  bits.setRange(0, 3, true);
  server.setLocationStatus(16, bits);
  server.setLocationStatus(16, bits);
  CHECK(transmissions() == 1);
  server.setLocationStatus(24, bits);
  CHECK(transmissions() == 2);
  CHECK(server.isPeriodic(kClient, 0x45));
  // No request type set: nothing goes out.
  CHECK(sentData(host, kClient).empty());
  CHECK(server.plainStatusByteCount() == 0);
}

TEST_CASE("The compact application rate splits segments into chunks of 63 and ramps into two words") {
  using Messages = std::vector<Bytes>;
  struct Row {
    const char* what;
    Pulsara::TApplicationRateProfile profile;
    Messages messages;
  };
  Pulsara::TApplicationRateProfile twoSegments = rateProfile(1, 10, 100, 200);
  twoSegments.setApplRate(11, 13, 50, 50);
  const Row rows[] = {
      {"empty", Pulsara::TApplicationRateProfile(), {{0x1D, 0, 0, 0, 0, 0, 0, 0}}},
      {"constant over 100", rateProfile(1, 100, 200, 200), {{0x1D, 0x09, 0, 0, 0, 0xC8, 0xFF, 0xE8}, {0x1E, 0x08, 0x97, 0xE8}}},
      {"one ramp", rateProfile(1, 10, 100, 200), {{0x1D, 0x09, 0, 0, 0, 0xC8, 0x01, 0xF4}, {0x1E, 0x08, 0x2B, 0xE8}}},
      {"a ramp and a constant", twoSegments,
       {{0x1D, 0x11, 0, 0, 0, 0xC8, 0x01, 0xF4}, {0x1E, 0x08, 0x2B, 0xE8, 0x0C, 0xFA}}},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    CHECK(Server::encodeApplicationRate(row.profile) == row.messages);
  }
  // Words beyond the first travel three to a part; the control byte says whether more follow.
  Pulsara::TApplicationRateProfile many;
  for (uint16_t i = 0; i < 6; ++i) many.setApplRate(static_cast<uint16_t>(1 + i), static_cast<uint16_t>(1 + i), 10 * (i + 1), 10 * (i + 1));
  const Messages m = Server::encodeApplicationRate(many);
  REQUIRE(m.size() == 3);
  CHECK(m[1][1] == (1 | 1 << 3));
  CHECK(m[2] == Bytes{0x1E, 4 << 3, 0x07, 0x41, 0x07, 0xE8});
}

TEST_CASE("Location status goes out plain or compressed by the smaller number of messages") {
  auto bitsOf = [](std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
    BitArray b;
    for (const auto& r : runs) b.setRange(r.first - 1, r.second, true);
    return b;
  };
  struct Row {
    const char* what;
    uint16_t count;
    BitArray bits;
    bool plain;
    bool compressed;
    std::vector<Bytes> messages;
  };
  const Row rows[] = {
      {"plain asked", 16, bitsOf({{1, 3}, {9, 1}}), true, false, {{0x45, 0, 0x07, 0x01}}},
      {"compressed asked, a tie goes plain", 16, bitsOf({{1, 3}, {9, 1}}), false, true, {{0x45, 0, 0x07, 0x01}}},
      {"96 locations with 2 runs", 96, bitsOf({{1, 3}, {50, 10}}), false, true, {{0x46, 0, 96, 1, 3, 50, 10}}},
      {"no run at all", 96, BitArray(), false, true, {{0x46, 0, 96, 0, 0}}},
      {"five runs in two parts against three plain", 144, bitsOf({{1, 1}, {3, 1}, {5, 1}, {7, 1}, {90, 7}}), true,
       true, {{0x46, 1, 144, 1, 1, 3, 1}, {0x47, 2 << 3, 5, 1, 7, 1, 90, 7}}},
      {"five runs in two parts against two plain", 96, bitsOf({{1, 1}, {3, 1}, {5, 1}, {7, 1}, {90, 7}}), false,
       true, {{0x45, 0, 0x55, 0, 0, 0, 0, 0}, {0x45, 1, 0, 0, 0, 0, 0, 0xFE}}},
      {"nothing asked", 16, bitsOf({{1, 1}}), false, false, {}},
      {"above 255 locations only plain", 300, bitsOf({{1, 1}}), false, true,
       {{0x45, 0, 1, 0, 0, 0, 0, 0}, {0x45, 1, 0, 0, 0, 0, 0, 0}, {0x45, 2, 0, 0, 0, 0, 0, 0},
        {0x45, 3, 0, 0, 0, 0, 0, 0}, {0x45, 4, 0, 0, 0, 0, 0, 0}, {0x45, 5, 0, 0, 0, 0, 0, 0},
        {0x45, 6, 0, 0}}},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    const Server::TLocationStatusMessages out = Server::encodeLocationStatus(row.count, row.bits, row.plain, row.compressed);
    CHECK(out.messages == row.messages);
  }
  CHECK_FALSE(Server::useCompressedLocationStatus(2, 6));
  CHECK(Server::useCompressedLocationStatus(2, 12));
  CHECK(Server::useCompressedLocationStatus(5, 18));  // 2 messages against 3
  CHECK_FALSE(Server::useCompressedLocationStatus(6, 18));  // 3 against 3
}

}
