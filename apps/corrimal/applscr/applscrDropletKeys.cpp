// The droplet-size soft keys and the droplet-class bar of the run screen.
#include "apps/corrimal/applscr/applscrDropletKeys.h"

#include <vector>

#include "apps/corrimal/applscr/applscrDropletLimits.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/calculations/dropletSelection.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint32_t kKeys = 5;
constexpr uint16_t kBlankKey = 27129;
constexpr uint32_t kBarWidth = 140;

// The bar width of a pressure (bar) on a full scale of `scale` x 0.1 bar.
uint32_t barWidth(float pressure, uint16_t scale) {
  if (scale == 0 || !(pressure > 0)) return 0;
  const double w = static_cast<double>(kBarWidth) * static_cast<double>(pressure) / (scale / 10.0);
  return w >= kBarWidth ? kBarWidth : static_cast<uint32_t>(w);
}

}  // namespace

uint32_t& dropletSoftKeyEnableBits() { return applscrState().dropletKeyBits; }

void updateDropletSizeSoftKeys(bool reset) {
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  const uint16_t s = datastoreGetUint16(35);
  const uint16_t l = datastoreGetUint16(36);
  std::vector<Pulsara::TDropletClassEntry> entries;
  Pulsara::buildDropletClassList(entries, t, kKeys, reset ? 1 : s, reset ? 8 : l, true);
  comselectPrintf(0, "updateDropletSizeSoftKeys s=%u l=%u\n\r", static_cast<unsigned>(s), static_cast<unsigned>(l));
  uint32_t& bits = dropletSoftKeyEnableBits();
  for (uint32_t i = 0; i < kKeys && i < entries.size(); ++i) {
    const Pulsara::TDropletClassEntry& e = entries[i];
    const uint16_t key = static_cast<uint16_t>(27110 + i);
    if (e.inValidRange) bits |= 1u << i;
    else bits &= ~(1u << i);
    if (!e.inValidRange) {
      commandChangeNumericValue(key, kBlankKey);
      continue;
    }
    const int32_t c = e.dropletClass;
    if (c < 1 || c > 8) {
      commandChangeNumericValue(key, kBlankKey);
      continue;
    }
    const uint16_t classPointer = static_cast<uint16_t>(27119 + c);
    commandChangeAttribute(static_cast<uint16_t>(25059 + c), 1, static_cast<uint32_t>(e.inAllowedRange ? 2 : 3));
    commandChangeNumericValue(key, classPointer);
    commandChangeNumericValue(classPointer, static_cast<uint32_t>((e.inAllowedRange ? 20029 : 20039) + c));
  }
  if (reset) {
    applscrDropletLimits();
    datastoreSetUint16(41, 0);
  }
}

uint16_t applscrDropletBarFullScale(float maxPressure, bool metric) {
  if (maxPressure <= 7.0f) return metric ? 70 : 69;
  if (maxPressure <= 14.0f) return metric ? 140 : 138;
  return metric ? 280 : 241;
}

void updateDropletClassBar() {
  const bool metric = dsvctrlGetUnitSystem() == 0;
  const Pulsara::TNozzleData& t = applscrActiveNozzleEntry().data;
  const float min = t.getMinPressure();
  const float max = t.getMaxPressure();
  const bool low = max <= 7.0f;
  const bool high = max > 14.0f;
  bool valid[9] = {false};
  bool anyValid = false;
  for (int32_t c = 1; c <= 8; ++c) {
    valid[c] = Pulsara::dropletClassIsValid(t, c);
    anyValid = anyValid || valid[c];
  }
  const uint16_t scale = applscrDropletBarFullScale(max, metric);
  datastoreSetUint16(116, scale);
  commandChangeAttribute(14220, 2, anyValid ? 0u : barWidth(max, scale));
  for (int32_t c = 1; c <= 8; ++c)
    commandChangeAttribute(static_cast<uint16_t>(14210 + c - 1), 2,
                           valid[c] ? barWidth(Pulsara::dropletClassUpperPressure(t, c), scale) : 0u);
  commandChangeAttribute(14218, 2, barWidth(min, scale));
  const bool mid = !low && !high;
  const struct {
    uint16_t id;
    bool show;
  } scaleParts[] = {
      {3063, metric},         {3064, !metric},        {3065, metric && low},   {3250, metric && mid},
      {3067, metric && high}, {3066, !metric && low}, {3251, !metric && mid}, {3068, !metric && high},
  };
  for (const auto& p : scaleParts) commandHideShowObject(p.id, p.show ? 1 : 0);
}

// The run screen's droplet-class key: a key without a class of the nozzle does nothing.
void applscrDropletClassKey(uint32_t dropletClass) {
  if (dropletClass >= kKeys || (dropletSoftKeyEnableBits() & (1u << dropletClass)) == 0) return;
  applscrToggleDropletClass(dropletClass);
  updateDropletSizeSoftKeys(false);
  applscrDropletLimits();
  datastoreSetUint16(41, 0);
}
