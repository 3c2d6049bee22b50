// The rows of the nozzle catalogue: the series offered, and the 330 records made from them.
#pragma once

#include <cstdint>
#include <vector>

#include "implment/pulsara/src/catalogue/nozzleCatalogue.h"

namespace Pulsara {

// The kinds of nozzle a sprayer uses; each has its working pressures and droplet behaviour.
enum class TKind : uint8_t {
  ext, ext80, flat, flat80, flat65, lowdrift, lowdrift80, preorifice, aic, aic80, ail, ail80, ait,
  twin, twin60, turbotwin, wide, wide140, even, even95, hollow, fullcone, offcentre, dual,
};

// One series: its number, maker, short code, display name, kind and its range of flow sizes
// (indexes into the size table, both included).
struct TNozzleSeries {
  uint32_t number;
  const char* manufacturer;
  const char* code;
  const char* name;
  TKind kind;
  uint32_t firstSize;
  uint32_t lastSize;
};

// The series 1..43; null for any other number.
const TNozzleSeries* nozzleSeries(uint32_t number);
// All records, sorted by series, built once on first use.
const std::vector<TNozzleCatalogueEntry>& nozzleCatalogueRecords();

}  // namespace Pulsara
