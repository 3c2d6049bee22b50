// The live values on the VT: what each entry sends, only on change, in the low-priority queue,
// paced by the VT taking the previous pass, resumed after a full buffer, all again after a reset.
#include <doctest/doctest.h>

#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalPropRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"

using corrimaltest::TAppRig;
using corrimaltest::TVtCommand;

namespace {

// The objects of the commands sent, in order.
std::vector<uint16_t> objects(const std::vector<TVtCommand>& commands) {
  std::vector<uint16_t> out;
  for (const TVtCommand& c : commands) out.push_back(c.object);
  return out;
}

// The decimals (attribute 9) and scale (attribute 8) last sent to the boom-pressure output; -1: none.
int lastDecimals(const std::vector<TVtCommand>& commands) {
  int d = -1;
  for (const TVtCommand& c : commands)
    if (c.code == IsoVtCode::kChangeAttribute && c.object == 12070 && c.attribute == 9) d = static_cast<int>(c.value);
  return d;
}
float lastScale(const std::vector<TVtCommand>& commands) {
  float f = -1;
  for (const TVtCommand& c : commands)
    if (c.code == IsoVtCode::kChangeAttribute && c.object == 12070 && c.attribute == 8) std::memcpy(&f, &c.value, 4);
  return f;
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the boom pressure keeps its decimals between 9.5 and 9.9 bar and follows the unit system") {
  TAppRig rig;
  REQUIRE(dsvctrlSetUnitSystem(0));
  struct Step {
    uint16_t barX10;
    uint32_t units;
    int decimals;  // sent with this value; -1: the format stays
    float scale;
    uint32_t shown;
  };
  const Step steps[] = {
      {94, 0, 1, 0.1f, 94},   // first send sets the format whatever the value
      {96, 0, -1, 0, 96},     {99, 0, -1, 0, 99},    {100, 0, 0, 0.1f, 100},
      {97, 0, -1, 0, 97},     {94, 0, 1, 0.1f, 94},  // falling below 9.5 bar: one decimal again
      {94, 2, 0, 1.0f, 136},  // metric to US while low: whole psi
      {200, 2, -1, 0, 290},   // 136 psi was above 99 already: the format stays
  };
  for (const Step& s : steps) {
    CAPTURE(s.barX10);
    CAPTURE(s.units);
    REQUIRE(dsvctrlSetUnitSystem(s.units));
    datastoreSetUint16(100, s.barX10);
    rig.link().commands.clear();
    dataupdtNumericValue(2);
    CHECK(rig.link().lastNumber(21080) == s.shown);
    CHECK(lastDecimals(rig.link().commands) == s.decimals);
    if (s.decimals >= 0) CHECK(lastScale(rig.link().commands) == doctest::Approx(s.scale));
  }
  REQUIRE(dsvctrlSetUnitSystem(0));
}

TEST_CASE("the pressure markers stay inside their scale and move with the mask size") {
  TAppRig rig;
  struct Case {
    uint16_t fullScale;  // item 116, bar x 10
    uint16_t nozzle;     // item 101, bar x 10
    uint16_t target;     // item 103, bar x 1000
    uint16_t maskSize;   // item 158
    int32_t nozzleX, targetX;
    int16_t nozzleY, targetY;
  };
  const Case cases[] = {
      {0, 30, 3000, 200, 39, 40, 6, 9},          // no full scale: both at their left end
      {100, 200, 20000, 480, 179, 180, 2, 6},    // above full scale: the right end
      {100, 50, 2500, 480, 39 + 70, 40 + 35, 2, 6},
  };
  for (const Case& c : cases) {
    CAPTURE(c.fullScale);
    CAPTURE(c.nozzle);
    datastoreSetUint16(116, c.fullScale);
    datastoreSetUint16(101, c.nozzle);
    datastoreSetUint16(103, c.target);
    datastoreSetUint16(158, c.maskSize);
    rig.link().commands.clear();
    dataupdtNumericValue(5);
    dataupdtNumericValue(6);
    REQUIRE(rig.link().commands.size() == 2);
    CHECK(rig.link().commands[0].object == 20170);
    CHECK(rig.link().commands[0].value == (static_cast<uint32_t>(c.nozzleX) << 16 | static_cast<uint16_t>(c.nozzleY)));
    CHECK(rig.link().commands[1].object == 3069);
    CHECK(rig.link().commands[1].value == (static_cast<uint32_t>(c.targetX) << 16 | static_cast<uint16_t>(c.targetY)));
  }
  CHECK(dataupdtBarPosition(-5, 10) == 0);
}

TEST_CASE("droplet classes and the client's speed and the values without a client") {
  struct Droplet {
    uint32_t cls;
    uint16_t fill, text;
  };
  for (const Droplet& d : {Droplet{0, 65535, 11378}, Droplet{1, 25050, 11370}, Droplet{8, 25057, 11377},
                           Droplet{9, 65535, 11378}, Droplet{10, 65535, 65535}}) {
    CAPTURE(d.cls);
    uint16_t fill = 0, text = 0;
    dataupdtDropletObjects(d.cls, fill, text);
    CHECK(fill == d.fill);
    CHECK(text == d.text);
  }
  CHECK(dataupdtClientSpeed(false, true, false, 1000) == 0);
  CHECK(dataupdtClientSpeed(true, false, false, 1000) == 0);
  CHECK(dataupdtClientSpeed(true, true, false, 1000) == 36);
  CHECK(dataupdtClientSpeed(true, true, true, 1000) == 0);  // reversing: 0, not a wrapped huge speed
  CHECK(dataupdtClientSpeed(true, true, false, 65535) == 2359);

  TAppRig rig;
  dataupdtSingleDataSet(2);
  dataupdtSingleDataSet(3);
  CHECK(rig.link().lastNumber(21902) == 0);
  CHECK(rig.link().lastNumber(21904) == 0);
  CHECK(rig.link().lastNumber(21914) == 0);
  CHECK(rig.link().lastText(11902) == "0x0000");
  CHECK(rig.link().lastText(11919) == "0x0000");
  CHECK(rig.link().lastText(11929) == "0x0000");
  CHECK(rig.link().lastText(11941) == "0x00");
  applscrState().boomConfigRejected = true;
  dataupdtSingleDataSet(4);
  CHECK(rig.link().lastNumber(21953) == 2);
  CHECK(rig.link().lastNumber(21954) == 1);
}

TEST_CASE("the client's announced capabilities, status and option byte reach the diagnostics pages") {
  TAppRig rig;
  corrimaltest::TPropRig prop;
  prop.connect();
  // Segmented transfer, operation mode, the speed source bit and nozzle information; status bit 0
  // (kept with the operation mode) and option bit 0.
  prop.send(corrimaltest::TPropRig::capabilities(0x1 | 0x40 | 0x400 | 0x10000, 0x1, 0x01));
  rig.pump();
  dataupdtSingleDataSet(2);
  dataupdtSingleDataSet(3);
  CHECK(rig.link().lastText(11902) == "0x0441");
  const uint32_t lowBits[11] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 11; ++i) {
    CAPTURE(i);
    CHECK(rig.link().lastNumber(static_cast<uint16_t>(21904 + i)) == lowBits[i]);
  }
  CHECK(rig.link().lastText(11919) == "0x0001");
  CHECK(rig.link().lastNumber(21920) == 1);
  CHECK(rig.link().lastNumber(21921) == 0);
  CHECK(rig.link().lastText(11929) == "0x0001");
  CHECK(rig.link().lastNumber(21930) == 1);
  CHECK(rig.link().lastNumber(21931) == 0);
  CHECK(rig.link().lastText(11941) == "0x01");
  CHECK(rig.link().lastNumber(21935) == 1);
  CHECK(rig.link().lastNumber(21936) == 0);
}

TEST_CASE("data set 1 shows the VT's address and the working set's own address of the 16-bit item") {
  TAppRig rig;
  auto& link = rig.link();
  REQUIRE(datastoreSetUint16(8, 0x86) == 0);
  CHECK(dataupdtSingleDataSet(1));
  CHECK(objects(link.commands) == std::vector<uint16_t>{12017, 12016});
  CHECK(link.lastNumber(12016) == 0x86);
  link.commands.clear();
  datastoreSetUint16(8, 0x87);  // a new address claimed
  CHECK(dataupdtSingleDataSet(1));
  CHECK(objects(link.commands) == std::vector<uint16_t>{12016});
  CHECK(link.lastNumber(12016) == 0x87);
}

TEST_CASE("a data set sends only changed values in the low-priority queue once the VT took the last pass") {
  TAppRig rig;
  auto& link = rig.link();
  datastoreSetUint16(112, 40);
  dataupdtNumericValue(kDataupdtSetZero);
  REQUIRE(!link.commands.empty());
  for (const TVtCommand& c : link.commands) CHECK(c.lowPriority);

  link.commands.clear();
  dataupdtNumericValue(kDataupdtSetZero);
  CHECK(link.commands.empty());  // steady values: nothing

  // The previous pass is still in the queue: a changed value waits for it.
  link.lowCount = 3;
  datastoreSetUint16(112, 41);
  dataupdtNumericValue(kDataupdtSetZero);
  CHECK(link.commands.empty());
  link.lowDrains += 1;  // the VT took it, though more is queued since
  dataupdtNumericValue(kDataupdtSetZero);
  CHECK(objects(link.commands) == std::vector<uint16_t>{21081});
  CHECK(link.lastNumber(21081) == 41);
  // An empty queue never holds a pass back.
  link.commands.clear();
  link.lowCount = 0;
  datastoreSetUint16(112, 42);
  dataupdtNumericValue(kDataupdtSetZero);
  CHECK(link.lastNumber(21081) == 42);
}

TEST_CASE("a pass cut short by a full buffer resumes at the refused entry and a reset sends everything again") {
  TAppRig rig;
  auto& link = rig.link();
  link.accept = 3;
  CHECK_FALSE(dataupdtSingleDataSet(4));
  CHECK(objects(link.commands) == std::vector<uint16_t>{21941, 21942, 21943});
  link.commands.clear();
  link.accept = -1;
  CHECK(dataupdtSingleDataSet(4));
  // From the refused entry on; the three sent before are unchanged.
  CHECK(objects(link.commands) == std::vector<uint16_t>{21951, 21952, 21953, 21954, 21955});

  link.commands.clear();
  CHECK(dataupdtSingleDataSet(4));
  CHECK(link.commands.empty());
  dataupdtResetAll();  // the pool was uploaded again
  CHECK(dataupdtSingleDataSet(4));
  CHECK(link.commands.size() == 8);
}

TEST_CASE("an entry counts as sent only when every one of its commands was taken") {
  TAppRig rig;
  auto& link = rig.link();
  datastoreSetUint16(115, 3);
  link.refuseCall = link.calls;  // the fill attribute is refused, the text number is taken
  dataupdtNumericValue(4);
  CHECK(link.numbers(27161) == std::vector<uint32_t>{11372});
  dataupdtNumericValue(4);  // the same class: sent again, fill and text
  REQUIRE(link.commands.size() == 3);
  CHECK(link.commands[1].object == 14044);
  CHECK(link.commands[1].value == 25052);
  dataupdtNumericValue(4);
  CHECK(link.commands.size() == 3);
}

}  // TEST_SUITE
