// The nozzle-server messages byte for byte: builders of the server messages, readers of the
// client messages, capability adjustment and the request grants.
#include <doctest/doctest.h>

#include "implment/pulsara/tests/bytes.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/pulsaraMessages.h"

using namespace IsoProp::PulsaraMsg;

TEST_SUITE("pulsara") {

TEST_CASE("capability words and status words are stored with what the client lacks cleared") {
  struct {
    uint32_t word;
    uint16_t status;
    uint32_t storedWord;
    uint16_t storedStatus;
  } const cases[] = {
      {0x10002, 7, 0x2, 0},
      {0x204, 7, 0x200, 0},
      {0x1F0001, 0, 0x1F0001, 0},
      {0x40 | 0x100, 7, 0x140, 5},
      {0x80, 0xFFFF, 0x80, 0xFFFA},
  };
  for (const auto& c : cases) {
    CAPTURE(c.word);
    TByteBuffer payload;
    payload.putU8LE(100);
    payload.putU32LE(c.word);
    payload.putU16LE(c.status);
    payload.putU8LE(0x81);
    const TClientCapabilities stored = readCapabilities(payload);
    CHECK(stored.capabilities == c.storedWord);
    CHECK(stored.status == c.storedStatus);
    CHECK(stored.options == 0x81);
  }
  // A short message reads its missing bytes as 0.
  CHECK(readCapabilities(bytesOf("64 02")).capabilities == 0x2);
}

TEST_CASE("the request grants of the server messages by type") {
  const char* expected[] = {
      // type:   0  1  2  3
      "0101", "0001", "0100", "0100", "0101", "0101", "0100", "0001", "0000", "0001", "0001", "0001", "0100",
  };
  for (uint8_t id = 0; id <= 12; ++id) {
    CAPTURE(int(id));
    for (uint8_t type = 0; type < 4; ++type)
      CHECK(isServerMsgRequestable(id, type) == (expected[id][type] == '1'));
  }
  CHECK_FALSE(isServerMsgRequestable(13, 1));
}

TEST_CASE("fixed server messages are laid out field by field little-endian") {
  CHECK(hexOf(buildServerStatus(3, 0x1234, 0x5678, 2)) == "00 03 34 12 78 56 02");
  CHECK(hexOf(buildRateAdjust(0xBEEF)) == "01 EF BE");
  CHECK(hexOf(buildTargetPressure(3, 3000, 1000, 5000)) == "03 B8 0B E8 03 88 13");
  CHECK(hexOf(buildTargetPressure(12, 1, 2, 3)) == "0C 01 00 02 00 03 00");
  CHECK(hexOf(buildFlowRate(0x01020304)) == "04 04 03 02 01");
  CHECK(hexOf(buildCapabilities(0x1FF, 0x102, 0x80)) == "06 FF 02 80");

  TNozzleTypeData nozzle;
  nozzle.id = 0x1234;
  nozzle.minPressure = 1000;
  nozzle.maxPressure = 8000;
  nozzle.refPressure = 3000;
  nozzle.flowAtMinPressure = 0x11223344;  // only the low three bytes travel
  nozzle.flowAtMaxPressure = 0x00ABCDEF;
  nozzle.refFlow = 1;
  for (int i = 0; i < 8; ++i) nozzle.classPressures[i] = static_cast<uint16_t>(i + 1);
  nozzle.name = "LU";
  const TByteBuffer info = buildNozzleInfo(nozzle);
  CHECK(info.size() == 34 + 2);
  CHECK(hexOf(info) ==
        "02 34 E8 03 40 1F B8 0B 44 33 22 EF CD AB 01 00 00 "
        "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 02 4C 55");
}

TEST_CASE("location status as bits or runs and the shorter one chosen") {
  BitArray one;
  one.set(3, true);
  CHECK(hexOf(buildLocationStatus(16, one)) == "07 10 08 00");
  CHECK(hexOf(buildLocationRuns(16, one)) == "08 10 04 01");
  CHECK(buildLocationMessage(capLocStat | capLocRuns, 16, one)[0] == 7);  // equal: bitmap

  BitArray all;
  all.setRange(0, 64, true);
  CHECK(buildLocationStatus(64, all).size() == 10);
  CHECK(hexOf(buildLocationMessage(capLocStat | capLocRuns, 64, all)) == "08 40 01 40");
  CHECK(buildLocationMessage(capLocStat, 64, all)[0] == 7);
  CHECK(buildLocationMessage(capLocRuns, 16, one)[0] == 8);
  CHECK(buildLocationMessage(0, 16, one).empty());

  // A count above 255 travels as its low byte while every bit is carried; runs stay in bytes.
  BitArray many;
  many.setRange(0, 300, true);
  const TByteBuffer bitmap = buildLocationStatus(300, many);
  CHECK(bitmap[1] == 44);
  CHECK(bitmap.size() == 2 + 38);
  CHECK(bitmap[bitmap.size() - 1] == 0x0F);
  CHECK(hexOf(buildLocationRuns(300, many)) == "08 2C 01 FF 00 2D");
}

TEST_CASE("application rate words per mille of the base, interpolated ranges as two words") {
  Pulsara::TApplicationRateProfile profile;
  profile.setApplRate(1, 5, 500, 500);
  profile.setApplRate(6, 10, 1000, 250);
  const TByteBuffer msg = buildApplicationRate(profile);
  // base 1000; (5, 500); (0, 1000), (5, 250)
  CHECK(hexOf(msg) == "05 E8 03 00 00 F4 15 E8 03 FA 14");

  Pulsara::TApplicationRateProfile wide;
  wide.setApplRate(1, 100, 400, 400);  // 63 + 37 nozzles
  CHECK(hexOf(buildApplicationRate(wide)) == "05 90 01 00 00 E8 FF E8 97");
  CHECK(hexOf(buildApplicationRate(Pulsara::TApplicationRateProfile())) == "05 00 00 00 00");
}

TEST_CASE("the PWM messages: out-of-range pairs, summary in units of 4 per mille and profile words") {
  TValueProfile pwm;
  pwm.addSection(TValueProfile::TSection(1, 10, 400, 400));
  pwm.addSection(TValueProfile::TSection(1, 130, 1000, 1000));
  pwm.addSection(TValueProfile::TSection(1, 4, 100, 200));
  pwm.setLimitState(11, 140, TValueProfile::kAtUpperLimit);
  pwm.setLimitState(141, 144, TValueProfile::kAtLowerLimit);
  CHECK(hexOf(buildOutOfRange(pwm)) == "09 0B FF 8A 83 8D 04");

  BitArray active;
  active.setRange(0, 10, true);  // nozzles 1 to 10 at 400
  const TByteBuffer summary = buildPwmSummary(pwm, active);
  CHECK(summary.size() == 5);
  CHECK(summary[1] == 100);
  CHECK(summary[3] == 25);
  CHECK(summary[4] == 250);

  // 400 x 10; 1000 x 63, x 63, x 4; 100 .. 200 over 4
  CHECK(hexOf(buildPwmProfile(pwm)) == "0B 90 29 E8 FF E8 FF E8 13 64 00 C8 10");
}

TEST_CASE("a boom configuration message fills the record and its trailing part is ignored") {
  const BoomConfig::TBoomConfig boom = readBoomConfig(bytesOf("65 01 03 04 02 03 06 01 01"));
  CHECK(boom.getBoomId() == 1);
  CHECK(boom.getNozzleCount() == 16);
  CHECK(boom.getRanges().size() == 1);
  CHECK(readBoomConfig(bytesOf("65")).getSectionCount() == 0);
}

TEST_CASE("section bits become location bits over the boom's nozzles and leave the rest") {
  const BoomConfig::TBoomConfig boom = readBoomConfig(bytesOf("65 01 03 04 02 03 06"));
  BitArray sections;
  REQUIRE(readSectionBits(bytesOf("66 01 05"), sections));
  BitArray locations;
  locations.set(17, true);  // beyond the boom: kept
  mapSectionsToLocations(boom, sections, 20, locations);
  CHECK(locations.size() == 20);
  for (uint32_t k = 0; k < 16; ++k) CHECK(locations.get(k) == (k < 4 || k >= 10));
  CHECK(locations.get(17));
  CHECK_FALSE(readSectionBits(bytesOf("66 01"), sections));
}

TEST_CASE("rate information gives the actual flow from the factor") {
  CHECK(actualFlowFromRateInfo(1000, 9000) == 900);
  CHECK(actualFlowFromRateInfo(1000, 0xFFFFFF) == 0);
  CHECK(actualFlowFromRateInfo(0xFFFFFFFF, 20000) == 0xFFFFFFFEu);  // 64-bit product, low 32 bits
}

TEST_CASE("target application rates: plain words, a count-0 word paired with the next and the segment limit") {
  // base 1000: nozzles 1-5 at 500
  Pulsara::TApplicationRateProfile plain = readTargetApplRate(bytesOf("70 E8 03 00 00 F4 15"), 8);
  REQUIRE(plain.getSegmentCount() == 1);
  CHECK(plain.getSegment(0).getFirst() == 1);
  CHECK(plain.getSegment(0).getLast() == 5);
  CHECK(plain.getRate(3) == 500);

  // (0, 1000) then (4, 250): one interpolated range over nozzles 1-4, then (2, 500) at 5-6.
  Pulsara::TApplicationRateProfile ramp = readTargetApplRate(bytesOf("70 E8 03 00 00 E8 03 FA 10 F4 09"), 8);
  REQUIRE(ramp.getSegmentCount() == 2);
  CHECK(ramp.getSegment(0).getFirst() == 1);
  CHECK(ramp.getSegment(0).getLast() == 4);
  CHECK(ramp.getSegment(0).getFirstRate() == 1000);
  CHECK(ramp.getSegment(0).getLastRate() == 250);
  CHECK(ramp.getSegment(1).getFirst() == 5);
  CHECK(ramp.getSegment(1).getLast() == 6);

  // One allowed segment: two different words become one range at their mean.
  Pulsara::TApplicationRateProfile one = readTargetApplRate(bytesOf("70 E8 03 00 00 F4 09 E8 0B"), 1);
  REQUIRE(one.getSegmentCount() == 1);
  CHECK(one.getSegment(0).getLast() == 4);
  CHECK(one.getRate(1) == 750);

  // A trailing count-0 word and a half word are ignored.
  CHECK(readTargetApplRate(bytesOf("70 E8 03 00 00 F4 15 E8 03 01"), 8) == plain);
}

TEST_CASE("target flow rates: segments on a standard rate, bad ranges skipped and the segment limit") {
  // flags 1, 10 nozzles, standard 100; nozzles 3-4 at 300
  const Pulsara::TFlowRateProfile profile = readTargetFlowRate(bytesOf("6F 01 0A 64 00 00 03 04 2C 01 00"), 8);
  CHECK(profile.getApplyInManual());
  CHECK(profile.getStdRate() == 100);
  CHECK(profile.getSegmentCount() == 3);
  CHECK(profile.getRate(3) == 300);
  CHECK(profile.getRate(5) == 100);

  // A zero-based and a reversed segment do not reach the profile.
  const Pulsara::TFlowRateProfile skipped =
      readTargetFlowRate(bytesOf("6F 00 0A 64 00 00 00 04 2C 01 00 06 05 2C 01 00"), 8);
  CHECK(skipped.getSegmentCount() == 1);

  // One allowed segment: the mean over every nozzle, (8 x 100 + 2 x 300) / 10 = 140.
  const Pulsara::TFlowRateProfile one = readTargetFlowRate(bytesOf("6F 00 0A 64 00 00 03 04 2C 01 00"), 1);
  CHECK(one.getSegmentCount() == 1);
  CHECK(one.getRate(1) == 140);
  CHECK(one.getRate(10) == 140);
}

}  // TEST_SUITE
