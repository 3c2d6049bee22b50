// The test OEM controller's codec on the bridge's messages: the layouts and edge cases of the
// transmit table as it decodes them, lengths and fixed bytes it refuses, and the requests it
// builds by name.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "sim/oem/oemCodec.h"

using SimOem::Bytes;

TEST_SUITE("bridge") {

TEST_CASE("sim-oem decodes the bridge's messages by their table") {
  struct Row {
    Bytes data;
    const char* text;
  };
  const std::vector<Row> rows = {
      {{0x00, 1, 40, 'a'}, "InterfaceModuleVersion major=1 minor=40 letter=a"},
      {{0x02, 0, 0, 'a'}, "InterfaceModuleBootVersion major=0 minor=0 letter=a"},
      {{0x01, 3, 2, 5, 1, 7, 2}, "DriverModuleSoftwareVersion dN=3 vMa=2 vMi=5 vTC=1 hwId=7 dT=2"},
      {{0x04, 'P', 'X', '0', '0', '1', '2', '3'}, "PXSerialNumberPart1 text=PX00123"},
      {{0x10, 0x02}, "OperatingMode mode=2"},
      {{0x12, 0x00, 0x00, 0x00, 0x7B}, "ActualPressure pressure=123"},
      {{0x14, 0x03, 0x18, 0xFF, 0x01, 0x00, 0xFF, 0x00}, "SystemStatus drivers=3 solenoids=24 active=1 ignored=0"},
      {{0x15, 4, 1, 0, 0, 0, 0x00, 0x7B}, "ErrorInformation code=4 details=01 00 00 00 00 7B"},
      {{0x16, 0x01, 0xF4}, "ActualPWM pwm=500"},
      {{0x1A, 1, 10, 0x01, 0x2C, 0x00, 0x64}, "ActualPwmProfile first=1 last=10 firstValue=300 lastValue=100"},
      {{0x1B, 0xFF, 0xFE}, "ActualAngularRate rate=-2"},
      {{0x1C, 0x00, 0x01, 0xFF, 0xFF, 0x80, 0x00}, "ActualAngularRatePerAxis x=1 y=-1 z=-32768"},
      {{0x1D, 0x09, 0x00, 0x00, 0x00, 0xC8, 0xFF, 0xE8},
       "ActualApplicationRate more=1 segments=1 reference=200 words=FFE8"},
      {{0x1E, 0x08, 0x97, 0xE8}, "ActualApplicationRate2 more=0 index=1 words=97E8"},
      {{0x1F, 0x00, 0x01, 0x00, 0x00}, "FlowRate flow=65536"},
      {{0x25, 2, 0x04, 0xD2, 0x00, 0x7B, 1}, "SolenoidVoltsAmps solenoid=2 volts=1234 amps=123 driver=1"},
      {{0x26, 5, 1, 2, 3}, "SolenoidInfo sN=5 dN=1 dON=2 dOC=3"},
      {{0x30, 0x01, 0xF4, 2, 5, 1}, "DriverUploadProgress oP=500 mU=2 tM=5 mF=1"},
      {{0x41, 240, 20, 0x82}, "Capabilities maxSections=240 maxRates=20 options=0x82"},
      {{0x42, 1}, "BoomConfigurationResponse error=1"},
      {{0x44, 0x03, 0xE8}, "RateAdjust rateAdjust=1000"},
      {{0x45, 0x00, 0x07, 0x01}, "NozzleLocationStatus index=0 status=07 01"},
      {{0x46, 0x00, 0x60, 1, 3, 9, 1}, "CompressedNozzleLocationStatus more=0 locations=96 runs=1/3,9/1"},
      {{0x47, 0x11, 20, 2, 30, 1, 40, 4}, "CompressedNozzleLocationStatus2 more=1 index=2 runs=20/2,30/1,40/4"},
  };
  for (const Row& row : rows) {
    CAPTURE(SimOem::hexOf(row.data));
    const SimOem::TDecoded d = SimOem::decodeFromBridge(row.data);
    CHECK(d.valid);
    CHECK(d.text() == row.text);
  }
}

TEST_CASE("sim-oem refuses what the table does not allow") {
  const std::vector<Bytes> rows = {
      {},                                              // empty
      {0x00, 1, 40},                                   // short
      {0x12, 0, 0, 0, 0x7B, 0},                        // long
      {0x14, 0x03, 0x18, 0x00, 0x01, 0x00, 0xFF, 0x00},  // a fixed byte wrong
      {0x1D, 0x0B, 0, 0, 0, 0xC8, 0xFF, 0xE8},           // control bits 1-2 set
      {0x1E, 0x08, 0x97},                              // half a word
      {0x45, 0x00},                                    // no status byte
      {0x46, 0x02, 0x60, 1, 3},                        // more flag other than 0 or 1
      {0x90, 1, 2},                                    // not one of the bridge's messages
  };
  for (const Bytes& data : rows) {
    CAPTURE(SimOem::hexOf(data));
    const SimOem::TDecoded d = SimOem::decodeFromBridge(data);
    CHECK_FALSE(d.valid);
    CHECK(d.text().find(" BAD ") != std::string::npos);
  }
}

TEST_CASE("sim-oem builds requests by name with bytes and wider values") {
  struct Row {
    std::vector<std::string> words;
    Bytes data;
  };
  const std::vector<Row> rows = {
      {{"RequestVersionInfo"}, {0x00}},
      {{"RequestActualApplicationRate", "3"}, {0x0D, 3}},
      {{"ActualPressure", "u32:3000"}, {0x52, 0, 0, 0x0B, 0xB8}},
      {{"SetTargetPressure", "u16:0x1234"}, {0x11, 0x12, 0x34}},
      {{"0x90", "s16:-2"}, {0x90, 0xFF, 0xFE}},
      {{}, {}},
  };
  for (const Row& row : rows) {
    Bytes out;
    std::string error;
    REQUIRE(SimOem::buildMessage(row.words, out, &error));
    CHECK(out == row.data);
  }
  Bytes out;
  std::string error;
  CHECK_FALSE(SimOem::buildMessage({"256"}, out, &error));
  CHECK_FALSE(SimOem::buildMessage({"RequestNothing"}, out, &error));
  CHECK(error.find("RequestNothing") != std::string::npos);
  CHECK_FALSE(SimOem::buildMessage({"0x0D", "u16:70000"}, out, &error));
  CHECK(SimOem::requestName(0x63) == "RequestCompressedNozzleLocationStatus");
  REQUIRE(SimOem::buildMessage({"ResetDriverBus"}, out, &error));
  CHECK(out == Bytes{0x15, 0xA5, 0x5A});
}

TEST_CASE("sim-oem splits a set into its parts with the faults asked for") {
  struct Row {
    const char* words;
    std::vector<const char*> parts;  // hex of each message, in sending order
  };
  const std::vector<Row> rows = {
      {"boom 4 6", {"38 00 04 06"}},
      {"boom 4 6 2-3:8", {"38 00 04 06 02 03 08"}},
      {"boom 4 6 1-1:2 2-2:3 3-3:4 4-4:5", {"38 01 04 06 01 01 02", "39 05 02 02 03 03 03 04", "39 08 04 04 05"}},
      {"boom 4 6 1-1:2 2-2:3 nolast", {"38 01 04 06 01 01 02", "39 05 02 02 03"}},
      {"boom 4 6 1-1:2 2-2:3 nofirst", {"39 04 02 02 03"}},
      {"boom 4 6 1-1:2 2-2:3 order", {"39 04 02 02 03", "38 01 04 06 01 01 02"}},
      {"rates 200000 5:500", {"1B 00 00 03 0D 40 15 F4"}},
      {"rates 500 10:500 20:1000 1:1 2:2 3:3",
       {"1B 01 00 00 01 F4 29 F4", "1C 09 53 E8 04 01 08 02", "1C 10 0C 03"}},
      {"rates 500 10:500 nolast", {"1B 01 00 00 01 F4 29 F4"}},
      {"pwm 3-6:400-700", {"1E 00 03 06 01 90 02 BC"}},
      {"pwm 1-2:0-0 3-4:5-6 5-8:7-8", {"1E 01 01 02 00 00 00 00", "1E 03 03 04 00 05 00 06", "1E 02 05 08 00 07 00 08"}},
      {"pwm 1-2:0-0 nolast", {"1E 01 01 02 00 00 00 00"}},
      {"irate 1-4:50-80 5-8:1-2 nolast", {"1F 01 01 04 00 32 00 50", "1F 03 05 08 00 01 00 02"}},
      {"irate 1-4:50-80 5-8:1-2 order", {"1F 02 05 08 00 01 00 02", "1F 01 01 04 00 32 00 50"}},
      {"irate 1-4:50-80 5-8:1-2 nofirst", {"1F 02 05 08 00 01 00 02"}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.words);
    std::vector<std::string> words;
    std::string text = row.words;
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t end = text.find(' ', at);
      words.push_back(text.substr(at, end == std::string::npos ? end : end - at));
      at = end == std::string::npos ? end : end + 1;
    }
    std::vector<Bytes> parts;
    std::string error;
    REQUIRE(SimOem::buildParts(words, parts, &error));
    std::vector<std::string> hex;
    for (const Bytes& part : parts) hex.push_back(SimOem::hexOf(part));
    CHECK(hex == std::vector<std::string>(row.parts.begin(), row.parts.end()));
  }
  std::vector<Bytes> parts;
  std::string error;
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"boom", "4"}, {"boom", "4", "6", "2-3"}, {"rates", "500", "64:1"}, {"rates", "500", "1:1024"},
           {"pwm", "nofirst"}, {"pwm", "1-2:0-0", "order"}, {"pwm", "256-257:0-0"}, {"spray", "1"}}) {
    CAPTURE(bad.size());
    CHECK_FALSE(SimOem::buildParts(bad, parts, &error));
    CHECK_FALSE(error.empty());
  }
}

}  // TEST_SUITE
