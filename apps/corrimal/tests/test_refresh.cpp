// The screen refreshers: the Nozzles per Section pages and their counts, the section states,
// the units and limits after a unit change, the section count's input where it can be set, the
// orientation label, the nozzle label and the About screen's address, and the texts written again
// after a language change.
#include <doctest/doctest.h>

#include <cmath>
#include <cstring>

#include "apps/corrimal/applscr/applscrEvents.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrRefresh.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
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
  CHECK(attribute(rig.link(), 9031, 11) == 0);
  CHECK(attribute(rig.link(), 9055, 11) == 0);
  CHECK(attribute(rig.link(), 9064, 11) == 0);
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

TEST_CASE("the pressure settings show whole psi in the US system and tenths or hundredths in the imperial") {
  TAppRig rig;
  datastoreSetUint16(30, 6000);
  struct Case {
    uint32_t system;
    uint16_t input, variable;
    double shown;
  };
  // 6000 mbar is 87 psi (87.0 in the imperial system's tenths); 10000 mbar 145 psi.
  datastoreSetUint16(123, 10000);
  const Case cases[] = {{1, 9064, 21064, 87}, {2, 9064, 21064, 87.0}, {1, 9031, 21031, 145}, {2, 9031, 21031, 145.03},
                        {0, 9064, 21064, 6.0}, {0, 9031, 21031, 10.0}};
  for (const Case& c : cases) {
    CAPTURE(c.system);
    CAPTURE(c.input);
    rig.link().commands.clear();
    REQUIRE(dsvctrlSetUnitSystem(c.system));
    applscrUnitLimits();
    const float scale = floatAttribute(rig.link(), c.input, 10);
    REQUIRE(scale == scale);
    CHECK(rig.link().lastNumber(c.variable) * static_cast<double>(scale) == doctest::Approx(c.shown).epsilon(0.001));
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
