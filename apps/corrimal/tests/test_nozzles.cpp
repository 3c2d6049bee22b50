// The nozzle-selection lists, the droplet-size window and its requests, the droplet-size keys and
// class bar, the favourites and the active nozzle, against the recording VT link and controller.
#include <doctest/doctest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/corrimal/applscr/applscrDropletKeys.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrDropletLimits.h"
#include "apps/corrimal/applscr/applscrFavorites.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/main/corrimalStartup.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "platform/linux/base/src/util/applicationName.h"

using corrimaltest::controller;
using corrimaltest::TAppRig;
using corrimaltest::TVtCommand;
namespace Msg = Dunmere::Msg;

namespace {

// "id payload" of a request with two 32-bit values.
std::string requestPair(uint16_t id, uint32_t a, uint32_t b) {
  char text[48];
  std::snprintf(text, sizeof text, "%u %02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(id), a & 0xFF,
                (a >> 8) & 0xFF, (a >> 16) & 0xFF, a >> 24, b & 0xFF, (b >> 8) & 0xFF, (b >> 16) & 0xFF, b >> 24);
  return text;
}

// The list items sent to input list 10005, in order: (position, object).
std::vector<std::pair<uint8_t, uint16_t>> listItems(const corrimaltest::TRecordingLink& link) {
  std::vector<std::pair<uint8_t, uint16_t>> out;
  for (const TVtCommand& c : link.commands)
    if (c.code == IsoVtCode::kChangeListItem && c.bytes.size() >= 6 && (c.bytes[1] | c.bytes[2] << 8) == 10005)
      out.emplace_back(c.bytes[3], static_cast<uint16_t>(c.bytes[4] | c.bytes[5] << 8));
  return out;
}

// Attribute values sent, in order, as (object, value).
std::vector<std::pair<uint16_t, uint32_t>> attributes(const corrimaltest::TRecordingLink& link, uint8_t attribute) {
  std::vector<std::pair<uint16_t, uint32_t>> out;
  for (const TVtCommand& c : link.commands)
    if (c.code == IsoVtCode::kChangeAttribute && c.attribute == attribute) out.emplace_back(c.object, c.value);
  return out;
}

// Hide/Show commands as (object, shown).
std::vector<std::pair<uint16_t, bool>> hideShow(const corrimaltest::TRecordingLink& link) {
  std::vector<std::pair<uint16_t, bool>> out;
  for (const TVtCommand& c : link.commands)
    if (c.code == IsoVtCode::kHideShowObject && c.bytes.size() >= 4)
      out.emplace_back(static_cast<uint16_t>(c.bytes[1] | c.bytes[2] << 8), c.bytes[3] != 0);
  return out;
}

void usePersistentFolder() {
  setApplicationName("corrimal");
  std::filesystem::create_directories(persistentObjectFolder());
}

// The active nozzle and five favourites, written afresh.
void setNozzles(const std::string& active, const std::vector<std::string>& favourites) {
  usePersistentFolder();
  applscrSelectedNozzle().setString(active, 0);
  for (unsigned i = 0; i < favourites.size(); ++i) applscrFavoriteNozzles().setString(favourites[i], i);
}

std::string codeOf(const std::string& sizeText) { return sizeText.substr(0, sizeText.find(' ')); }

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the 23 lists hold catalogue models of their series in catalogue order with their own size labels") {
  TAppRig rig;
  // The size code each label of the pool shows.
  const std::vector<std::pair<uint16_t, std::string>> labels = {
      {11652, "01"}, {11653, "015"}, {11654, "02"}, {11655, "025"}, {11656, "03"}, {11658, "04"}, {11659, "05"},
      {11660, "06"}, {11661, "08"},  {11662, "10"}, {11664, "15"},  {11680, "03"}, {11681, "04"}};
  const uint32_t series[23] = {5, 1, 2, 3, 6, 4, 7, 43, 18, 19, 20, 28, 14, 22, 16, 21, 27, 25, 35, 36, 37, 11, 13};
  datastoreSetUint16(84, 1);
  applscrNozzleLists(0, true);
  for (uint32_t list = 0; list < 23; ++list) {
    CAPTURE(list);
    const std::vector<TNozzleListRow>& rows = applscrNozzleLists(list, false);
    CHECK(rows.size() >= 1);
    CHECK(rows.size() <= 11);
    int32_t previous = -1;
    for (const TNozzleListRow& row : rows) {
      CAPTURE(row.name);
      const int32_t index = Pulsara::nozzleCatalogueFindByName(row.name);
      REQUIRE(index >= 0);
      const Pulsara::TNozzleCatalogueEntry& entry = Pulsara::nozzleCatalogueGet(index);
      CHECK(entry.series == series[list]);
      CHECK(index > previous);
      previous = index;
      CHECK(row.displayText.size() >= 5);
      CHECK(row.displayText.size() <= 15);
      bool labelled = false;
      for (const auto& l : labels)
        if (l.first == row.sizeLabel) labelled = l.second == codeOf(entry.sizeText);
      CHECK(labelled);
      CHECK(nozzleSeriesListIndex(row.name) == list);
      CHECK(nozzleDisplayText(row.name) == row.displayText);
    }
  }
  // List 11's last row follows the ECS model at each rebuild.
  const std::size_t withEcs = applscrNozzleLists(11, false).size();
  datastoreSetUint16(84, 0);
  CHECK(applscrNozzleLists(11, false).size() == withEcs);
  CHECK(applscrNozzleLists(11, true).size() == withEcs - 1);
  // No list beyond 22; a series without a list gives 23 and the fallbacks.
  CHECK(applscrNozzleLists(23, false).empty());
  CHECK(applscrNozzleLists(1000, false).empty());
  const std::string noList = "PO110-03";  // series 8 has no list
  REQUIRE(Pulsara::nozzleCatalogueFindByName(noList) >= 0);
  CHECK(nozzleSeriesListIndex(noList) == 23);
  CHECK(nozzleDisplayText(noList).empty());
  CHECK(getNozzlePicture(noList, true, false) == 0xFFFF);
  // Pictures: no touch wins over selected.
  CHECK(getNozzlePicture("XR110-03", false, false) == 20410);
  CHECK(getNozzlePicture("XR110-03", true, false) == 20420);
  CHECK(getNozzlePicture("XR110-03", true, true) == 20430);
}

TEST_CASE("colour fills by colour index and the one stainless-steel model") {
  const struct {
    uint32_t colour;
    const char* name;
    uint16_t fill;
  } cases[] = {
      {0, "X", 0xFFFF},  {1, "X", 25021},   {6, "X", 25022},   {9, "X", 0xFFFF},
      {9, kStainlessSteelNozzle, 25039},    {16, "X", 25026},  {18, "X", 25035}, {19, "X", 0xFFFF},
      {200, kStainlessSteelNozzle, 0xFFFF},
  };
  for (const auto& c : cases) {
    CAPTURE(c.colour);
    CHECK(nozzleColourFillOf(c.colour, c.name) == c.fill);
  }
  // The stainless-steel model is one of list 21's rows.
  bool inList21 = false;
  for (const TNozzleListRow& row : applscrNozzleLists(21, false)) inList21 = inList21 || row.name == kStainlessSteelNozzle;
  CHECK(inList21);
  CHECK(getNozzleColourFill("XR110-03") == 25026);  // 03 is blue
}

TEST_CASE("a list shown fills eleven items and a shorter one leaves no row of the one before") {
  TAppRig rig;
  applscrNozzleLists(0, true);
  nozzleListForgetVt();
  const std::vector<TNozzleListRow>& longest = applscrNozzleLists(3, false);
  REQUIRE(longest.size() == 11);
  showNozzleSeriesList(3);
  auto items = listItems(rig.link());
  REQUIRE(items.size() == 11);
  for (uint8_t i = 0; i < 11; ++i) CHECK(items[i] == std::make_pair(i, longest[i].sizeLabel));
  CHECK(rig.link().lastNumber(27170) == 20413 - 10);
  CHECK(currentNozzleList().size() == 11);

  rig.link().commands.clear();
  const std::vector<TNozzleListRow>& two = applscrNozzleLists(19, false);
  REQUIRE(two.size() == 2);
  showNozzleSeriesList(19);
  items = listItems(rig.link());
  REQUIRE(items.size() == 11);
  CHECK(items[0].second == 11680);
  CHECK(items[1].second == 11681);
  for (uint8_t i = 2; i < 11; ++i) CHECK(items[i].second == 0xFFFF);
  CHECK(findNozzleInCurrentList(two[1].name) == 1);
  CHECK(findNozzleInCurrentList("XR110-03") == 255);

  // Only items whose content changes are sent: the two rows become empty.
  rig.link().commands.clear();
  showNozzleSeriesList(23);
  items = listItems(rig.link());
  CHECK(items == std::vector<std::pair<uint8_t, uint16_t>>{{0, 0xFFFF}, {1, 0xFFFF}});
  CHECK(rig.link().lastNumber(27170) == 0xFFFF);
  CHECK(currentNozzleList().empty());
  rig.link().commands.clear();
  showNozzleSeriesList(23);
  CHECK(listItems(rig.link()).empty());
  // A command the VT client did not take is sent again next time.
  rig.link().commands.clear();
  rig.link().refuseCall = rig.link().calls;
  showNozzleSeriesList(19);
  CHECK(listItems(rig.link()).size() == 1);
  rig.link().commands.clear();
  showNozzleSeriesList(19);
  CHECK(listItems(rig.link()) == std::vector<std::pair<uint8_t, uint16_t>>{{0, 11680}});
  // After the pool is gone nothing is known of the VT's items: all eleven again.
  nozzleListForgetVt();
  rig.link().commands.clear();
  showNozzleSeriesList(19);
  CHECK(listItems(rig.link()).size() == 11);
}

TEST_CASE("the droplet window as a table of classes and selections") {
  const float none = Pulsara::kNoBoundary;
  // Valid classes 2..5: class c spans boundary c up to boundary c - 1 (class 2 up to the maximum).
  const float b25[8] = {none, 3.5f, 2.8f, 2.0f, 1.2f, none, none, none};
  const Pulsara::TNozzleData classes25("T-25", 1.0f, 6.0f, 0.8f, b25, true);
  const float b0[8] = {none, none, none, none, none, none, none, none};
  const Pulsara::TNozzleData noClasses("T-00", 1.5f, 5.0f, 0.8f, b0, true);
  const struct {
    std::string what;
    const Pulsara::TNozzleData& nozzle;
    uint32_t first, last;
    float min, max;
    bool fellBack;
  } cases[] = {
      {"no classes: the limits", noClasses, 1, 8, 1.5f, 5.0f, false},
      {"every class", classes25, 1, 8, 1.2f, 6.0f, false},
      {"class 3 alone", classes25, 3, 3, 2.8f, 3.5f, false},
      {"coarsest on an invalid class takes its finer neighbour", classes25, 3, 7, 1.2f, 3.5f, false},
      {"finest on an invalid class takes its coarser neighbour", classes25, 1, 4, 2.0f, 6.0f, false},
      {"finer than every class: lower limit", classes25, 1, 1, 1.0f, 6.0f, true},
      {"coarser than every class: upper limit", classes25, 6, 8, 1.2f, 6.0f, true},
      {"items 9 and 0 from an empty selection", classes25, 9, 0, 1.0f, 6.0f, true},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    const TDropletWindow w = applscrDropletWindow(c.nozzle, c.first, c.last);
    CHECK(w.min == doctest::Approx(c.min));
    CHECK(w.max == doctest::Approx(c.max));
    CHECK(w.min <= w.max);
    CHECK(w.fellBack == c.fellBack);
  }
  CHECK(applscrScaledClamp(-1.0, 1000.0, 0, 65535) == 0);
  CHECK(applscrScaledClamp(25000.0, 1000.0, 0, 65535) == 65535);
  CHECK(applscrScaledClamp(std::nan(""), 1000.0, 0, 65535) == 0);
  CHECK(applscrScaledClamp(2.5, 1000.0, 0, 65535) == 2500);
}

TEST_CASE("the window reaches Ardmoor and items 104 to 111 and an unknown nozzle is the default nozzle") {
  TAppRig rig;
  auto& ardmoor = controller();
  setNozzles("XR110-01", {});
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  REQUIRE(t.getShortName() == "XR110-01");
  const auto valid = Pulsara::dropletClassValidRange(t);
  REQUIRE(valid.first >= 1);
  datastoreSetUint16(35, 1);
  datastoreSetUint16(36, 8);
  applscrDropletLimits();
  const TDropletWindow w = applscrDropletWindow(t, 1, 8);
  CHECK_FALSE(w.fellBack);
  const float refFlow = t.getRatedFlow();
  // 0.379 l/min (size 01) is 6316 in 1/1000000 l/s.
  const uint32_t refPress = static_cast<uint32_t>(Pulsara::getECSGaugePressure(refFlow, t.getRatedPressure()) * 1000.0f);
  CHECK(ardmoor.waitFor(requestPair(Msg::setNozzleData, 6316, refPress)));
  const uint32_t gMin = static_cast<uint32_t>(Pulsara::getECSGaugePressure(refFlow, w.min) * 1000.0f);
  const uint32_t gMax = static_cast<uint32_t>(Pulsara::getECSGaugePressure(refFlow, w.max) * 1000.0f);
  CHECK(gMin <= gMax);
  CHECK(ardmoor.waitFor(requestPair(Msg::setTargetPressureRange, gMin, gMax)));
  CHECK(datastoreGetUint16(104) == static_cast<uint16_t>(w.min * 1000.0f));
  CHECK(datastoreGetUint16(105) == static_cast<uint16_t>(w.max * 1000.0f));
  CHECK(datastoreGetUint16(106) == static_cast<uint16_t>(t.getMinPressure() * 1000.0f));
  CHECK(datastoreGetUint16(107) == static_cast<uint16_t>(t.getMaxPressure() * 1000.0f));
  CHECK(datastoreGetUint16(104) <= datastoreGetUint16(105));
  CHECK(datastoreGetUint16(110) <= datastoreGetUint16(111));

  // A name the catalogue lacks: the default nozzle, not the catalogue's first record.
  applscrSelectedNozzle().setString("NO-SUCH-NOZZLE", 0);
  CHECK(applscrActiveNozzleEntry().data.getShortName() == applscrDefaultNozzle());
  CHECK(applscrDefaultNozzle() == "XR110-03");

  // The nozzle server's record: whole mbar, no pressure for a class without a boundary, the name.
  const Pulsara::TNozzleCatalogueEntry& entry = Pulsara::nozzleCatalogueGet(Pulsara::nozzleCatalogueFindByName("XR110-01"));
  TNozzleTypeData record;
  applscrFillNozzleTypeData(record, entry);
  CHECK(record.minPressure == 1000);
  CHECK(record.maxPressure == 4000);
  CHECK(record.refPressure == 2757);
  CHECK(record.refFlow == static_cast<uint32_t>(static_cast<double>(entry.data.getRatedFlow()) * 100000.0));
  CHECK(record.name == "XR110-01");
  for (int32_t c = 1; c <= 8; ++c) {
    CAPTURE(c);
    const float lower = Pulsara::dropletClassPressureRange(entry.data, c).first;
    CHECK(record.classPressures[c - 1] == (lower > 0 ? static_cast<uint16_t>(static_cast<double>(lower) * 1000.0) : 0));
  }
}

TEST_CASE("the droplet keys toggle one unbroken run of the nozzle's classes") {
  TAppRig rig;
  setNozzles("XR110-03", {});
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  const auto valid = Pulsara::dropletClassValidRange(t);
  const int32_t n = std::min(5, valid.second - valid.first + 1);
  REQUIRE(n >= 3);
  const int32_t v = valid.first;
  const struct {
    std::string what;
    int32_t first, last;
    uint32_t key;
    int32_t wantFirst, wantLast;
  } cases[] = {
      {"the only selected class stays", v + 1, v + 1, 1, v + 1, v + 1},
      {"a neighbour widens the run", v + 1, v + 1, 2, v + 1, v + 2},
      {"the end of a run narrows it", v, v + 2, 0, v + 1, v + 2},
      {"everything: the first key narrows", 1, 8, 0, v + 1, v + n - 1},
      {"a key without a class changes nothing", v, v, static_cast<uint32_t>(n), v, v},
      {"a key beyond five changes nothing", v, v, 7, v, v},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    datastoreSetUint16(35, static_cast<uint16_t>(c.first));
    datastoreSetUint16(36, static_cast<uint16_t>(c.last));
    applscrToggleDropletClass(c.key);
    CHECK(datastoreGetUint16(35) == c.wantFirst);
    CHECK(datastoreGetUint16(36) == c.wantLast);
  }
}

TEST_CASE("the droplet keys show allowed and valid classes and a reset sends the window and clears item 41") {
  TAppRig rig;
  auto& ardmoor = controller();
  setNozzles("XR110-03", {});
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  const auto valid = Pulsara::dropletClassValidRange(t);
  const int32_t count = valid.second - valid.first + 1;
  const int32_t s = valid.first + 1;
  datastoreSetUint16(35, static_cast<uint16_t>(s));
  datastoreSetUint16(36, static_cast<uint16_t>(s));
  datastoreSetUint16(41, 2500);
  for (bool reset : {false, true}) {
    CAPTURE(reset);
    rig.link().commands.clear();
    ardmoor.clear();
    updateDropletSizeSoftKeys(reset);
    const auto fills = attributes(rig.link(), 1);
    for (int32_t i = 0; i < 5; ++i) {
      CAPTURE(i);
      const int32_t c = valid.first + i;
      const uint16_t key = static_cast<uint16_t>(27110 + i);
      if (i >= count) {
        CHECK(rig.link().lastNumber(key) == 27129);
        CHECK((dropletSoftKeyEnableBits() & (1u << i)) == 0);
        continue;
      }
      CHECK((dropletSoftKeyEnableBits() & (1u << i)) != 0);
      CHECK(rig.link().lastNumber(key) == 27119 + c);
      const bool allowed = reset || c == s;
      CHECK(rig.link().lastNumber(static_cast<uint16_t>(27119 + c)) == (allowed ? 20029 : 20039) + c);
      CHECK(std::find(fills.begin(), fills.end(), std::make_pair(static_cast<uint16_t>(25059 + c), allowed ? 2u : 3u)) !=
            fills.end());
    }
    if (reset) {
      CHECK(corrimaltest::waitUntil([&] { return !ardmoor.requests(Msg::setTargetPressureRange).empty(); }));
      CHECK(datastoreGetUint16(41) == 0);
    } else {
      CHECK(datastoreGetUint16(41) == 2500);
    }
  }
  // The items are left as they were by the keys themselves.
  CHECK(datastoreGetUint16(35) == s);
}

TEST_CASE("a run-screen droplet key acts only while it shows a class and then widens the window and clears item 41") {
  TAppRig rig;
  auto& ardmoor = controller();
  setNozzles("XR110-03", {});
  const auto valid = Pulsara::dropletClassValidRange(applscrActiveNozzleEntry().data);
  const int32_t v = valid.first;
  datastoreSetUint16(35, static_cast<uint16_t>(v + 1));
  datastoreSetUint16(36, static_cast<uint16_t>(v + 1));
  datastoreSetUint16(41, 2500);
  dropletSoftKeyEnableBits() = 0;  // no key shows a class yet
  applscrDropletClassKey(2);
  CHECK(datastoreGetUint16(36) == v + 1);
  CHECK(datastoreGetUint16(41) == 2500);
  updateDropletSizeSoftKeys(false);
  REQUIRE((dropletSoftKeyEnableBits() & (1u << 2)) != 0);
  ardmoor.clear();
  applscrDropletClassKey(2);
  CHECK(datastoreGetUint16(35) == v + 1);
  CHECK(datastoreGetUint16(36) == v + 2);
  CHECK(datastoreGetUint16(41) == 0);
  CHECK(corrimaltest::waitUntil([&] { return !ardmoor.requests(Msg::setTargetPressureRange).empty(); }));
  applscrDropletClassKey(9);  // no such key
  CHECK(datastoreGetUint16(36) == v + 2);
}

TEST_CASE("the class bar's full scale by maximum pressure and unit system") {
  const struct {
    float max;
    uint16_t metric, other;
  } cases[] = {{4.0f, 70, 69}, {7.0f, 70, 69}, {7.01f, 140, 138}, {14.0f, 140, 138}, {14.01f, 280, 241}, {20.0f, 280, 241}};
  for (const auto& c : cases) {
    CAPTURE(c.max);
    CHECK(applscrDropletBarFullScale(c.max, true) == c.metric);
    CHECK(applscrDropletBarFullScale(c.max, false) == c.other);
  }
}

TEST_CASE("the class bar writes item 116 then the widths in order and one scale of each group") {
  TAppRig rig;
  setNozzles("XR110-03", {});
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  updateDropletClassBar();
  const uint16_t scale = datastoreGetUint16(116);
  CHECK(scale == applscrDropletBarFullScale(t.getMaxPressure(), true));
  const auto widths = attributes(rig.link(), 2);
  REQUIRE(widths.size() == 10);
  CHECK(widths[0] == std::make_pair(static_cast<uint16_t>(14220), 0u));  // the nozzle has classes
  for (int32_t c = 1; c <= 8; ++c) {
    CAPTURE(c);
    CHECK(widths[c].first == 14210 + c - 1);
    if (!Pulsara::dropletClassIsValid(t, c)) CHECK(widths[c].second == 0);
    else CHECK(widths[c].second == std::min<uint32_t>(140, static_cast<uint32_t>(140.0 * Pulsara::dropletClassUpperPressure(t, c) / (scale / 10.0))));
  }
  CHECK(widths[9].first == 14218);
  CHECK(widths[9].second > 0);
  const auto shown = hideShow(rig.link());
  REQUIRE(shown.size() == 8);
  const uint16_t order[8] = {3063, 3064, 3065, 3250, 3067, 3066, 3251, 3068};
  int32_t visible = 0;
  for (int32_t i = 0; i < 8; ++i) {
    CHECK(shown[i].first == order[i]);
    visible += shown[i].second ? 1 : 0;
  }
  CHECK(visible == 2);  // the ticks and the labels of the metric scale
  CHECK(shown[0].second);
}

TEST_CASE("choosing a favourite makes it the active nozzle and announces its limits") {
  TAppRig rig;
  auto& ardmoor = controller();
  setNozzles("XR110-03", {"XR110-02", "XR110-03", "LD110-04", "SF110-05", "XR80-025"});
  applscrState().selectedFavoriteIndex = -1;
  datastoreSetBool(163, 0);
  datastoreSetUint16(35, 3);
  datastoreSetUint16(36, 4);

  selectFavorite(2);
  CHECK(applscrState().selectedFavoriteIndex == 2);
  CHECK(applscrSelectedNozzle().getString(0) == "LD110-04");
  // The first choice refreshes only the new slot (look and picture).
  const auto shown = hideShow(rig.link());
  REQUIRE(shown.size() >= 2);
  CHECK(shown[0] == std::make_pair(static_cast<uint16_t>(3432), true));
  CHECK(shown[1] == std::make_pair(static_cast<uint16_t>(3437), false));
  CHECK(rig.link().lastNumber(27173) == getNozzlePicture("LD110-04", true, false));
  CHECK(rig.link().lastText(22362) == "<none>");  // selection only: no text
  // The run screen's active nozzle (no touch screen: the no-touch picture).
  CHECK(rig.link().lastNumber(27162) == getNozzlePicture("LD110-04", false, true));
  CHECK(rig.link().lastText(22260) == "LD110-04");
  const int32_t index = Pulsara::nozzleCatalogueFindByName("LD110-04");
  const Pulsara::TNozzleData& t = Pulsara::nozzleCatalogueGet(index).data;
  CHECK(ardmoor.waitFor(requestPair(Msg::setNozzlePressureRange, static_cast<uint32_t>(t.getMinPressure() * 1000.0),
                                    static_cast<uint32_t>(t.getMaxPressure() * 1000.0))));
  // A new nozzle starts with the full class range.
  CHECK(datastoreGetUint16(35) == 1);
  CHECK(datastoreGetUint16(36) == 8);

  // Stepping on: the old slot loses its look; the same slot again changes nothing.
  rig.link().commands.clear();
  selectFavorite(3);
  const auto again = hideShow(rig.link());
  REQUIRE(again.size() >= 4);
  CHECK(again[0] == std::make_pair(static_cast<uint16_t>(3432), false));
  CHECK(again[2] == std::make_pair(static_cast<uint16_t>(3433), true));
  rig.link().commands.clear();
  selectFavorite(3);
  selectFavorite(-1);
  selectFavorite(5);
  CHECK(rig.link().commands.empty());
  CHECK(applscrSelectedNozzle().getString(0) == "SF110-05");

  // A full refresh of a slot sends its text and colour; a slot outside 0..4 nothing.
  rig.link().commands.clear();
  updateFavoriteSlot(4, false);
  CHECK(rig.link().lastText(22365) == "XR80-025");
  CHECK(attributes(rig.link(), 5).back() == std::make_pair(static_cast<uint16_t>(14034), static_cast<uint32_t>(getNozzleColourFill("XR80-025"))));
  rig.link().commands.clear();
  updateFavoriteSlot(5, false);
  updateFavoriteSlot(-1, false);
  CHECK(rig.link().commands.empty());
}

}  // TEST_SUITE
