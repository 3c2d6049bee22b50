// The nozzle-selection lists: built from the catalogue, series by series, the first time they
// are needed; the copy the selection screen shows; look-ups by nozzle name.
#include "apps/corrimal/applscr/applscrNozzleLists.h"

#include <array>

#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

const char* const kStainlessSteelNozzle = "AIL110-06";

namespace {

// One list: the catalogue series it offers and its picture group.
struct TListSpec {
  uint32_t series;
  uint16_t pictureGroup;
};

struct TLabel {
  const char* code;
  uint16_t label;
};
// The size labels of the pool, by the size code of the catalogue record.
constexpr TLabel kLabels[] = {
    {"01", 11652}, {"015", 11653}, {"02", 11654}, {"025", 11655}, {"03", 11656}, {"04", 11658},
    {"05", 11659}, {"06", 11660},  {"08", 11661}, {"10", 11662},  {"15", 11664},
};
// List 19 offers two sizes of its series, with labels of their own.
constexpr TLabel kLabelsList19[] = {{"03", 11680}, {"04", 11681}};

constexpr TListSpec kLists[kNozzleListCount] = {
    {5, 20411},  {1, 20410},  {2, 20412},  {3, 20413},  {6, 20414},
    {4, 20415},  {7, 20416},  {43, 20212}, {18, 20213}, {19, 20214},
    {20, 20215}, {28, 20115}, {14, 20216}, {22, 20210}, {16, 20112},
    {21, 20211}, {27, 20114}, {25, 20113}, {35, 20116}, {36, 20117},
    {37, 20118}, {11, 20110}, {13, 20111},
};
// List 11's last row is offered only with the ECS model (item 84) set.
constexpr uint32_t kEcsList = 11;
constexpr uint32_t kListOfLabelsOwn = 19;

// The size code of a record: its size text up to the first blank.
std::string sizeCode(const Pulsara::TNozzleCatalogueEntry& entry) {
  const std::size_t blank = entry.sizeText.find(' ');
  return entry.sizeText.substr(0, blank);
}

uint16_t labelOf(uint32_t list, const std::string& code) {
  if (list == kListOfLabelsOwn) {
    for (const TLabel& l : kLabelsList19)
      if (code == l.code) return l.label;
    return 0xFFFF;
  }
  for (const TLabel& l : kLabels)
    if (code == l.code) return l.label;
  return 0xFFFF;
}

void buildList(uint32_t list, std::vector<TNozzleListRow>& rows) {
  const uint32_t series = kLists[list].series;
  const uint32_t first = Pulsara::seriesFirstIndex(series);
  const uint32_t count = Pulsara::seriesCount(series);
  for (uint32_t i = first; i < first + count && rows.size() < kNozzleListItems; ++i) {
    const Pulsara::TNozzleCatalogueEntry& entry = Pulsara::nozzleCatalogueGet(static_cast<int32_t>(i));
    if (entry.series != series) continue;
    const uint16_t label = labelOf(list, sizeCode(entry));
    if (label == 0xFFFF) continue;  // a size the screen has no label for
    TNozzleListRow row;
    row.sizeLabel = label;
    row.name = entry.data.getShortName();
    row.displayText = row.name;
    rows.push_back(row);
  }
  if (list == kEcsList && !rows.empty() && datastoreGetUint16(84) == 0) rows.pop_back();
}

std::vector<std::vector<TNozzleListRow>>& lists() { return applscrState().nozzleLists; }

std::vector<TNozzleListRow>& current() { return applscrState().currentNozzleList; }

const Pulsara::TNozzleCatalogueEntry& recordOf(const std::string& name) {
  // A name the catalogue does not hold resolves like the first record.
  return Pulsara::nozzleCatalogueGet(Pulsara::nozzleCatalogueFindByName(name));
}

// What each item of input list 10005 holds on the VT; 0 where that is not known (a new pool, or
// a command the VT client did not take), so that only items that change are sent.
std::array<uint16_t, kNozzleListItems>& vtItems() { return applscrState().nozzleListOnVt; }

}  // namespace

const std::vector<TNozzleListRow>& applscrNozzleLists(uint32_t index, bool rebuild) {
  static const std::vector<TNozzleListRow> empty;
  std::vector<std::vector<TNozzleListRow>>& all = lists();
  if (rebuild) all.clear();
  if (all.empty()) {
    all.resize(kNozzleListCount);
    for (uint32_t list = 0; list < kNozzleListCount; ++list) buildList(list, all[list]);
  }
  return index < all.size() ? all[index] : empty;
}

const std::vector<TNozzleListRow>& currentNozzleList() { return current(); }

void nozzleListForgetVt() { vtItems().fill(0); }

void showNozzleSeriesList(uint32_t index) {
  std::vector<TNozzleListRow>& rows = current();
  rows = applscrNozzleLists(index, false);
  // Items after the last row are emptied, so that a shorter list never shows rows of the one before.
  std::array<uint16_t, kNozzleListItems>& onVt = vtItems();
  for (uint32_t item = 0; item < kNozzleListItems; ++item) {
    const uint16_t wanted = item < rows.size() ? rows[item].sizeLabel : static_cast<uint16_t>(0xFFFF);
    if (onVt[item] == wanted) continue;
    onVt[item] = commandChangeListItem(10005, static_cast<uint8_t>(item), wanted) ? wanted : 0;
  }
  const uint16_t group = nozzleListPictureGroup(index);
  commandChangeNumericValue(27170, group == 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(group - 10));
}

uint32_t nozzleSeriesListIndex(const std::string& name) {
  const uint32_t series = recordOf(name).series;
  for (uint32_t list = 0; list < kNozzleListCount; ++list)
    if (kLists[list].series == series) return list;
  return kNozzleListCount;
}

std::string nozzleDisplayText(const std::string& name) {
  for (const TNozzleListRow& row : applscrNozzleLists(nozzleSeriesListIndex(name), false))
    if (row.name == name) return row.displayText;
  return std::string();
}

uint8_t findNozzleInCurrentList(const std::string& name) {
  const std::vector<TNozzleListRow>& rows = current();
  for (std::size_t i = 0; i < rows.size() && i < kNozzleNoRow; ++i)
    if (rows[i].name == name) return static_cast<uint8_t>(i);
  return kNozzleNoRow;
}

uint16_t nozzleListPictureGroup(uint32_t index) {
  return index < kNozzleListCount ? kLists[index].pictureGroup : static_cast<uint16_t>(0xFFFF);
}

uint16_t getNozzlePicture(const std::string& name, bool selected, bool noTouch) {
  const uint16_t group = nozzleListPictureGroup(nozzleSeriesListIndex(name));
  if (group == 0xFFFF) return 0xFFFF;
  if (noTouch) return static_cast<uint16_t>(group + 20);
  return selected ? static_cast<uint16_t>(group + 10) : group;
}

uint16_t nozzleColourFillOf(uint32_t colour, const std::string& name) {
  static const uint16_t kFills[] = {0xFFFF, 25021, 25024, 25031, 25020, 25032, 25022, 25027, 25030, 25039,
                                    25034,  25033, 25023, 25036, 25029, 25025, 25026, 25028, 25035};
  if (colour >= sizeof kFills / sizeof kFills[0]) return 0xFFFF;
  if (colour == Pulsara::NotApplicable && name != kStainlessSteelNozzle) return 0xFFFF;
  return kFills[colour];
}

uint16_t getNozzleColourFill(const std::string& name) {
  const Pulsara::TNozzleCatalogueEntry& entry = recordOf(name);
  return nozzleColourFillOf(entry.tipColour, name);
}
