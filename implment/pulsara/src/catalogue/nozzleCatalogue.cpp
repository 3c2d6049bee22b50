// The built-in nozzle catalogue: look-ups by index, name, id and series, and the tip colours.
#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"

#include <cmath>
#include <memory>

#include "base/src/checksum/crc.h"
#include "implment/pulsara/src/catalogue/nozzleCatalogueData.h"

namespace Pulsara {

namespace {

struct TColourRow {
  const char* name;
  TRgb colour;
};
constexpr TColourRow kTipColours[] = {
    {"NoTipColor", {0, 0, 0}},          {"OliveGreen", {82, 91, 57}},      {"ZincYellow", {255, 209, 16}},
    {"TrafficWhite", {252, 255, 255}},  {"BlueLilac", {191, 167, 219}},    {"LightBlue", {53, 156, 188}},
    {"PureOrange", {229, 111, 23}},     {"PurpleRed", {107, 28, 35}},      {"SignalGrey", {130, 130, 130}},
    {"NotApplicable", {159, 159, 159}}, {"YellowGreen", {143, 189, 86}},   {"RaspberryRed", {171, 39, 60}},
    {"TrafficGreen", {57, 153, 77}},    {"Beige", {224, 177, 144}},        {"NutBrown", {86, 56, 49}},
    {"SignalViolet", {145, 59, 147}},   {"GentianBlue", {9, 63, 142}},     {"FlameRed", {168, 14, 14}},
    {"GraphiteBlack", {13, 18, 26}},    {"EndTipColors", {0, 0, 0}},
};

uint32_t crc32Of(const std::string& text) {
  const std::unique_ptr<CRC> crc = createCrc32();
  crc->update(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  return crc->value();
}

float flowAt(float ratedFlow, float pressure) { return ratedFlow * std::sqrt(pressure / kRatedPressure); }

}  // namespace

TNozzleData::TNozzleData(const std::string& shortName, float minPressure, float maxPressure, float ratedFlow,
                         const float (&boundaries)[kDropletBoundaries], bool enabled)
    : m_shortName(shortName),
      m_id(crc32Of(shortName)),
      m_minPressure(minPressure),
      m_maxPressure(maxPressure),
      m_minFlow(flowAt(ratedFlow, minPressure)),
      m_maxFlow(flowAt(ratedFlow, maxPressure)),
      m_ratedFlow(ratedFlow),
      m_enabled(enabled ? 1 : 0) {
  for (uint32_t i = 0; i < kDropletBoundaries; ++i) m_dropletBoundary[i] = boundaries[i];
}

const TNozzleCatalogueEntry& nozzleCatalogueGet(int32_t index) {
  const std::vector<TNozzleCatalogueEntry>& records = nozzleCatalogueRecords();
  return index >= 0 && static_cast<uint32_t>(index) < records.size() ? records[static_cast<uint32_t>(index)] : records[0];
}

int32_t nozzleCatalogueFindByName(const std::string& shortName) {
  const std::vector<TNozzleCatalogueEntry>& records = nozzleCatalogueRecords();
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].data.getShortName() == shortName) return static_cast<int32_t>(i);
  return -1;
}

int32_t nozzleCatalogueFindById(uint32_t id) {
  const std::vector<TNozzleCatalogueEntry>& records = nozzleCatalogueRecords();
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].data.getId() == id) return static_cast<int32_t>(i);
  return -1;
}

uint32_t seriesFirstIndex(uint32_t series) {
  if (series < 2 || series > kSeriesCount) return 0;
  const std::vector<TNozzleCatalogueEntry>& records = nozzleCatalogueRecords();
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].series >= series) return static_cast<uint32_t>(i);
  return 0;
}

uint32_t seriesCount(uint32_t series) {
  if (series < 1 || series > kSeriesCount) return 0;
  uint32_t count = 0;
  for (const TNozzleCatalogueEntry& record : nozzleCatalogueRecords()) count += record.series == series ? 1 : 0;
  return count;
}

bool seriesHasEnabled(uint32_t series) {
  const uint32_t first = seriesFirstIndex(series);
  const uint32_t count = seriesCount(series);
  for (uint32_t i = first; i < first + count; ++i)
    if (nozzleCatalogueGet(static_cast<int32_t>(i)).data.isEnabled()) return true;
  return false;
}

std::string seriesName(uint32_t series) {
  if (series == 0) return "TipSeriesNone";
  if (series == kSeriesCount + 1) return "EndTipSeries";
  const TNozzleSeries* row = nozzleSeries(series);
  return row != nullptr ? row->name : "Unk";
}

std::string seriesCode(uint32_t series) {
  if (series == 0) return "TipSeriesNone";
  if (series == kSeriesCount + 1) return "EndTipSeries";
  const TNozzleSeries* row = nozzleSeries(series);
  return row != nullptr ? row->code : "Unk";
}

std::string tipColourName(uint32_t code) { return code <= EndTipColors ? kTipColours[code].name : "Unk"; }

TRgb nozzleSizeColour(uint32_t code) { return code <= EndTipColors ? kTipColours[code].colour : TRgb{}; }

}  // namespace Pulsara
