// The screen refreshers: the Nozzles per Section pages and their counts, the section states,
// the units and limits after a unit change, the section count's input where it can be set, the
// orientation label, the nozzle label and the About screen's address, and the texts written again
// after a language change.
#include <doctest/doctest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "apps/corrimal/applscr/applscrEvents.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrRefresh.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/events/eventNames.h"
#include "base/src/settings/iniFile.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "sw_drv/file/src/vlinfo.h"
#include "tests/support/testFolder.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

using corrimaltest::feed;
using corrimaltest::TAppRig;
using corrimaltest::TRecordingLink;
using corrimaltest::TVtCommand;
namespace Msg = Dunmere::Msg;

namespace {

void sections(uint16_t count) {
  Dunmere::TBoomValue16 r;
  r.boom = 0;
  r.value = count;
  feed(Msg::NumberOfSections, r.encode());
}

void locations(const std::vector<uint16_t>& counts) {
  Dunmere::TLocationsPerSection r;
  r.boom = 0;
  r.locations = counts;
  feed(Msg::LocationsPrSection, r.encode());
}

// The last Hide/Show of the object: 1 shown, 0 hidden, -1 none.
int shown(const TRecordingLink& link, uint16_t object) {
  int state = -1;
  for (const TVtCommand& c : link.commands)
    if (c.code == IsoVtCode::kHideShowObject && c.bytes.size() > 3 && (c.bytes[1] | c.bytes[2] << 8) == object)
      state = c.bytes[3];
  return state;
}

// The last Change Attribute of the object's attribute; -1 when none.
int64_t attribute(const TRecordingLink& link, uint16_t object, uint8_t id) {
  int64_t v = -1;
  for (const TVtCommand& c : link.commands)
    if (c.code == IsoVtCode::kChangeAttribute && c.object == object && c.attribute == id) v = c.value;
  return v;
}

// The last Change Attribute of a float attribute (an Input Number's scale); NAN when none.
float floatAttribute(const TRecordingLink& link, uint16_t object, uint8_t id) {
  const int64_t bits = attribute(link, object, id);
  if (bits < 0) return NAN;
  const uint32_t raw = static_cast<uint32_t>(bits);
  float f = 0;
  std::memcpy(&f, &raw, sizeof f);
  return f;
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the section pages lay out one page up to 11 sections and page from 12 and only when the count changes") {
  TAppRig rig;
  struct Case {
    uint16_t n;
    int indicator;
    uint32_t pages;
    uint32_t paging;
  };
  const Case cases[] = {{11, 0, 1, 5006}, {12, 1, 2, 5023}, {60, 1, 6, 5023}};
  for (const Case& c : cases) {
    CAPTURE(c.n);
    sections(c.n);
    rig.pump();
    rig.link().commands.clear();
    applscrSectionPagesLayout(false);
    CHECK(shown(rig.link(), 3100) == c.indicator);
    CHECK(rig.link().lastNumber(21095) == c.indicator);
    CHECK(rig.link().lastNumber(21096) == c.pages);
    CHECK(rig.link().lastNumber(27100) == c.paging);
    CHECK(shown(rig.link(), static_cast<uint16_t>(3101 + c.n - 1)) == 1);
    if (c.n < 60) CHECK(shown(rig.link(), static_cast<uint16_t>(3101 + c.n)) == 0);
    rig.link().commands.clear();
    applscrSectionPagesLayout(false);
    CHECK(rig.link().commands.empty());
  }
}

TEST_CASE("the section counts fill 21101 with the first section and write nothing past 60") {
  TAppRig rig;
  sections(3);
  locations({4, 5, 6});
  rig.pump();
  rig.link().commands.clear();
  applscrSectionPagesValues();
  CHECK(rig.link().lastNumber(21101) == 4);
  CHECK(rig.link().lastNumber(21102) == 5);
  CHECK(rig.link().lastNumber(21103) == 6);
  CHECK(rig.link().lastNumber(21104) == -1);
  sections(61);
  locations(std::vector<uint16_t>(61, 2));
  rig.pump();
  rig.link().commands.clear();
  applscrSectionPagesValues();
  CHECK(rig.link().commands.empty());
}

TEST_CASE("section states mark the sections in state 1 and all sections off follows them") {
  bool any = false;
  const BitArray a = applscrSectionsOn({0x00000005u}, &any);
  CHECK(any);
  CHECK(a.get(0));
  CHECK(a.get(1));
  CHECK_FALSE(a.get(2));
  const BitArray b = applscrSectionsOn({0x00000006u}, &any);
  CHECK_FALSE(b.get(0));
  CHECK(b.get(1));
  applscrSectionsOn({0x0000000Au, 0x00000000u}, &any);
  CHECK_FALSE(any);
  const BitArray l = applscrLocationsOf(b, {2, 3, 1});
  CHECK(l.size() == 6);
  CHECK(l.count(true) == 3);
  CHECK(l.get(2));
  CHECK(l.get(4));
  CHECK_FALSE(l.get(5));

  TAppRig rig;
  sections(2);
  locations({3, 4});
  Dunmere::TSectionStatus status;
  status.boom = 0;
  status.sectionCount = 2;
  status.words = {0x00000001u};
  feed(Msg::SectionStatus, status.encode());
  rig.pump();
  applscrNozzleStatusStates();
  CHECK(datastoreGetBool(121) == 0);
  CHECK(applscrNozzleLocationBits().count(true) == 3);  // the first section's nozzles spray
  status.words = {0x00000002u};
  feed(Msg::SectionStatus, status.encode());
  rig.pump();
  applscrNozzleStatusStates();
  CHECK(datastoreGetBool(121) == 1);
}

TEST_CASE("the section count is an input where a boom interface module takes it and fixed with its reason where nothing does") {
  TAppRig rig;
  REQUIRE(configfileGetNetwork(true).empty());
  REQUIRE(configfileGetNetwork(false).empty());
  // Without boom interface modules and without a client that takes sections: no value could be
  // taken, so no input is offered.
  applscrSectionCountLimit();
  CHECK(attribute(rig.link(), 9030, 8) == 0);
  CHECK(shown(rig.link(), 3304) == 0);
  CHECK(shown(rig.link(), 3305) == 1);
  // A boom interface module on the left network takes up to 15 sections.
  TIniFile ini("");
  ini.setValue("network left", "PX,BIM1");
  configfileUpdate(ini, false);
  applscrSectionCountLimit();
  CHECK(attribute(rig.link(), 9030, 8) == 15);
  CHECK(shown(rig.link(), 3304) == 1);
  CHECK(shown(rig.link(), 3305) == 0);
  ini.setValue("network left", "");
  configfileUpdate(ini, false);
  CHECK(configfileGetNetwork(true).empty());
}

TEST_CASE("a unit change relabels and rewrites the limits for the VT's unit system") {
  TAppRig rig;
  REQUIRE(dsvctrlSetUnitSystem(2));
  applscrUnitLabels();
  applscrUnitLimits();
  CHECK(rig.link().lastNumber(27025) == 11121);
  // psi to the imperial system's step: hundredths, hundredths and tenths.
  CHECK(attribute(rig.link(), 9031, 11) == 2);
  CHECK(attribute(rig.link(), 9055, 11) == 2);
  CHECK(attribute(rig.link(), 9064, 11) == 1);
  CHECK(attribute(rig.link(), 17000, 10) == 4000);
  CHECK(attribute(rig.link(), 17000, 6) == 5);
  CHECK(shown(rig.link(), 3393) == 1);
  rig.link().commands.clear();
  REQUIRE(dsvctrlSetUnitSystem(0));
  applscrUnitLabels();
  applscrUnitLimits();
  CHECK(rig.link().lastNumber(27025) == 11120);
  CHECK(attribute(rig.link(), 9031, 11) == 2);
  CHECK(attribute(rig.link(), 17000, 10) == 6000);
  CHECK(attribute(rig.link(), 9036, 11) == -1);  // the spacing keeps its decimals
  CHECK(attribute(rig.link(), 9031, 8) == dsvctrlToDisplay(15, 30000));
  CHECK(floatAttribute(rig.link(), 9031, 10) == doctest::Approx(0.01));
  CHECK(floatAttribute(rig.link(), 9064, 10) == doctest::Approx(0.1));
}

TEST_CASE("every pressure number of the screens shows its value in each unit system's unit to the step its variable holds") {
  TAppRig rig;
  // 6000 mbar is 87 psi (87.0 in tenths), 10000 mbar 145 psi (145.04 in hundredths).
  datastoreSetUint16(30, 6000);
  datastoreSetUint16(123, 10000);
  datastoreSetUint16(100, 60);  // the boom at 6.0 bar
  ObjectPool pool(0, static_cast<uint16_t>(kCorrimalPoolDescriptors[0].objectCount + 100), true);
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  REQUIRE(isoobjUnpackObjects(&pool, d.poolData, d.poolSize, d.poolData + d.softKeyAreaStart) == d.objectCount);
  REQUIRE(pool.MergeNewObjects());
  // The variables that follow the unit system, by their display entry.
  const std::map<uint16_t, uint16_t> entries = {{21080, 18}, {21031, 15}, {21055, 16}, {21064, 17}, {21036, 14}};
  struct TText {
    uint32_t system;
    uint16_t number;
    const char* text;
  };
  // The store's systems: 0 metric, 1 imperial and 2 US, both with psi in tenths and hundredths
  // (as fine as the metric steps); the boom pressure is whole psi in both.
  const TText texts[] = {{0, 12070, "6.0"},   {0, 12052, "6.0"},  {0, 9064, "6.0"},    {0, 9031, "10.00"},
                         {1, 12070, "87"},    {1, 12052, "87"},   {1, 9064, "87.0"},   {1, 9031, "145.04"},
                         {2, 12070, "87"},    {2, 12052, "87"},   {2, 9064, "87.0"},   {2, 9031, "145.04"}};
  for (uint32_t system : {0u, 1u, 2u}) {
    CAPTURE(system);
    rig.link().commands.clear();
    REQUIRE(dsvctrlSetUnitSystem(system));
    dataupdtResetAll();
    applscrUnitLimits();
    dataupdtNumericValue(2);
    // What the VT shows once the commands reached it: each number's scale and decimals as the pool
    // has them, replaced by what the program sent (Input Number attributes 10 and 11, Output
    // Number 8 and 9).
    std::map<uint16_t, std::pair<double, int>> formats;
    int numbers = 0;
    pool.RewindObjects();
    while (isobaseObj* o = pool.GetNextObject()) {
      auto* in = dynamic_cast<isoobjInputNumber*>(o);
      auto* out = dynamic_cast<isoobjOutputNumber*>(o);
      if (in == nullptr && out == nullptr) continue;
      const uint16_t id = o->getObjectId();
      const uint16_t variable = in != nullptr ? in->GetValueObjectId() : out->GetVariableReference();
      const uint8_t scaleAttribute = in != nullptr ? 10 : 8;
      double scale = in != nullptr ? in->GetScale() : out->GetScale();
      int decimals = static_cast<int>(in != nullptr ? in->GetDecimals() : out->GetNumberOfDecimals());
      const float sentScale = floatAttribute(rig.link(), id, scaleAttribute);
      if (sentScale == sentScale) scale = sentScale;
      const int64_t sentDecimals = attribute(rig.link(), id, static_cast<uint8_t>(scaleAttribute + 1));
      if (sentDecimals >= 0) decimals = static_cast<int>(sentDecimals);
      formats[id] = {scale, decimals};
      auto entry = entries.find(variable);
      if (entry == entries.end()) continue;
      CAPTURE(id);
      ++numbers;
      CHECK(scale == doctest::Approx(1.0 / dsvctrlGetScale(entry->second)));
      CHECK(decimals == dsvctrlGetDecimals(entry->second));
    }
    CHECK(numbers >= 6);
    for (const TText& t : texts) {
      if (t.system != system) continue;
      CAPTURE(t.number);
      const auto* in = pool.getObject<isoobjInputNumber>(t.number);
      const auto* out = pool.getObject<isoobjOutputNumber>(t.number);
      REQUIRE((in != nullptr || out != nullptr));
      const auto [scale, decimals] = formats[t.number];
      char text[32];
      const int64_t value = rig.link().lastNumber(in != nullptr ? in->GetValueObjectId() : out->GetVariableReference());
      std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value) * scale);
      CHECK(std::string(text) == t.text);
    }
  }
  REQUIRE(dsvctrlSetUnitSystem(0));
}

TEST_CASE("orientation labels and nozzle labels") {
  TAppRig rig;
  applscrOrientationLabel(3);
  CHECK(rig.link().lastNumber(21067) == 2);
  CHECK(rig.link().lastNumber(27190) == 11322);
  applscrOrientationLabel(7);
  CHECK(rig.link().lastNumber(27190) == 65535);
  CHECK(applscrNozzleLabelText(3, 2, 0) == "(D3N2)");
  CHECK(applscrNozzleLabelText(3, 2, 2) == "(D3N2B)");
  CHECK(applscrNozzleLabelText(3, 2, 30) == "(D3N2 )");
  CHECK(applscrTrimBlanks("  Boom left  ") == "Boom left");
  CHECK(applscrTrimBlanks("   ") == "");
  datastoreSetUint16(117, 0);
  datastoreSetUint16(120, 1);
  rig.link().commands.clear();
  applscrNozzleLabel();
  CHECK(shown(rig.link(), 3405) == 1);
  CHECK(rig.link().lastNumber(27107) == 5006);
  CHECK(rig.link().lastText(22403) == "(D0N1)");
}

TEST_CASE("About shows the serial number of the device file and Unknown on a terminal without one") {
  TAppRig rig;
  TestFolder folder;
  REQUIRE(vlinfoSetFilepath(folder.path().c_str()));
  vlinfoInit();
  applscrAboutTexts();
  CHECK(rig.link().lastText(22040) == "Unknown");
  writeText(folder / "@vl_info.xml",
            "<?xml version=\"1.0\"?>\n<FILE><HEADER><VERSION>1.0.0</VERSION><CONTENTS>VELMORA GENERAL DEVICE "
            "INFORMATION</CONTENTS></HEADER><ECU_INFO><ECU_INFO_OWNER><ITEM_NUMBER>772-001</ITEM_NUMBER>"
            "<SERIAL_NUMBER>7720001</SERIAL_NUMBER></ECU_INFO_OWNER></ECU_INFO></FILE>\n");
  vlinfoInit();
  applscrAboutTexts();
  CHECK(rig.link().lastText(22040) == "7720001");
  vlinfoSetFilepath(nullptr);
  vlinfoInit();
}

TEST_CASE("the About address is a non-loopback IPv4 and is sent again only when changed or forced") {
  TAppRig rig;
  const std::string ip = applscrFirstIpv4Address();
  CHECK(ip.compare(0, 4, "127.") != 0);
  applscrAboutIpAddress(true);
  CHECK(rig.link().lastText(22038) == ip);
  rig.link().commands.clear();
  applscrAboutIpAddress(false);
  CHECK(rig.link().commands.empty());
  applscrAboutIpAddress(true);
  CHECK(rig.link().commands.size() == 1);
}

}  // TEST_SUITE

TEST_SUITE("app") {

// A new language file rewrites the pool's strings with its own texts: the texts the application
// fills in itself must come back, and only once the screens exist.
TEST_CASE("a language change writes the favourites, the active nozzle, the version and About texts again") {
  TAppRig rig;
  TRecordingLink& link = rig.link();
  applscrState().screensReady = false;
  link.commands.clear();
  applscrExecuteEvents(EV_ISOBUS_VT_LANGUAGE_CHANGED, 0);
  CHECK(link.lastText(22260) == "<none>");
  CHECK(link.lastText(22409) == "<none>");

  applscrState().screensReady = true;
  applscrExecuteEvents(EV_ISOBUS_VT_LANGUAGE_CHANGED, 0);
  for (uint16_t slot = 22361; slot <= 22365; ++slot) {
    CAPTURE(slot);
    CHECK(link.lastText(slot) != "<none>");
  }
  CHECK(link.lastText(22260) == nozzleDisplayText(applscrSelectedNozzle().getString(0)));
  CHECK(link.lastText(22406).rfind("v", 0) == 0);
  CHECK(link.lastText(22409).rfind("v", 0) == 0);
  CHECK(link.lastText(22036) != "<none>");
  CHECK(link.lastText(22040) != "<none>");
  applscrState().screensReady = false;
}

}  // TEST_SUITE
