// The 23 nozzle lists of the Nozzle Selection screen (one per series, each row a catalogue model
// with the VT object that shows its size and colour), the copy of the list the screen shows, and
// the look-ups from a nozzle name to its list, text, row, pictures and colour fill.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TNozzleListRow {
  uint16_t sizeLabel = 0xFFFF;  // Output String showing the size code and colour
  std::string name;             // the catalogue short name
  std::string displayText;      // the model as the operator reads it
};

constexpr uint32_t kNozzleListCount = 23;  // list index 23 (or more) names no list
constexpr uint32_t kNozzleListItems = 11;  // items of the size input list 10005
constexpr uint8_t kNozzleNoRow = 255;

// The stainless-steel model of list 21: the only one whose colour index 9 has a fill.
extern const char* const kStainlessSteelNozzle;

// List `index` (0..22), the empty list for any other; built on first use, rebuilt (so that the
// last row of list 11 follows item 84) when `rebuild` is set.
const std::vector<TNozzleListRow>& applscrNozzleLists(uint32_t index, bool rebuild);
// The list the selection screen shows (empty until the first showNozzleSeriesList).
const std::vector<TNozzleListRow>& currentNozzleList();
// Copies list `index` into the current list and sends it to input list 10005 (padded with empty
// items up to 11; only items whose content changes) and its heading picture to 27170.
void showNozzleSeriesList(uint32_t index);
// The VT's items of 10005 are no longer known (the pool is gone): the next list sends all 11.
void nozzleListForgetVt();
// The list of the nozzle's series, 23 for none.
uint32_t nozzleSeriesListIndex(const std::string& name);
// The display text of the nozzle in its series' list; empty when no row names it.
std::string nozzleDisplayText(const std::string& name);
// The first position of the nozzle in the current list; 255 when absent.
uint8_t findNozzleInCurrentList(const std::string& name);
// The series picture: P + 20 without touch screen, P + 10 selected, else P; 0xFFFF without a list.
uint16_t getNozzlePicture(const std::string& name, bool selected, bool noTouch);
// The Fill Attributes object of the nozzle's colour; 0xFFFF for none.
uint16_t getNozzleColourFill(const std::string& name);
// The same for a colour index and model name.
uint16_t nozzleColourFillOf(uint32_t colour, const std::string& name);
// The picture group of a list (its base picture P); 0xFFFF for 23 and above.
uint16_t nozzleListPictureGroup(uint32_t index);
