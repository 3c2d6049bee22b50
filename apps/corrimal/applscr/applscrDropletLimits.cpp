// The droplet-size window and the nozzle's pressure limits, for the data store, Ardmoor and the
// nozzle server.
#include "apps/corrimal/applscr/applscrDropletLimits.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/calculations/dropletSelection.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"

namespace {

// The start values of the class walks: a window that no class has set.
constexpr float kUnsetMin = 25000.0f;
constexpr float kUnsetMax = 0.0f;

// value x 1000 into the item's own limits.
void storeScaled(uint32_t item, float value) {
  const double lo = datastoreGetMin(item);
  const double hi = datastoreGetMax(item);
  const uint32_t v = applscrScaledClamp(static_cast<double>(value * 1000.0f), 1.0, lo > 0 ? static_cast<uint32_t>(lo) : 0,
                                        hi < 65535 ? static_cast<uint32_t>(hi) : 65535);
  datastoreSetUint16(item, static_cast<uint16_t>(v));
}

}  // namespace

uint32_t applscrScaledClamp(double value, double factor, uint32_t lo, uint32_t hi) {
  const double scaled = value * factor;
  if (!(scaled > static_cast<double>(lo))) return lo;  // also NaN
  if (scaled >= static_cast<double>(hi)) return hi;
  return static_cast<uint32_t>(static_cast<int64_t>(scaled));
}

const Pulsara::TNozzleCatalogueEntry& applscrActiveNozzleEntry() {
  const std::string name = applscrSelectedNozzle().getString(0);
  int32_t index = Pulsara::nozzleCatalogueFindByName(name);
  if (index < 0) {
    const std::string fallback = applscrDefaultNozzle();
    if (applscrState().unknownActiveNozzles.insert(name).second) {
      std::printf("Active nozzle \"%s\" is not in the nozzle catalogue: using %s\n", name.c_str(), fallback.c_str());
      std::fflush(stdout);
    }
    index = Pulsara::nozzleCatalogueFindByName(fallback);
  }
  return Pulsara::nozzleCatalogueGet(index);
}

TDropletWindow applscrDropletWindow(const Pulsara::TNozzleData& t, uint32_t first, uint32_t last) {
  using Pulsara::dropletClassIsValid;
  const bool noClass = Pulsara::dropletClassValidCount(t) == 0;
  TDropletWindow w;
  w.min = kUnsetMin;
  int32_t c = static_cast<int32_t>(last > 9 ? 9 : last);
  while (!dropletClassIsValid(t, c) && c >= 1) --c;
  if (dropletClassIsValid(t, c)) w.min = Pulsara::dropletClassLowerPressure(t, c);
  else if (noClass && t.getMinPressure() > 0) w.min = t.getMinPressure();
  w.max = kUnsetMax;
  c = static_cast<int32_t>(first > 9 ? 9 : first);
  while (!dropletClassIsValid(t, c) && c <= 8) ++c;
  if (dropletClassIsValid(t, c)) w.max = Pulsara::dropletClassUpperPressure(t, c);
  else if (noClass && t.getMaxPressure() > 0) w.max = t.getMaxPressure();
  // A side that no class set, or a window turned upside down (the selection lies outside the
  // nozzle's classes), takes the nozzle's own limits: the controller never gets min above max.
  if (w.min == kUnsetMin) {
    w.min = t.getMinPressure();
    w.fellBack = true;
  }
  if (w.max == kUnsetMax) {
    w.max = t.getMaxPressure();
    w.fellBack = true;
  }
  if (w.min > w.max) {
    w.min = t.getMinPressure();
    w.max = t.getMaxPressure();
    w.fellBack = true;
  }
  if (w.min > w.max) w.max = w.min;
  return w;
}

void applscrToggleDropletClass(uint32_t key) {
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  std::vector<Pulsara::TDropletClassEntry> entries;
  Pulsara::buildDropletClassList(entries, t, 5, datastoreGetUint16(35), datastoreGetUint16(36), true);
  uint32_t n = 0;
  for (const Pulsara::TDropletClassEntry& e : entries)
    if (e.inValidRange) ++n;
  if (key >= entries.size() || key >= n) return;  // a key without a class of the nozzle
  const bool add = !entries[key].inAllowedRange;
  // The toggle takes the selection before the change and applies it itself, so that removing the
  // only selected class keeps that class rather than jumping to the first.
  uint32_t mask = 0;
  for (uint32_t j = 0; j < n; ++j)
    if (entries[j].inAllowedRange) mask |= 1u << j;
  mask = Pulsara::dropletSelectionToggle(n, mask, key, add);
  int32_t first = 9;
  int32_t last = 0;
  for (uint32_t j = 0; j < n; ++j) {
    if ((mask & (1u << j)) == 0) continue;
    if (entries[j].dropletClass < first) first = entries[j].dropletClass;
    if (entries[j].dropletClass > last) last = entries[j].dropletClass;
  }
  datastoreSetUint16(35, static_cast<uint16_t>(first));
  datastoreSetUint16(36, static_cast<uint16_t>(last));
}

void applscrDropletLimits() {
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  const uint32_t first = datastoreGetUint16(35);
  const uint32_t last = datastoreGetUint16(36);
  const TDropletWindow w = applscrDropletWindow(t, first, last);
  if (w.fellBack)
    std::printf("DLS classes %u..%u give no window for %s: its limits %.3f..%.3f bar\n", first, last,
                t.getShortName().c_str(), static_cast<double>(w.min), static_cast<double>(w.max));
  const float refFlow = t.getRatedFlow();
  float gMin = Pulsara::getECSGaugePressure(refFlow, w.min);
  float gMax = Pulsara::getECSGaugePressure(refFlow, w.max);
  if (gMin > gMax) gMax = gMin;
  const float refPress = Pulsara::getECSGaugePressure(refFlow, t.getRatedPressure());
  comselectPrintf(0,
                  "DLS min = %.3f max = %.3f gMin=%.3f gMax=%.3f manMin = %.3f manMax = %.3f refFlow=%.3f "
                  "refPress=%.3f\r\n",
                  static_cast<double>(w.min), static_cast<double>(w.max), static_cast<double>(gMin),
                  static_cast<double>(gMax), static_cast<double>(t.getMinPressure()),
                  static_cast<double>(t.getMaxPressure()), static_cast<double>(refFlow), static_cast<double>(refPress));
  Dunmere::DunmereClient& dunmere = dunmereClientObj();
  dunmere.setNozzleData(applscrScaledClamp(static_cast<double>(refFlow) * 1000000.0 / 60.0, 1.0, 0, UINT32_MAX),
                        applscrScaledClamp(static_cast<double>(refPress * 1000.0f), 1.0, 0, UINT32_MAX));
  dunmere.setTargetPressureRange(applscrScaledClamp(static_cast<double>(gMin * 1000.0f), 1.0, 0, UINT32_MAX),
                                 applscrScaledClamp(static_cast<double>(gMax * 1000.0f), 1.0, 0, UINT32_MAX));
  storeScaled(104, w.min);
  storeScaled(105, w.max);
  storeScaled(106, t.getMinPressure());
  storeScaled(107, t.getMaxPressure());
  storeScaled(108, Pulsara::getECSTipPressure(refFlow, w.min));
  storeScaled(109, Pulsara::getECSTipPressure(refFlow, w.max));
  storeScaled(110, Pulsara::getECSTipPressure(refFlow, t.getMinPressure()));
  storeScaled(111, Pulsara::getECSTipPressure(refFlow, t.getMaxPressure()));
}

void applscrFillNozzleTypeData(TNozzleTypeData& out, const Pulsara::TNozzleCatalogueEntry& entry) {
  const Pulsara::TNozzleData& t = entry.data;
  out = TNozzleTypeData();
  out.id = 0;
  out.minPressure = static_cast<uint16_t>(applscrScaledClamp(static_cast<double>(t.getMinPressure()), 1000.0, 0, 65535));
  out.maxPressure = static_cast<uint16_t>(applscrScaledClamp(static_cast<double>(t.getMaxPressure()), 1000.0, 0, 65535));
  out.refPressure = static_cast<uint16_t>(applscrScaledClamp(static_cast<double>(t.getRatedPressure()), 1000.0, 0, 65535));
  out.flowAtMinPressure = applscrScaledClamp(static_cast<double>(t.getMinFlow()), 100000.0, 0, UINT32_MAX);
  out.flowAtMaxPressure = applscrScaledClamp(static_cast<double>(t.getMaxFlow()), 100000.0, 0, UINT32_MAX);
  out.refFlow = applscrScaledClamp(static_cast<double>(t.getRatedFlow()), 100000.0, 0, UINT32_MAX);
  for (int32_t c = 1; c <= 8; ++c) {
    const float lower = Pulsara::dropletClassPressureRange(t, c).first;
    out.classPressures[c - 1] = static_cast<uint16_t>(applscrScaledClamp(static_cast<double>(lower), 1000.0, 0, 65535));
  }
  out.name = t.getShortName();
}
