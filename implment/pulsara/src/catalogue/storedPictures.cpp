// The terminal program's built-in pictures, drawn once from the descriptions below.
//
// What each index shows follows the screens that use it: soft keys come in pairs of a 60 x 32 and
// a 64 x 64 picture, the nozzle series' pictures in groups of five variants (base b: b + 0 the
// favourite, b + 1 the selection's heading, b + 2 the selected favourite, b + 3 the heading on
// small masks, b + 4 the favourite on VTs without touch), drawn from the catalogue like the pool's
// own series pictures, and the designator of the working set at 178 (small) and 179 (large). The run screen's and the
// Home screen's own pictures keep the size of their index and are drawn on the colour the screens
// make transparent for them; the overview's and the favourites' small pictures follow the pool's
// drawings at the size the screens show them, and the boom, the start-up pictures, the dial faces
// and the small alarm symbol have the size of the containers they fill. Indexes no screen names
// yet hold a plain neutral icon of their size.
// Key pictures are drawn on colour 147, the alarm symbol, the series and the run screen's pictures
// on colour 13, the Home picture on colour 1: the screens use those as the transparent colours.
#include "implment/pulsara/src/catalogue/storedPictures.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>

#include "implment/pulsara/src/catalogue/pictureCanvas.h"
#include "implment/pulsara/src/catalogue/seriesPictures.h"

namespace Pulsara {

namespace {

using namespace Palette;

constexpr double kPi = 3.14159265358979323846;

enum class TSymbol : uint8_t {
  Neutral, ArrowLeft, ArrowRight, CopySections, MirrorSections, SlotDigit, PowerOff, PowerOn, Warning,
  Designator, Series, Bullet, Field, Gauge, DutyBars, Pid, Marker, Tractor,
  DutyUp, DutyDown, FullDuty, Star, Layout, Design, Icon, ClassLabel, Blank, Boom, Logo, ProductName,
  ProductLogo, DialFace, AlarmSmall,
};

struct TPictureDescription {
  uint16_t width = 56;
  uint16_t height = 56;
  TSymbol symbol = TSymbol::Neutral;
  uint8_t variant = 0;  // the digit of a slot key, a series picture's variant, 1 for a framed mode picture
  bool raw = false;
  uint8_t background = KeyTransparent;
  const char* design = nullptr;  // a key face in the pool's 60 x 32 drawing words
  // An icon's design and its colours: the design's own size, the ink and what "pen white" draws.
  uint16_t designWidth = 16;
  uint16_t designHeight = 16;
  uint8_t ink = Navy;
  uint8_t eraser = White;
  uint8_t series = 0;  // the catalogue series a series picture shows
};

// Soft keys: (small picture, large picture, symbol, variant).
struct TKeyPictures {
  uint16_t small;
  uint16_t large;
  TSymbol symbol;
  uint8_t variant;
  const char* design = nullptr;
};

// Key faces drawn as the pool draws them, in its words on a 60 x 32 key (arrow: a line with a head
// at its end; pen white clears back to the plate).
constexpr const char* kBinDesign = "rect 22 2 16 18\nbox 20 2 20 2\nline 26 6 26 18\nline 30 6 30 18\nline 34 6 34 18";
constexpr const char* kToScreenDesign = "rect 16 2 22 14\nbox 24 16 6 3\narrow 38 10 52 10 4";
// A driver module (its box with its row of drivers) and the way to the next or previous one.
constexpr const char* kNextModuleDesign =
    "rect 6 7 26 16\nbox 9 11 5 8\nbox 16 11 5 8\nbox 23 11 5 8\narrow 36 15 55 15 4";
constexpr const char* kPreviousModuleDesign =
    "rect 30 7 26 16\nbox 34 11 5 8\nbox 41 11 5 8\nbox 48 11 5 8\narrow 26 15 6 15 4";
constexpr const char* kInfoDesign = "rect 10 4 40 24\ntext 18 13 INFO";
constexpr const char* kLogDesign = "rect 10 4 40 24\ntext 21 13 LOG";
// A driver as the overview draws it, with the nozzles it switches spraying under it.
constexpr const char* kNextDriverDesign =
    "rect 6 3 20 10\nbox 9 6 14 4\npen spray\npoly 11 13 7 28 15 28\npoly 21 13 17 28 25 28\npen black\narrow 30 10 54 10 4";
// Engage: a nozzle that sprays again and the sign for go.
constexpr const char* kEngageDesign =
    "box 10 3 10 6\npoly 11 9 19 9 15 13\npen spray\npoly 15 13 5 29 25 29\npen green\npoly 33 6 33 26 51 16";
// More keys on the next page, or back to the page before.
constexpr const char* kMoreDesign = "poly 18 6 18 26 32 16\npoly 32 6 32 26 46 16";
constexpr const char* kBackDesign = "poly 42 6 42 26 28 16\npoly 28 6 28 26 14 16";
constexpr const char* kTurnDesign = "circle 30 11 8\npen white\nbox 30 2 8 6\npen black\npoly 30 0 36 4 30 7";
constexpr const char* kTurnCentreDesign =
    "circle 30 11 8\npen white\nbox 30 2 8 6\npen black\npoly 30 0 36 4 30 7\ndisc 30 11 2";
constexpr const char* kNotDesign = "circle 30 11 8\nline 24 5 36 17 2";
constexpr const char* kConeLineDesign = "poly 18 19 24 3 30 19\nline 34 11 54 11";
constexpr const char* kConeOutDesign = "poly 18 19 24 3 30 19\npen white\nbox 23 8 2 6\npen black\narrow 34 11 54 11 4";
constexpr const char* kModuleLineDesign = "rect 6 4 14 12\nline 24 10 52 10";
constexpr const char* kListDesign = "rect 14 2 32 18\nbox 18 6 24 2\nbox 18 11 24 2\nbox 18 16 12 2";
constexpr const char* kDialZeroDesign =
    "circle 30 18 12\npen white\nbox 14 18 32 14\npen black\narrow 18 18 18 28 4\ntext 36 20 0";
constexpr const char* kDialSlashDesign =
    "circle 30 18 12\npen white\nbox 14 18 32 14\npen black\narrow 18 18 18 28 4\nline 38 18 50 30 2";
constexpr const char* kDialDotDesign =
    "circle 30 18 12\npen white\nbox 14 18 32 14\npen black\narrow 18 18 18 28 4\ndisc 44 24 4";
constexpr const char* kGaugeDownDesign = "circle 18 16 12\nline 18 16 10 8 2\narrow 44 6 44 26 5";
constexpr const char* kGaugeUpDesign = "circle 18 16 12\nline 18 16 26 8 2\narrow 44 26 44 6 5";
constexpr const char* kGaugeBaseDesign = "circle 30 11 9\nline 30 11 36 5 2\nline 18 20 42 20";
constexpr TKeyPictures kKeys[] = {
    {309, 310, TSymbol::Warning, 0},         // limit reached
    {182, 183, TSymbol::Design, 0, kMoreDesign},
    {190, 191, TSymbol::Design, 0, kBackDesign},
    {188, 189, TSymbol::Design, 0, kEngageDesign},
    {78, 77, TSymbol::PowerOff, 0},          // here the large one has the lower index
    {79, 80, TSymbol::PowerOn, 0},
    {196, 197, TSymbol::ArrowRight, 0},      // next page
    {194, 195, TSymbol::ArrowLeft, 0},       // previous page
    {45, 46, TSymbol::CopySections, 0},      // every section as the first
    {232, 233, TSymbol::MirrorSections, 0},  // second half mirrored from the first
    {249, 250, TSymbol::SlotDigit, 1},       // edit slots 1..5
    {251, 252, TSymbol::SlotDigit, 2},
    {253, 254, TSymbol::SlotDigit, 3},
    {255, 256, TSymbol::SlotDigit, 4},
    {257, 258, TSymbol::SlotDigit, 5},
    {237, 238, TSymbol::Star, 0},           // favourites
    {234, 235, TSymbol::Layout, 0},         // the boom's layout
    {66, 67, TSymbol::Design, 0, kBinDesign},
    {184, 185, TSymbol::Design, 0, kToScreenDesign},
    {81, 82, TSymbol::Design, 0, kNextModuleDesign},
    {83, 84, TSymbol::Design, 0, kPreviousModuleDesign},
    {32, 33, TSymbol::Design, 0, kInfoDesign},
    {186, 187, TSymbol::Design, 0, kNextDriverDesign},
    {34, 35, TSymbol::Design, 0, kTurnDesign},
    {36, 37, TSymbol::Design, 0, kNotDesign},
    {38, 39, TSymbol::Design, 0, kConeLineDesign},
    {40, 41, TSymbol::Design, 0, kConeOutDesign},
    {42, 43, TSymbol::Design, 0, kModuleLineDesign},
    {311, 312, TSymbol::Design, 0, kLogDesign},
    {209, 210, TSymbol::Design, 0, kTurnCentreDesign},
    {192, 193, TSymbol::Design, 0, kListDesign},
    {198, 199, TSymbol::DutyUp, 0},         // duty cycle up and down, full duty
    {180, 181, TSymbol::DutyDown, 0},
    {202, 203, TSymbol::FullDuty, 0},
    {290, 291, TSymbol::Design, 0, kDialZeroDesign},
    {288, 289, TSymbol::Design, 0, kDialSlashDesign},
    {292, 293, TSymbol::Design, 0, kDialDotDesign},
    {127, 128, TSymbol::Design, 0, kGaugeDownDesign},
    {125, 126, TSymbol::Design, 0, kGaugeUpDesign},
    {129, 130, TSymbol::Design, 0, kGaugeBaseDesign}, {178, 179, TSymbol::Designator, 0},
};

// Pictures that replace designed ones: (small, large, the pool's drawing); the first three sit on
// soft keys (60 x 32 drawings: the operation modes), the others are the droplet classes' labels on
// 40 x 20, crossed out for a class outside the nozzle's range.
struct TReplacedPictures {
  uint16_t small;
  uint16_t large;
  const char* design;
};
constexpr TReplacedPictures kReplaced[] = {
    {200, 201, "circle 30 16 12\nline 30 16 38 8 2\ndisc 30 16 2\ntext 4 4 P"},
    {318, 319, "box 14 20 6 8\nbox 20 8 6 20\nbox 26 20 6 8\nbox 32 8 6 20\nbox 38 20 6 8\nline 12 28 48 28"},
    {320, 321, "rect 8 4 44 24\ntext 21 13 PID"},
    {102, 102, nullptr},  // the droplet key's empty class: nothing to see
    {123, 124, "rect 0 0 40 20\ntext 14 7 XF"},
    {115, 116, "rect 0 0 40 20\ntext 14 7 VF"},
    {96, 97, "rect 0 0 40 20\ntext 17 7 F"},
    {100, 101, "rect 0 0 40 20\ntext 17 7 M"},
    {92, 93, "rect 0 0 40 20\ntext 17 7 C"},
    {111, 112, "rect 0 0 40 20\ntext 14 7 VC"},
    {119, 120, "rect 0 0 40 20\ntext 14 7 XC"},
    {107, 108, "rect 0 0 40 20\ntext 14 7 UC"},
    {121, 122, "rect 0 0 40 20\ntext 14 7 XF\nline 0 19 39 0"},
    {113, 114, "rect 0 0 40 20\ntext 14 7 VF\nline 0 19 39 0"},
    {94, 95, "rect 0 0 40 20\ntext 17 7 F\nline 0 19 39 0"},
    {98, 99, "rect 0 0 40 20\ntext 17 7 M\nline 0 19 39 0"},
    {90, 91, "rect 0 0 40 20\ntext 17 7 C\nline 0 19 39 0"},
    {109, 110, "rect 0 0 40 20\ntext 14 7 VC\nline 0 19 39 0"},
    {117, 118, "rect 0 0 40 20\ntext 14 7 XC\nline 0 19 39 0"},
    {105, 106, "rect 0 0 40 20\ntext 14 7 UC\nline 0 19 39 0"},
};

// The run screen's operation modes (pressure, duty cycle, PID; variant 1 in the button frame of a
// touch screen), its pressure markers (variant 1 hollow) and the Home screen's tractor with its
// sprayer: (small, large, symbol, variant, transparent colour).
struct TScreenPictures {
  uint16_t small;
  uint16_t large;
  TSymbol symbol;
  uint8_t variant;
  uint8_t background;
};
constexpr TScreenPictures kScreenPictures[] = {
    {327, 326, TSymbol::Gauge, 0, Magenta},    {315, 314, TSymbol::DutyBars, 0, Magenta},
    {323, 322, TSymbol::Pid, 0, Magenta},      {317, 316, TSymbol::Gauge, 1, Magenta},
    {325, 324, TSymbol::DutyBars, 1, Magenta}, {329, 328, TSymbol::Pid, 1, Magenta},
    {75, 76, TSymbol::Marker, 0, Magenta},     {74, 73, TSymbol::Marker, 1, Magenta},
    {133, 134, TSymbol::Tractor, 0, White},
};

// The droplet box's status pictures and the turn compensation picture, drawn as the pool draws
// them on 16 x 16: (index, transparent colour, drawing words).
constexpr const char* kDropletOkDesign = "pen white\ndisc 8 8 7\npen black\ncircle 8 8 7\nline 4 8 7 11 2\nline 7 11 12 4 2";
constexpr const char* kDropletLowDesign = "pen white\ndisc 8 8 7\npen black\ncircle 8 8 7\narrow 8 3 8 13 3";
constexpr const char* kDropletOutsideDesign = "disc 8 8 7\npen white\nbox 7 3 2 7\nbox 7 11 2 2";
constexpr const char* kTurnCompensationDesign = "circle 8 9 6\npen white\nbox 0 9 8 8\npen black\narrow 2 9 2 14 3";
struct TIconPicture {
  uint16_t index;
  uint8_t background;
  const char* design;
  // The picture's size (0: the size its index has) and the design's, the ink and the colour that
  // "pen white" draws (0: white on magenta, else the background, which clears).
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t designWidth = 16;
  uint16_t designHeight = 16;
  uint8_t ink = Navy;
  uint8_t eraser = 0;
};

// The overview's and the favourites' small pictures, drawn as the pool draws them at the size
// the large design shows them (2.4 times the pool's) and, for the small design's favourites, at
// twice the width the screens give them.
constexpr const char* kStatusPowerDesign = "circle 8 8 7\nline 8 3 8 13";
constexpr const char* kFavourite1Design = "box 1 1 12 12\npen white\ntext 5 4 1";
constexpr const char* kFavourite2Design = "box 1 1 12 12\npen white\ntext 5 4 2";
constexpr const char* kFavourite3Design = "box 1 1 12 12\npen white\ntext 5 4 3";
constexpr const char* kFavourite4Design = "box 1 1 12 12\npen white\ntext 5 4 4";
constexpr const char* kFavourite5Design = "box 1 1 12 12\npen white\ntext 5 4 5";
constexpr const char* kNoModuleDesign = "rect 2 6 20 14\nline 0 0 23 23 2";
constexpr const char* kModuleDesign = "rect 0 0 28 20\ntext 2 6 BIM\nbox 24 4 2 2";
constexpr const char* kModuleSelectedDesign = "rect 0 0 28 20\nrect 1 1 26 18\ntext 2 6 BIM";
constexpr const char* kControllerDesign = "rect 0 0 24 16\ntext 3 5 ECU";
constexpr const char* kDriverOkDesign = "rect 0 0 14 12\nbox 3 3 8 6";
constexpr const char* kDriverErrorDesign = "box 0 0 14 12\npen white\nbox 6 2 2 5\nbox 6 8 2 2";
constexpr const char* kWarningDesign = "poly 6 0 0 10 11 10\npen white\nbox 5 3 2 4\nbox 5 8 2 1";
constexpr const char* kPlugLeftDesign = "box 0 6 4 4\nrect 4 2 6 12";
constexpr const char* kNotConnectedDesign = "circle 8 8 7\nline 3 3 12 12 2\nline 12 3 3 12 2";
constexpr const char* kPlugRightDesign = "box 6 6 4 4\nbox 0 2 6 12";
constexpr const char* kPlugLeftFullDesign = "box 0 6 4 4\nbox 4 2 6 12";
constexpr const char* kBusDesign = "box 0 1 60 2";
constexpr const char* kOneDesign = "disc 6 6 5\npen white\ntext 4 3 1";
constexpr const char* kNozzleDesign = "rect 2 0 6 8\npoly 5 8 1 13 9 13";
constexpr uint8_t kMaskColour = 189;  // the data masks' background on 256 colours
constexpr TIconPicture kIcons[] = {
    {86, Magenta, kDropletOkDesign},      {87, Magenta, kDropletOkDesign},      {88, Magenta, kDropletLowDesign},
    {89, Magenta, kDropletLowDesign},     {103, Magenta, kDropletOutsideDesign}, {104, Magenta, kDropletOutsideDesign},
    {27, Silver, kTurnCompensationDesign},
    {261, kMaskColour, kStatusPowerDesign, 38, 38},
    {262, kMaskColour, kStatusPowerDesign, 58, 58},
    {239, kMaskColour, kFavourite1Design, 34, 34, 14, 14, Navy, White},
    {241, kMaskColour, kFavourite2Design, 34, 34, 14, 14, Navy, White},
    {243, kMaskColour, kFavourite3Design, 34, 34, 14, 14, Navy, White},
    {245, kMaskColour, kFavourite4Design, 34, 34, 14, 14, Navy, White},
    {247, kMaskColour, kFavourite5Design, 34, 34, 14, 14, Navy, White},
    {240, kMaskColour, kFavourite1Design, 58, 58, 14, 14, Navy, White},
    {242, kMaskColour, kFavourite2Design, 58, 58, 14, 14, Navy, White},
    {244, kMaskColour, kFavourite3Design, 58, 58, 14, 14, Navy, White},
    {246, kMaskColour, kFavourite4Design, 58, 58, 14, 14, Navy, White},
    {248, kMaskColour, kFavourite5Design, 58, 58, 14, 14, Navy, White},
    {236, kMaskColour, kNoModuleDesign, 58, 58, 24, 24, Red},
    {213, Magenta, kModuleDesign, 67, 48, 28, 20},
    {214, Magenta, kModuleSelectedDesign, 67, 48, 28, 20, Blue},
    {85, Magenta, kControllerDesign, 58, 38, 24, 16},
    {215, Magenta, kDriverOkDesign, 34, 29, 14, 12, Green},
    {227, Magenta, kDriverErrorDesign, 34, 29, 14, 12, Red, White},
    {225, Magenta, kWarningDesign, 29, 26, 12, 11, Orange, Black},
    {226, kMaskColour, kPlugLeftDesign, 24, 38, 10, 16},
    {229, Magenta, kNotConnectedDesign, 38, 38, 16, 16, Red},
    {231, Magenta, kPlugRightDesign, 24, 38, 10, 16},
    {224, Magenta, kPlugLeftFullDesign, 24, 38, 10, 16},
    {222, Magenta, kBusDesign, 144, 10, 60, 4},
    {230, Magenta, kOneDesign, 29, 29, 12, 12, Blue, White},
    {223, Magenta, kNozzleDesign, 24, 34, 10, 14},
};

// The screens' own larger pictures, each at the size its container is laid out for: the run
// screen's boom, the start-up screen's logo, product name and product logo (small, large), the
// speed dials' faces and the alarm masks' small symbol.
struct TScreenArt {
  uint16_t index;
  uint16_t width;
  uint16_t height;
  TSymbol symbol;
  uint8_t variant;
  uint8_t background;
};
constexpr TScreenArt kScreenArt[] = {
    {28, 200, 20, TSymbol::Boom, 0, KeyTransparent},         {29, 480, 50, TSymbol::Boom, 0, KeyTransparent},
    {145, 200, 66, TSymbol::Logo, 0, KeyTransparent},        {146, 480, 156, TSymbol::Logo, 0, KeyTransparent},
    {143, 200, 38, TSymbol::ProductName, 0, KeyTransparent}, {144, 260, 101, TSymbol::ProductName, 0, KeyTransparent},
    {141, 200, 54, TSymbol::ProductLogo, 0, KeyTransparent}, {142, 270, 151, TSymbol::ProductLogo, 0, KeyTransparent},
    {220, 380, 330, TSymbol::DialFace, 0, DarkGrey},         {221, 380, 330, TSymbol::DialFace, 1, DarkGrey},
    {177, 64, 33, TSymbol::AlarmSmall, 0, KeyTransparent},
};

// First index of every group of five series pictures, with the catalogue series its list offers.
struct TSeriesPictures {
  uint16_t base;
  uint8_t series;
};
constexpr TSeriesPictures kSeriesPictures[] = {
    {330, 11}, {335, 13}, {268, 16}, {273, 21}, {263, 25}, {283, 27}, {278, 22}, {15, 28},
    {304, 35}, {294, 36}, {299, 37}, {21, 43},  {5, 18},   {0, 19},   {10, 20},  {68, 14},
    {147, 1},  {152, 5},  {157, 2},  {167, 3},  {162, 6},  {172, 4},  {204, 7},
};
// Sizes of the five variants.
constexpr uint16_t kSeriesSizes[5] = {60, 64, 56, 40, 52};

std::array<TPictureDescription, kStoredPictureCount> pictureDescriptions() {
  std::array<TPictureDescription, kStoredPictureCount> descriptions{};
  for (uint32_t i = 0; i < kStoredPictureCount; ++i) {
    const uint16_t side = static_cast<uint16_t>(50 + 7 * (i % 3));  // 50, 57 or 64
    descriptions[i].width = descriptions[i].height = side;
  }
  for (const TKeyPictures& key : kKeys) {
    descriptions[key.small] = {60, 32, key.symbol, key.variant, false, KeyTransparent, key.design};
    descriptions[key.large] = {64, 64, key.symbol, key.variant, false, KeyTransparent, key.design};
  }
  for (std::size_t i = 0; i < std::size(kReplaced); ++i) {
    const bool onKey = i < 3;
    const TReplacedPictures& r = kReplaced[i];
    if (r.small == r.large) {
      descriptions[r.small] = {24, 24, TSymbol::Blank, 0, false};
      continue;
    }
    const TSymbol symbol = r.design == nullptr ? TSymbol::Neutral : onKey ? TSymbol::Design : TSymbol::ClassLabel;
    descriptions[r.small] = {static_cast<uint16_t>(onKey ? 60 : 50), static_cast<uint16_t>(onKey ? 32 : 50), symbol, 0,
                             false, KeyTransparent, r.design};
    descriptions[r.large] = {64, 64, symbol, 0, false, KeyTransparent, r.design};
  }
  for (const TScreenPictures& p : kScreenPictures)
    for (uint16_t index : {p.small, p.large}) {
      descriptions[index].symbol = p.symbol;
      descriptions[index].variant = p.variant;
      descriptions[index].background = p.background;
    }
  for (const TIconPicture& icon : kIcons) {
    TPictureDescription& d = descriptions[icon.index];
    if (icon.width != 0) {
      d.width = icon.width;
      d.height = icon.height;
    }
    d.symbol = TSymbol::Icon;
    d.background = icon.background;
    d.design = icon.design;
    d.designWidth = icon.designWidth;
    d.designHeight = icon.designHeight;
    d.ink = icon.ink;
    d.eraser = icon.eraser != 0 ? icon.eraser : icon.background == Magenta ? White : icon.background;
  }
  for (const TScreenArt& art : kScreenArt)
    descriptions[art.index] = {art.width, art.height, art.symbol, art.variant, false, art.background};
  // The pressure markers at the size the run screen's bar is drawn for: large 73 and 76, small 74
  // and 75 (shown at half their width or less).
  for (uint16_t index : {73, 76}) descriptions[index].width = descriptions[index].height = 22;
  for (uint16_t index : {74, 75}) descriptions[index].width = descriptions[index].height = 24;
  for (const TSeriesPictures& p : kSeriesPictures)
    for (uint8_t v = 0; v < 5; ++v) {
      TPictureDescription& d = descriptions[p.base + v];
      d = {kSeriesSizes[v], kSeriesSizes[v], TSymbol::Series, v, false, Magenta};
      d.series = p.series;
    }
  descriptions[20] = {480, 480, TSymbol::Field, 0, false};  // the start-up background
  descriptions[44] = {38, 38, TSymbol::Gauge, 0, false};   // the overview's pressure sensor, its place's size
  descriptions[47] = {16, 16, TSymbol::Bullet, 1, true};
  return descriptions;
}

// The face of a soft key: a silver rounded plate with a dark rim.
void keyPlate(TPictureCanvas& c) {
  c.fillRoundedRect(1, 1, c.width() - 2, c.height() - 2, c.height() / 8, DarkGrey);
  c.fillRoundedRect(3, 3, c.width() - 6, c.height() - 6, c.height() / 10, Silver);
}

void arrow(TPictureCanvas& c, bool right) {
  const double w = c.width(), h = c.height();
  const double cx = w / 2, cy = h / 2, s = std::min(w, h) * 0.32;
  const double dir = right ? 1 : -1;
  c.line(cx - dir * s, cy, cx + dir * s * 0.2, cy, s * 0.45, Navy);
  c.fillPolygon({{cx + dir * s, cy}, {cx + dir * s * 0.1, cy - s * 0.75}, {cx + dir * s * 0.1, cy + s * 0.75}}, Navy);
}

// Sections as bars under a boom line: copied from the first, or mirrored about the middle.
void sections(TPictureCanvas& c, bool mirrored) {
  const int w = c.width(), h = c.height();
  const int top = h / 4, bottom = h * 3 / 4, left = w / 6, right = w - w / 6;
  c.fillRect(left, top, right - left, std::max(2, h / 16), Navy);
  const int bars = 6;
  const int step = (right - left) / bars;
  for (int b = 0; b < bars; ++b) {
    const int heights[bars] = {4, 3, 2, 2, 3, 4};
    const int barHeight = mirrored ? (bottom - top) * heights[b] / 5 : (bottom - top) * 4 / 5;
    c.fillRect(left + b * step + step / 4, top + 3, step / 2, barHeight, b == 0 ? Red : Blue);
  }
  if (mirrored) c.fillRect(w / 2 - 1, top, 2, bottom - top, Red);
}

void power(TPictureCanvas& c, bool on) {
  const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = std::min(c.width(), c.height()) * 0.3;
  c.ring(cx, cy, r, std::max(2.0, r / 4), on ? Green : DarkGrey);
  if (on) c.fillCircle(cx, cy, r * 0.55, Green);
  c.line(cx, cy - r * 1.1, cx, cy - r * 0.2, std::max(2.0, r / 4), on ? Green : DarkGrey);
}

void warning(TPictureCanvas& c, uint8_t fill) {
  const double w = c.width(), h = c.height();
  c.fillPolygon({{w / 2, h * 0.06}, {w * 0.96, h * 0.92}, {w * 0.04, h * 0.92}}, Black);
  c.fillPolygon({{w / 2, h * 0.18}, {w * 0.85, h * 0.86}, {w * 0.15, h * 0.86}}, fill);
  c.fillRect(static_cast<int>(w / 2 - w * 0.05), static_cast<int>(h * 0.34), static_cast<int>(w * 0.1) + 1,
             static_cast<int>(h * 0.3), Black);
  c.fillCircle(w / 2, h * 0.74, w * 0.06, Black);
}

// A nozzle body with its spray fan: the nozzle system's own symbol.
void nozzle(TPictureCanvas& c, uint8_t colour) {
  const double w = c.width(), h = c.height();
  const double cx = w / 2, top = h * 0.15, body = std::min(w, h) * 0.22;
  c.fillRect(static_cast<int>(cx - body / 2), static_cast<int>(top), static_cast<int>(body), static_cast<int>(h * 0.25), colour);
  c.fillPolygon({{cx - body * 0.3, top + h * 0.25}, {cx + body * 0.3, top + h * 0.25}, {cx, top + h * 0.33}}, colour);
  c.fillPolygon({{cx, top + h * 0.35}, {w * 0.88, h * 0.9}, {w * 0.12, h * 0.9}}, SkyBlue);
}

// A word in the font's capitals, centred across the picture with its top at y.
void centredWord(TPictureCanvas& c, const char* text, int y, int scale, uint8_t colour) {
  c.word((c.width() - TPictureCanvas::wordWidth(text, scale)) / 2, y, text, scale, colour);
}

// The button frame a touch screen draws around an operation-mode picture.
void modeFrame(TPictureCanvas& c) { c.frame(0, 0, c.width(), c.height(), std::max(2, c.width() / 24), DarkGrey); }

// Pressure mode: a gauge with its needle and a "P" under the hub.
void gauge(TPictureCanvas& c, bool framed) {
  const int side = std::min(c.width(), c.height());
  const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = side * (framed ? 0.40 : 0.44);
  const double stroke = std::max(2.0, side / 16.0);
  if (framed) modeFrame(c);
  c.ring(cx, cy, r, stroke, Navy);
  c.line(cx, cy, cx + r * 0.55, cy - r * 0.55, stroke, Red);
  c.fillCircle(cx, cy, stroke, Navy);
  // The letter sits in the quarter the needle leaves free, down to the left of the hub.
  const int scale = std::max(1, side / 28);
  c.word(static_cast<int>(cx - r * 0.35 - 2.5 * scale), static_cast<int>(cy + r * 0.1), "P", scale, Navy);
}

// Duty-cycle mode: pulses of alternating length on a base line under a per-cent sign, which
// reads the same in every language.
void dutyBars(TPictureCanvas& c, bool framed) {
  const int w = c.width(), h = c.height();
  if (framed) modeFrame(c);
  const int scale = std::max(1, std::min(w, h) / 28);
  centredWord(c, "%", h / 8, scale, Navy);
  const int base = h * 17 / 20, barWidth = w * 17 / 100, step = w * 19 / 100, left = w * 12 / 100;
  const int tall = base - (h / 8 + 7 * scale + h / 16);  // the long pulses stop short of the word
  for (int b = 0; b < 4; ++b) {
    const int barHeight = b % 2 == 0 ? tall * 2 / 5 : tall;
    c.fillRect(left + b * step, base - barHeight, barWidth, barHeight, Blue);
  }
  c.fillRect(w / 16, base, w - w / 8, std::max(2, h / 24), Navy);
}

// PID mode: the word "PID" in a box, inside the button frame on a touch screen.
void pid(TPictureCanvas& c, bool framed) {
  const int w = c.width(), h = c.height(), side = std::min(w, h);
  const int stroke = std::max(2, side / 24);
  if (framed) modeFrame(c);
  const int inset = framed ? side * 3 / 32 + stroke : side / 32;
  c.frame(inset, inset, w - 2 * inset, h - 2 * inset, stroke, Navy);
  const int scale = std::max(1, side / 24);
  centredWord(c, "PID", (h - 7 * scale) / 2, scale, Navy);
}

// The pressure bar's marker: a triangle pointing up at the value, hollow for the second one.
void marker(TPictureCanvas& c, bool hollow) {
  const double w = c.width(), h = c.height();
  c.fillPolygon({{w / 2, h * 0.05}, {w * 0.95, h * 0.95}, {w * 0.05, h * 0.95}}, Black);
  if (hollow) c.fillPolygon({{w / 2, h * 0.4}, {w * 0.76, h * 0.83}, {w * 0.24, h * 0.83}}, White);
}

// The Home screen's picture: a tractor pulling a sprayer with its boom spraying, laid out as the
// pool's 200 x 86 design but stretched upright to fill the square.
void tractor(TPictureCanvas& c) {
  const double w = c.width(), h = c.height();
  const double sx = w / 200.0, sy = std::min(sx * 2.0, h / 86.0), top = (h - 86 * sy) / 2;
  const auto X = [sx](double x) { return x * sx; };
  const auto Y = [sy, top](double y) { return top + y * sy; };
  const auto box = [&](double x, double y, double bw, double bh, uint8_t colour) {
    c.fillRect(static_cast<int>(X(x)), static_cast<int>(Y(y)), std::max(1, static_cast<int>(std::lround(bw * sx))),
               std::max(1, static_cast<int>(std::lround(bh * sy))), colour);
  };
  const double unit = (sx + sy) / 2;
  const auto wheel = [&](double x, double y, double r) {
    c.fillCircle(X(x), Y(y), r * unit, Black);
    c.fillCircle(X(x), Y(y), r * unit * 0.45, Silver);
  };
  box(0, 80, 200, 4, cube(1, 3, 0));                        // the ground
  c.frame(static_cast<int>(X(14)), static_cast<int>(Y(14)), static_cast<int>(X(32)), static_cast<int>(30 * sy),
          std::max(1, static_cast<int>(3 * unit)), Green);  // the cab
  box(14, 14, 32, 4, Green);                                // its roof
  box(14, 32, 62, 14, Green);                               // body and bonnet
  box(70, 24, 3, 8, DarkGrey);                              // exhaust
  box(76, 58, 20, 3, DarkGrey);                             // drawbar
  box(96, 26, 56, 30, Orange);                              // the sprayer's tank
  box(100, 32, 48, 3, DarkGrey);                            // its rim
  box(122, 56, 4, 6, DarkGrey);                             // its axle
  box(152, 44, 46, 4, DarkGrey);                            // the boom
  for (int n = 0; n < 3; ++n) {
    const double x = 160 + 14 * n;
    c.fillPolygon({{X(x), Y(48)}, {X(x + 5), Y(62)}, {X(x - 5), Y(62)}}, SkyBlue);
  }
  wheel(30, 62, 18);
  wheel(64, 69, 11);
  wheel(124, 69, 11);
}

// A duty-cycle step key: a per-cent sign (the duty cycle's unit, the same in every language) with
// an arrow up or down beside it.
void dutyStep(TPictureCanvas& c, bool up) {
  const double w = c.width(), h = c.height();
  const bool square = h >= w * 0.8;  // the large key has room for the sign above the arrow
  const int scale = square ? std::max(1, c.width() / 24) : 2;
  if (square)
    centredWord(c, "%", static_cast<int>(h * 0.12), scale, Navy);
  else
    c.word(static_cast<int>(w * 0.2), static_cast<int>(h / 2 - 3.5 * scale), "%", scale, Navy);
  const double x = square ? w / 2 : w * 0.77, half = std::min(w, h) * (square ? 0.16 : 0.14), dir = up ? -1 : 1;
  const double middle = square ? h * 0.64 : h / 2, reach = square ? h * 0.22 : h * 0.3;
  const double tip = middle + dir * reach, back = middle - dir * reach;
  c.fillPolygon({{x, tip}, {x + half, tip - dir * half * 1.2}, {x - half, tip - dir * half * 1.2}}, Navy);
  c.line(x, tip - dir * half, x, back, std::max(2.0, half * 0.5), Navy);
}

// Favourites: a five-pointed star.
void star(TPictureCanvas& c) {
  const double cx = c.width() / 2.0, cy = c.height() / 2.0 + c.height() * 0.03, r = std::min(c.width(), c.height()) * 0.4;
  const auto points = [cx, cy](double outer) {
    std::vector<std::pair<double, double>> p;
    for (int k = 0; k < 10; ++k) {
      const double pi = 3.14159265358979, angle = -pi / 2 + k * pi / 5, radius = k % 2 == 0 ? outer : outer * 0.42;
      p.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return p;
  };
  c.fillPolygon(points(r), Orange);
  c.fillPolygon(points(r * 0.78), Yellow);
}

// The boom's layout: a module box feeding three boxes below it.
void layout(TPictureCanvas& c) {
  const int w = c.width(), h = c.height();
  const int bw = w / 5, bh = h / 4, stroke = std::max(1, h / 24);
  const int busY = h / 2, top = h / 8, bottom = h - h / 8 - bh;
  c.fillRect((w - bw) / 2, top, bw, bh, Navy);
  c.fillRect(w / 2 - stroke / 2, top + bh, stroke, busY - top - bh, Navy);
  c.fillRect(w / 6, busY, w * 2 / 3 + stroke, stroke, Navy);
  for (int k = 0; k < 3; ++k) {
    const int x = w / 6 + k * w / 3;
    c.fillRect(x, busY, stroke, bottom - busY, Navy);
    c.fillRect(x - bw / 2, bottom, bw, bh, Blue);
  }
}

// A picture in the pool's drawing words on a design of dw x dh, at scale s and centred: black is
// drawn in ink, white in the eraser (on a key the plate's silver, kept inside its rim), the pen
// "spray" in the colour of a spray, "green" in green.
void drawDesign(TPictureCanvas& c, const char* design, double dw, double dh, double s, uint8_t ink, uint8_t eraser,
                bool onPlate, uint8_t spray = Navy) {
  const double w = c.width(), h = c.height();
  const double ox = w / 2 - dw / 2 * s, oy = h / 2 - dh / 2 * s, stroke = std::max(2.0, 1.5 * s);
  const auto X = [ox, s](double x) { return ox + x * s; };
  const auto Y = [oy, s](double y) { return oy + y * s; };
  uint8_t pen = ink;
  std::istringstream lines(design);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    std::vector<double> v;
    std::string text;
    if (op == "text") {
      double x = 0, y = 0;
      in >> x >> y >> text;
      const int scale = std::max(1, static_cast<int>(std::lround(s)));
      c.word(static_cast<int>(X(x)), static_cast<int>(Y(y)), text.c_str(), scale, pen);
      continue;
    }
    if (op == "pen") {
      in >> text;
      pen = text == "white" ? eraser : text == "spray" ? spray : text == "green" ? Green : ink;
      continue;
    }
    for (double n = 0; in >> n;) v.push_back(n);
    if (op == "rect" && v.size() == 4) {
      c.frame(static_cast<int>(X(v[0])), static_cast<int>(Y(v[1])), static_cast<int>(std::lround(v[2] * s)),
              static_cast<int>(std::lround(v[3] * s)), static_cast<int>(stroke), pen);
    } else if (op == "box" && v.size() == 4) {
      int x = static_cast<int>(X(v[0])), y = static_cast<int>(Y(v[1]));
      int bw = std::max(1, static_cast<int>(std::lround(v[2] * s))), bh = std::max(1, static_cast<int>(std::lround(v[3] * s)));
      if (onPlate && pen == eraser) {  // clearing stays inside the plate and mends the rim where strokes crossed it
        const int right = std::min(x + bw, c.width() - 3), bottom = std::min(y + bh, c.height() - 3);
        const bool toBottom = y + bh > c.height() - 3;
        x = std::max(x, 3);
        y = std::max(y, 3);
        bw = right - x;
        bh = bottom - y;
        if (toBottom) c.fillRect(x, c.height() - 3, bw, 2, DarkGrey);
      }
      c.fillRect(x, y, bw, bh, pen);
    } else if ((op == "line" || op == "arrow") && v.size() >= 4) {
      const double t = v.size() > 4 ? std::max(stroke, v[4] * s * (op == "arrow" ? 0.5 : 1.0)) : stroke;
      const double x0 = X(v[0]), y0 = Y(v[1]), x1 = X(v[2]), y1 = Y(v[3]);
      if (op == "line") {
        c.line(x0, y0, x1, y1, t, pen);
        continue;
      }
      // The head: a triangle at the end, three strokes long and wide.
      const double length = std::hypot(x1 - x0, y1 - y0), head = std::min(length / 2, 3 * t);
      if (length == 0) continue;
      const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
      c.line(x0, y0, x1 - ux * head, y1 - uy * head, t, pen);
      c.fillPolygon({{x1, y1}, {x1 - ux * head - uy * head * 0.6, y1 - uy * head + ux * head * 0.6},
                     {x1 - ux * head + uy * head * 0.6, y1 - uy * head - ux * head * 0.6}}, pen);
    } else if (op == "circle" && v.size() == 3) {
      c.ring(X(v[0]), Y(v[1]), v[2] * s, stroke, pen);
    } else if (op == "disc" && v.size() == 3) {
      c.fillCircle(X(v[0]), Y(v[1]), v[2] * s, pen);
    } else if (op == "poly" && v.size() >= 6 && v.size() % 2 == 0) {
      std::vector<std::pair<double, double>> points;
      for (std::size_t i = 0; i < v.size(); i += 2) points.emplace_back(X(v[i]), Y(v[i + 1]));
      c.fillPolygon(points, pen);
    }
  }
}

// A key face in the pool's drawing words on a 60 x 32 key, scaled to the key and centred on it.
void keyDesign(TPictureCanvas& c, const char* design) {
  const double w = c.width(), h = c.height();
  // The designs keep within x 4..56: the large key scales that span to its width.
  const double s = h >= w * 0.8 ? (w - 8) / 50.0 : std::min(w / 60.0, h / 32.0);
  drawDesign(c, design, 60, 32, s, Navy, Silver, true, SkyBlue);
}

void neutral(TPictureCanvas& c) {
  const int side = std::min(c.width(), c.height());
  const int inset = side / 8;
  c.frame(inset, inset, c.width() - 2 * inset, c.height() - 2 * inset, std::max(1, side / 20), Grey);
  c.fillCircle(c.width() / 2.0, c.height() / 2.0, side / 10.0, Grey);
}

// The start-up background: crop rows in a field with a boom spraying across them.
void field(TPictureCanvas& c) {
  const int w = c.width(), h = c.height();
  c.fillRect(0, 0, w, h / 3, SkyBlue);
  for (int row = 0; row < 8; ++row) {
    const int y = h / 3 + row * (h * 2 / 3) / 8;
    c.fillRect(0, y, w, (h * 2 / 3) / 16, cube(1, 3, 0));
  }
  c.fillRect(w / 10, h / 2, w * 8 / 10, h / 60, DarkGrey);
  for (int n = 0; n < 9; ++n) {
    const double x = w / 10.0 + n * (w * 0.8) / 8;
    c.fillPolygon({{x, h / 2.0 + h / 60.0}, {x + w / 24.0, h * 0.62}, {x - w / 24.0, h * 0.62}}, White);
  }
}

// A spray boom seen from behind, between top and bottom: the beam with its centre frame, and
// nozzles spraying under it.
void boom(TPictureCanvas& c, double top, double bottom, int nozzles) {
  const double w = c.width(), h = bottom - top;
  const int beamTop = static_cast<int>(top + h * 0.22), beamHeight = std::max(2, static_cast<int>(h * 0.14));
  c.fillRect(static_cast<int>(w * 0.02), beamTop, static_cast<int>(w * 0.96), beamHeight, DarkGrey);
  c.fillRect(static_cast<int>(w / 2 - w * 0.03), static_cast<int>(top), static_cast<int>(w * 0.06), beamTop - static_cast<int>(top), Navy);
  const double step = w * 0.96 / nozzles;
  for (int n = 0; n < nozzles; ++n) {
    const double x = w * 0.02 + step * (n + 0.5);
    const double body = std::max(2.0, h * 0.12), under = beamTop + beamHeight;
    c.fillRect(static_cast<int>(x - body / 2), static_cast<int>(under), static_cast<int>(std::ceil(body)),
               static_cast<int>(h * 0.14), Navy);
    c.fillPolygon({{x, under + h * 0.14}, {x + step * 0.45, top + h * 0.98}, {x - step * 0.45, top + h * 0.98}}, SkyBlue);
  }
}

// The start-up screen's mark: the boom spraying over a strip of field.
void logo(TPictureCanvas& c) {
  const int w = c.width(), h = c.height();
  c.fillRect(w / 20, h * 17 / 20, w - w / 10, std::max(2, h / 12), cube(1, 3, 0));
  boom(c, h * 0.1, h * 0.85, 8);
}

// The product's name as a word mark: its capitals as large as the picture allows, over a rule.
void productName(TPictureCanvas& c) {
  const char* const name = "CORRIMAL";
  const int w = c.width(), h = c.height();
  const int scale = std::max(1, std::min((w - w / 8) / TPictureCanvas::wordWidth(name, 1), (h * 3 / 4) / 9));
  const int y = (h - 9 * scale) / 2;
  centredWord(c, name, y, scale, Navy);
  const int width = TPictureCanvas::wordWidth(name, scale);
  c.fillRect((w - width) / 2, y + 8 * scale, width, std::max(2, scale), Orange);
}

// The product's own symbol: a nozzle with its spray fan, and what the product does under it.
void productLogo(TPictureCanvas& c) {
  const char* const line = "PWM NOZZLE CONTROL";
  const int w = c.width(), h = c.height();
  const int scale = std::max(1, std::min((w - 8) / TPictureCanvas::wordWidth(line, 1), h / 36));
  const int textTop = h - 8 * scale - h / 20;
  const double cx = w / 2.0, fanTop = h * 0.36, fanBottom = textTop - h / 16.0, body = h * 0.16;
  c.fillRect(static_cast<int>(cx - body / 2), static_cast<int>(h * 0.06), static_cast<int>(body), static_cast<int>(h * 0.22), Navy);
  c.fillPolygon({{cx - body * 0.35, h * 0.28}, {cx + body * 0.35, h * 0.28}, {cx, fanTop}}, Navy);
  c.fillPolygon({{cx, fanTop}, {cx + (fanBottom - fanTop) * 0.9, fanBottom}, {cx - (fanBottom - fanTop) * 0.9, fanBottom}}, SkyBlue);
  centredWord(c, line, textTop, scale, Navy);
}

// A speed dial's face for the wide Disengaged screen: a black plate with a silver rim, cut flat
// below the ends of the scale, with the scale's arc, ticks and numbers and the unit, under the
// meter's needle. The screen lays the face out 22 pixels left of and 23 above the 336-pixel meter,
// so the dial turns about (190, 191) of the picture; the needle (0.8 of the meter's radius, 134)
// reaches into the ticks. The scale runs 268 degrees clockwise from 224 degrees (lower left) to
// the full scale at lower right, as the meter sweeps: 0..60 km/h or 0..40 mph, numbered every 10.
void dialFace(TPictureCanvas& c, bool imperial) {
  const int w = c.width(), h = c.height();
  const double cx = 190, cy = 191, rim = 188, rimWidth = 7;
  c.fillCircle(cx, cy, rim, Silver);
  c.fillCircle(cx, cy, rim - rimWidth, Black);
  c.recolour(0, h - static_cast<int>(rimWidth), w, static_cast<int>(rimWidth), Black, Silver);
  const int full = imperial ? 40 : 60;
  const double start = 224, sweep = 268;
  c.arc(cx, cy, 139, 4, start, sweep, White);
  for (int v = 0; v <= full; v += 5) {
    const double a = (start - sweep * v / full) * kPi / 180, dx = std::cos(a), dy = -std::sin(a);
    const bool major = v % 10 == 0;
    const double inner = major ? 114 : 126;
    c.line(cx + inner * dx, cy + inner * dy, cx + 138 * dx, cy + 138 * dy, major ? 5 : 3, White);
    if (!major) continue;
    const std::string number = std::to_string(v);
    const int scale = 3;
    c.word(static_cast<int>(std::lround(cx + 161 * dx - TPictureCanvas::wordWidth(number.c_str(), scale) / 2.0)),
           static_cast<int>(std::lround(cy + 161 * dy - 7 * scale / 2.0)), number.c_str(), scale, White);
  }
  c.fillCircle(cx, cy, 13, Silver);
  const char* const unit = imperial ? "MPH" : "km/h";
  c.word(static_cast<int>(cx) - TPictureCanvas::wordWidth(unit, 3) / 2, static_cast<int>(cy) + 62, unit, 3, Silver);
}

// The alarm masks' small symbol: a warning triangle in the middle of its wide cell.
void alarmSmall(TPictureCanvas& c) {
  const double h = c.height(), half = h * 0.6, cx = c.width() / 2.0;
  c.fillPolygon({{cx, h * 0.03}, {cx + half, h * 0.97}, {cx - half, h * 0.97}}, Black);
  c.fillPolygon({{cx, h * 0.2}, {cx + half * 0.78, h * 0.88}, {cx - half * 0.78, h * 0.88}}, Yellow);
  c.fillRect(static_cast<int>(cx - h * 0.05), static_cast<int>(h * 0.36), std::max(2, static_cast<int>(h * 0.1)),
             static_cast<int>(h * 0.28), Black);
  c.fillCircle(cx, h * 0.76, std::max(1.0, h * 0.06), Black);
}

// A nozzle series' picture in its variant: the favourite's and the heading's in the pool's colours,
// the selected favourite's inverted on a navy plate (as the monochrome design inverts it), the one
// for VTs without touch framed.
void series(TPictureCanvas& c, uint8_t seriesNumber, uint8_t variant) {
  const int side = c.width();
  const bool selected = variant == 2;
  if (selected) c.fillRoundedRect(0, 0, side, side, side / 8, Navy);
  // The headings stand on the swatch of the nozzle's size colour, which may be as dark as the
  // nozzle or as pale as its spray: on a white plate they read on any of them.
  if (variant == 1 || variant == 3) c.fillRoundedRect(0, 0, side, side, side / 8, White);
  if (variant == 4) c.frame(0, 0, side, side, std::max(2, side / 24), DarkGrey);
  TSeriesPens pens;
  pens.spray = "spray";
  const std::string design = seriesDesign(seriesLook(seriesNumber), side, pens);
  drawDesign(c, design.c_str(), side, side, 1, selected ? White : Navy, selected ? Navy : White, false, SkyBlue);
}

std::vector<uint8_t> draw(const TPictureDescription& description) {
  const bool alarm = description.symbol == TSymbol::Warning && description.width == 99;
  TPictureCanvas c(description.width, description.height, alarm ? Magenta : description.background);
  const bool onKey = (description.width == 60 && description.height == 32) || (description.width == 64 && description.height == 64);
  switch (description.symbol) {
    case TSymbol::ArrowLeft:
    case TSymbol::ArrowRight:
      keyPlate(c);
      arrow(c, description.symbol == TSymbol::ArrowRight);
      break;
    case TSymbol::CopySections:
    case TSymbol::MirrorSections:
      keyPlate(c);
      sections(c, description.symbol == TSymbol::MirrorSections);
      break;
    case TSymbol::SlotDigit: {
      keyPlate(c);
      const int scale = std::max(1, c.height() / 12);
      c.digit(c.width() / 2 - 5 * scale / 2, c.height() / 2 - 7 * scale / 2, description.variant, scale, Navy);
      break;
    }
    case TSymbol::PowerOff:
    case TSymbol::PowerOn:
      keyPlate(c);
      power(c, description.symbol == TSymbol::PowerOn);
      break;
    case TSymbol::Warning:
      if (!alarm) keyPlate(c);
      warning(c, Yellow);
      break;
    case TSymbol::Designator: nozzle(c, Navy); break;
    case TSymbol::Series: series(c, description.series, description.variant); break;
    case TSymbol::Bullet: c.fillCircle(c.width() / 2.0 - 0.5, c.height() / 2.0 - 0.5, c.width() * 0.35, description.variant ? Blue : Navy); break;
    case TSymbol::Field: field(c); break;
    case TSymbol::Gauge: gauge(c, description.variant != 0); break;
    case TSymbol::DutyBars: dutyBars(c, description.variant != 0); break;
    case TSymbol::Pid: pid(c, description.variant != 0); break;
    case TSymbol::Marker: marker(c, description.variant != 0); break;
    case TSymbol::Tractor: tractor(c); break;
    case TSymbol::DutyUp:
    case TSymbol::DutyDown:
      keyPlate(c);
      dutyStep(c, description.symbol == TSymbol::DutyUp);
      break;
    case TSymbol::FullDuty: {
      keyPlate(c);
      const int scale = std::max(1, std::min(c.height() / 16, (c.width() - 10) / 23));
      centredWord(c, "100%", c.height() / 2 - 7 * scale / 2, scale, Navy);
      break;
    }
    case TSymbol::Star:
      keyPlate(c);
      star(c);
      break;
    case TSymbol::Layout:
      keyPlate(c);
      layout(c);
      break;
    case TSymbol::Design:
      keyPlate(c);
      if (description.design != nullptr) keyDesign(c, description.design);
      break;
    case TSymbol::ClassLabel:
      if (description.design != nullptr)
        drawDesign(c, description.design, 40, 20, std::min(c.width() / 40.0, c.height() / 20.0) * 0.95, Navy, White, false);
      break;
    case TSymbol::Icon:
      // White fills where the picture is see-through on magenta; on a silver one it clears.
      if (description.design != nullptr)
        drawDesign(c, description.design, description.designWidth, description.designHeight,
                   std::min(c.width() / static_cast<double>(description.designWidth),
                            c.height() / static_cast<double>(description.designHeight)),
                   description.ink, description.eraser, false);
      break;
    case TSymbol::Blank: break;
    case TSymbol::Boom: boom(c, 0.0, c.height(), description.width >= 400 ? 16 : 8); break;
    case TSymbol::Logo: logo(c); break;
    case TSymbol::ProductName: productName(c); break;
    case TSymbol::ProductLogo: productLogo(c); break;
    case TSymbol::DialFace: dialFace(c, description.variant != 0); break;
    case TSymbol::AlarmSmall: alarmSmall(c); break;
    case TSymbol::Neutral:
      if (onKey) keyPlate(c);
      neutral(c);
      break;
  }
  return c.pixels();
}

struct TPictureStore {
  std::vector<std::vector<uint8_t>> data;
  std::vector<TStoredPicture> records;
  std::vector<uint8_t> alarmData;
  TStoredPicture alarm{};
};

TStoredPicture record(const TPictureDescription& description, std::vector<uint8_t>& storage) {
  const std::vector<uint8_t> pixels = draw(description);
  storage = description.raw ? pixels : pictureRunLengthEncode(pixels);
  return TStoredPicture{description.width, description.height, 2, static_cast<uint8_t>(description.raw ? 0 : 1),
                        static_cast<uint32_t>(storage.size()), storage.data()};
}

const TPictureStore& store() {
  static const TPictureStore pictures = [] {
    TPictureStore s;
    const std::array<TPictureDescription, kStoredPictureCount> descriptions = pictureDescriptions();
    s.data.resize(kStoredPictureCount);
    s.records.reserve(kStoredPictureCount);
    for (uint32_t i = 0; i < kStoredPictureCount; ++i) s.records.push_back(record(descriptions[i], s.data[i]));
    s.alarm = record(TPictureDescription{99, 96, TSymbol::Warning, 0, false}, s.alarmData);
    return s;
  }();
  return pictures;
}

}  // namespace

const TStoredPicture* storedPictureGet(uint32_t index) {
  return index < kStoredPictureCount ? &store().records[index] : nullptr;
}

const TStoredPicture* alarmPictureGet() { return &store().alarm; }

std::vector<uint8_t> pictureRunLengthEncode(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < pixels.size();) {
    uint32_t run = 1;
    while (run < 255 && i + run < pixels.size() && pixels[i + run] == pixels[i]) ++run;
    out.push_back(static_cast<uint8_t>(run));
    out.push_back(pixels[i]);
    i += run;
  }
  return out;
}

bool pictureRunLengthDecode(const uint8_t* data, uint32_t length, uint32_t pixelCount, std::vector<uint8_t>& pixels) {
  pixels.clear();
  if (data == nullptr || length % 2 != 0) return false;
  for (uint32_t i = 0; i < length; i += 2) {
    if (data[i] == 0 || pixels.size() + data[i] > pixelCount) return false;
    pixels.insert(pixels.end(), data[i], data[i + 1]);
  }
  return pixels.size() == pixelCount;
}

}  // namespace Pulsara
