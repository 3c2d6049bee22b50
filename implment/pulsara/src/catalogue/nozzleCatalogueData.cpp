// The rows of the nozzle catalogue: the series offered, and the 330 records made from them.
//
// The records follow from a few physical rules rather than being typed in one by one:
// - Flow sizes are the ISO 10625 sizes: size "02" is 0.2 US gal/min at 40 psi (2.7579 bar), with
//   its tip colour; the flow at another pressure follows the square-root law.
// - The droplet size (volume median diameter) of a kind of nozzle is modelled as
//   VMD(p) = VMD02 x (size / 0.2)^0.3 x (p / 3 bar)^-e: bigger orifices make coarser drops, higher
//   pressure finer ones; air induction nozzles react less to pressure (smaller e).
// - Class c (1 extremely fine .. 8 ultra coarse) ends where the VMD reaches the class's upper
//   limit; its boundary pressure is where that happens, cut to the nozzle's working range. A class
//   that the nozzle cannot reach within its range has no boundary (-0.0689).
#include "implment/pulsara/src/catalogue/nozzleCatalogueData.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Pulsara {

namespace {

constexpr double kGallonPerMinute = 3.785411784;  // l/min

struct TFlowSize {
  const char* code;
  double gallonsPerMinute;
  TipColour colour;
  const char* colourWord;
};
constexpr TFlowSize kSizes[] = {
    {"005", 0.05, SignalViolet, "Violet"}, {"0067", 0.067, OliveGreen, "Olive"}, {"0075", 0.075, Beige, "Beige"},
    {"01", 0.1, PureOrange, "Orange"},     {"015", 0.15, YellowGreen, "Green"},  {"02", 0.2, ZincYellow, "Yellow"},
    {"025", 0.25, BlueLilac, "Lilac"},     {"03", 0.3, GentianBlue, "Blue"},     {"035", 0.35, PurpleRed, "Burgundy"},
    {"04", 0.4, FlameRed, "Red"},          {"05", 0.5, NutBrown, "Brown"},       {"06", 0.6, SignalGrey, "Grey"},
    {"08", 0.8, TrafficWhite, "White"},    {"10", 1.0, LightBlue, "Light Blue"}, {"15", 1.5, TrafficGreen, "Light Green"},
    {"20", 2.0, GraphiteBlack, "Black"},   {"30", 3.0, RaspberryRed, "Raspberry"},
};

// Working pressures (bar), the VMD of size 02 at 3 bar (µm), the pressure exponent, and the
// material code of the part number.
struct TKindModel {
  float minPressure;
  float maxPressure;
  double vmd02;
  double exponent;
  const char* material;
};
constexpr TKindModel kKinds[] = {
    {1.0f, 4.0f, 210, 0.40, "VP"},   // ext: extended range flat fan 110
    {1.0f, 4.0f, 240, 0.40, "VP"},   // ext80
    {2.0f, 4.0f, 200, 0.38, "VP"},   // flat: standard flat fan 110
    {2.0f, 4.0f, 230, 0.38, "VP"},   // flat80
    {2.0f, 4.0f, 260, 0.38, "VP"},   // flat65
    {1.5f, 5.0f, 300, 0.40, "VP"},   // lowdrift
    {1.5f, 5.0f, 330, 0.40, "VP"},   // lowdrift80
    {1.0f, 4.5f, 320, 0.38, "VP"},   // preorifice
    {2.0f, 8.0f, 420, 0.33, "VC"},   // aic: air induction, compact
    {2.0f, 8.0f, 450, 0.33, "VC"},   // aic80
    {3.0f, 8.0f, 560, 0.30, "VC"},   // ail: air induction, long body
    {3.0f, 8.0f, 600, 0.30, "VC"},   // ail80
    {2.0f, 8.0f, 380, 0.33, "VC"},   // ait: air induction twin fan
    {2.0f, 4.0f, 170, 0.40, "VP"},   // twin: twin flat fan 110
    {2.0f, 4.0f, 200, 0.40, "VP"},   // twin60
    {1.0f, 6.0f, 280, 0.38, "VP"},   // turbotwin
    {1.0f, 3.0f, 350, 0.35, "VP"},   // wide: wide angle 130
    {1.0f, 3.0f, 380, 0.35, "VP"},   // wide140
    {2.0f, 4.0f, 210, 0.38, "SS"},   // even: even flat fan for bands
    {2.0f, 4.0f, 200, 0.38, "SS"},   // even95
    {3.0f, 20.0f, 130, 0.45, "SS"},  // hollow: hollow cone
    {1.5f, 7.0f, 300, 0.36, "SS"},   // fullcone
    {1.0f, 4.0f, 330, 0.36, "VP"},   // offcentre: boom end
    {1.5f, 6.0f, 340, 0.36, "VP"},   // dual: drift reduction dual outlet
};

// Upper VMD limits (µm) of the classes extremely fine .. extremely coarse; ultra coarse has none.
constexpr double kClassUpperVmd[kDropletBoundaries - 1] = {60, 145, 225, 325, 400, 500, 650};

constexpr TNozzleSeries kSeries[] = {
    {1, "Velmora", "XR110", "Extended Range Flat Fan 110", TKind::ext, 3, 12},
    {2, "Velmora", "XR80", "Extended Range Flat Fan 80", TKind::ext80, 3, 11},
    {3, "Velmora", "SF110", "Standard Flat Fan 110", TKind::flat, 3, 14},
    {4, "Velmora", "SF80", "Standard Flat Fan 80", TKind::flat80, 3, 14},
    {5, "Velmora", "SF65", "Standard Flat Fan 65", TKind::flat65, 4, 12},
    {6, "Velmora", "LD110", "Low Drift Flat Fan 110", TKind::lowdrift, 4, 11},
    {7, "Velmora", "LD80", "Low Drift Flat Fan 80", TKind::lowdrift80, 4, 11},
    {8, "Velmora", "PO110", "Pre-Orifice Flat Fan 110", TKind::preorifice, 4, 10},
    {9, "Velmora", "AIC110", "Air Induction Compact 110", TKind::aic, 4, 11},
    {10, "Velmora", "AIC80", "Air Induction Compact 80", TKind::aic80, 4, 10},
    {11, "Velmora", "AIL110", "Air Induction Long 110", TKind::ail, 5, 11},
    {12, "Velmora", "AIL80", "Air Induction Long 80", TKind::ail80, 5, 10},
    {13, "Velmora", "AIT110", "Air Induction Twin Fan 110", TKind::ait, 5, 11},
    {14, "Velmora", "TF110", "Twin Flat Fan 110", TKind::twin, 3, 10},
    {15, "Velmora", "TF60", "Twin Flat Fan 60", TKind::twin60, 4, 10},
    {16, "Velmora", "TT110", "Turbo Twin Flat Fan 110", TKind::turbotwin, 5, 11},
    {17, "Velmora", "WA130", "Wide Angle Flat Fan 130", TKind::wide, 5, 13},
    {18, "Velmora", "WA140", "Wide Angle Flat Fan 140", TKind::wide140, 7, 14},
    {19, "Velmora", "EF80", "Even Flat Fan 80", TKind::even, 3, 8},
    {20, "Velmora", "EF95", "Even Flat Fan 95", TKind::even95, 3, 8},
    {21, "Velmora", "HC80", "Hollow Cone 80", TKind::hollow, 0, 7},
    {22, "Velmora", "FC120", "Full Cone 120", TKind::fullcone, 7, 13},
    {23, "Velmora", "OC140", "Off Centre Boom End 140", TKind::offcentre, 7, 12},
    {24, "Velmora", "DD110", "Drift Reduction Dual Outlet 110", TKind::dual, 5, 10},
    {25, "Velmora", "ER110", "Electrostatic Ready Flat Fan 110", TKind::ext, 3, 9},
    {26, "Velmora", "CD110", "Ceramic Flat Fan 110", TKind::flat, 3, 10},
    {27, "Velmora", "CAI110", "Ceramic Air Induction 110", TKind::aic, 5, 10},
    {28, "Velmora", "SS80", "Stainless Flat Fan 80", TKind::flat80, 3, 12},
    {29, "Velmora", "SS110", "Stainless Flat Fan 110", TKind::flat, 3, 12},
    {30, "Velmora", "BF110", "Band Flat Fan 110", TKind::even, 4, 9},
    {31, "Harrowgate", "HX110", "Harrowgate Extra Range 110", TKind::ext, 3, 10},
    {32, "Harrowgate", "HX80", "Harrowgate Extra Range 80", TKind::ext80, 3, 10},
    {33, "Harrowgate", "HLD110", "Harrowgate Low Drift 110", TKind::lowdrift, 4, 10},
    {34, "Harrowgate", "HAI110", "Harrowgate Air Injector 110", TKind::aic, 4, 11},
    {35, "Harrowgate", "HAI80", "Harrowgate Air Injector 80", TKind::aic80, 4, 10},
    {36, "Harrowgate", "HAIX110", "Harrowgate Air Injector Long 110", TKind::ail, 5, 11},
    {37, "Harrowgate", "HTW110", "Harrowgate Twin Jet 110", TKind::twin, 3, 10},
    {38, "Harrowgate", "HTA110", "Harrowgate Twin Air 110", TKind::ait, 5, 10},
    {39, "Harrowgate", "HWA130", "Harrowgate Wide Angle 130", TKind::wide, 5, 13},
    {40, "Harrowgate", "HEV80", "Harrowgate Even Band 80", TKind::even, 3, 8},
    {41, "Harrowgate", "HCN80", "Harrowgate Hollow Cone 80", TKind::hollow, 0, 7},
    {42, "Harrowgate", "HFC120", "Harrowgate Full Cone 120", TKind::fullcone, 7, 13},
    {43, "Harrowgate", "HOC140", "Harrowgate Boom End 140", TKind::offcentre, 7, 12},
};
static_assert(sizeof kSeries / sizeof kSeries[0] == kSeriesCount, "one row per series");

double round2(double value) { return std::round(value * 100.0) / 100.0; }

// The boundary pressures of a nozzle of the kind and size (see the file comment).
void dropletBoundaries(const TKindModel& kind, double gallonsPerMinute, float (&boundaries)[kDropletBoundaries]) {
  const double vmdAt3Bar = kind.vmd02 * std::pow(gallonsPerMinute / 0.2, 0.3);
  // Pressure at which the VMD falls to the class's upper limit: classes 1..7; class 8 reaches 0.
  double crossing[kDropletBoundaries + 1];
  crossing[0] = 1e9;  // above every working range
  for (uint32_t c = 1; c < kDropletBoundaries; ++c)
    crossing[c] = 3.0 * std::pow(vmdAt3Bar / kClassUpperVmd[c - 1], 1.0 / kind.exponent);
  crossing[kDropletBoundaries] = 0;
  for (uint32_t c = 1; c <= kDropletBoundaries; ++c) {
    const bool reached = crossing[c] < kind.maxPressure && crossing[c - 1] > kind.minPressure;
    boundaries[c - 1] = reached ? static_cast<float>(round2(std::max<double>(crossing[c], kind.minPressure))) : kNoBoundary;
  }
}

std::vector<TNozzleCatalogueEntry> buildRecords() {
  std::vector<TNozzleCatalogueEntry> records;
  records.reserve(kNozzleCatalogueSize);
  for (const TNozzleSeries& series : kSeries) {
    const TKindModel& kind = kKinds[static_cast<uint32_t>(series.kind)];
    const std::string makerCode = std::string(series.manufacturer) == "Velmora" ? "VM" : "HG";
    for (uint32_t s = series.firstSize; s <= series.lastSize; ++s) {
      const TFlowSize& size = kSizes[s];
      float boundaries[kDropletBoundaries];
      dropletBoundaries(kind, size.gallonsPerMinute, boundaries);
      const float ratedFlow = static_cast<float>(std::round(size.gallonsPerMinute * kGallonPerMinute * 1000.0) / 1000.0);
      // The everyday sizes of a boom sprayer (02 to 035) are offered for selection.
      const bool enabled = s >= 5 && s <= 8;
      TNozzleCatalogueEntry entry;
      entry.manufacturer = series.manufacturer;
      entry.series = series.number;
      entry.tipColour = size.colour;
      entry.partNumber = makerCode + "-" + series.code + "-" + size.code + "-" + kind.material;
      entry.sizeText = std::string(size.code) + " " + size.colourWord;
      entry.data = TNozzleData(std::string(series.code) + "-" + size.code, kind.minPressure, kind.maxPressure, ratedFlow,
                               boundaries, enabled);
      records.push_back(entry);
    }
  }
  return records;
}

}  // namespace

const TNozzleSeries* nozzleSeries(uint32_t number) {
  return number >= 1 && number <= kSeriesCount ? &kSeries[number - 1] : nullptr;
}

const std::vector<TNozzleCatalogueEntry>& nozzleCatalogueRecords() {
  static const std::vector<TNozzleCatalogueEntry> records = buildRecords();
  return records;
}

}  // namespace Pulsara
