// The built-in, read-only catalogue of spray nozzles: series, tip colours, limits, rated flows and
// the pressures at which the droplet-size class changes.
#pragma once

#include <cstdint>
#include <string>

namespace Pulsara {

constexpr uint32_t kNozzleCatalogueSize = 330;
constexpr uint32_t kSeriesCount = 43;  // series 1..43; 0 is no series, 44 the end marker
constexpr uint32_t kDropletBoundaries = 8;
// The pressure of every rating: 40 psi.
constexpr float kRatedPressure = 2.7579f;
// A droplet boundary that does not exist.
constexpr float kNoBoundary = -0.0689f;

// Tip colour codes (the ISO 10625 flow-size colours).
enum TipColour : uint32_t {
  NoTipColor = 0,
  OliveGreen = 1,
  ZincYellow = 2,
  TrafficWhite = 3,
  BlueLilac = 4,
  LightBlue = 5,
  PureOrange = 6,
  PurpleRed = 7,
  SignalGrey = 8,
  NotApplicable = 9,
  YellowGreen = 10,
  RaspberryRed = 11,
  TrafficGreen = 12,
  Beige = 13,
  NutBrown = 14,
  SignalViolet = 15,
  GentianBlue = 16,
  FlameRed = 17,
  GraphiteBlack = 18,
  EndTipColors = 19
};

struct TRgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const TRgb& other) const { return red == other.red && green == other.green && blue == other.blue; }
};

// A nozzle's data: pressures in bar, flows in l/min.
class TNozzleData {
public:
  TNozzleData() = default;
  TNozzleData(const std::string& shortName, float minPressure, float maxPressure, float ratedFlow,
              const float (&boundaries)[kDropletBoundaries], bool enabled);

  const std::string& getShortName() const { return m_shortName; }
  // CRC-32 (IEEE 802.3, as zlib computes it) of the short name.
  uint32_t getId() const { return m_id; }
  float getMinPressure() const { return m_minPressure; }
  float getMaxPressure() const { return m_maxPressure; }
  float getMinFlow() const { return m_minFlow; }
  float getMaxFlow() const { return m_maxFlow; }
  float getRatedPressure() const { return m_ratedPressure; }
  float getRatedFlow() const { return m_ratedFlow; }
  // Boundary 1..8 (finest first); kNoBoundary where it does not exist or for another index.
  float getDropletBoundary(uint32_t boundary) const {
    return boundary >= 1 && boundary <= kDropletBoundaries ? m_dropletBoundary[boundary - 1] : kNoBoundary;
  }
  bool isEnabled() const { return m_enabled != 0; }

private:
  std::string m_shortName;
  uint32_t m_id = 0;
  float m_minPressure = 0;
  float m_maxPressure = 0;
  float m_minFlow = 0;
  float m_maxFlow = 0;
  float m_ratedPressure = kRatedPressure;
  float m_ratedFlow = 0;
  float m_dropletBoundary[kDropletBoundaries] = {kNoBoundary, kNoBoundary, kNoBoundary, kNoBoundary,
                                                 kNoBoundary, kNoBoundary, kNoBoundary, kNoBoundary};
  uint8_t m_enabled = 0;
};

struct TNozzleCatalogueEntry {
  std::string manufacturer;
  uint32_t series = 0;
  uint32_t tipColour = NoTipColor;
  std::string partNumber;
  std::string sizeText;  // flow-size code with its colour in words
  TNozzleData data;
};

// The record at 0..329; record 0 for any other index.
const TNozzleCatalogueEntry& nozzleCatalogueGet(int32_t index);
// The first record whose short name equals the text byte for byte; -1 when none does.
int32_t nozzleCatalogueFindByName(const std::string& shortName);
int32_t nozzleCatalogueFindById(uint32_t id);
// 0 for series 1 and for any number outside 2..43.
uint32_t seriesFirstIndex(uint32_t series);
// 0 for any number outside 1..43.
uint32_t seriesCount(uint32_t series);
bool seriesHasEnabled(uint32_t series);
std::string seriesName(uint32_t series);
std::string seriesCode(uint32_t series);
std::string tipColourName(uint32_t code);
TRgb nozzleSizeColour(uint32_t code);

}  // namespace Pulsara
