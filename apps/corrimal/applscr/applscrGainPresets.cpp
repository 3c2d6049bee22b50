// The data-store items of the five gain presets: proportional 59..63, integral 64..68 and
// derivative 69..73.
#include "apps/corrimal/applscr/applscrSeams.h"

uint32_t applscrGainPresetItem(uint32_t preset, uint32_t gain) {
  if (preset > 4 || gain > 2) return 59;
  return 59 + gain * 5 + preset;
}
