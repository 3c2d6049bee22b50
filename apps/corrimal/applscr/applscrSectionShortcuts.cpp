// Section nozzle-count shortcuts: requests 1020 from the controller's list of boom 0. The cached
// list stays as it is until the controller reports the counts it stored.
#include "apps/corrimal/applscr/applscrSectionShortcuts.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"

namespace {
constexpr uint16_t kEverySection = 0xFFFF;
}

void copyFirstSectionNozzles() {
  const std::vector<uint16_t> counts = dunmereClientObj().getLocationsPerSection(0);
  if (counts.empty()) {
    // The controller has not reported boom 0 yet: there is no first count to copy.
    std::printf("copyFirstSectionNozzles: boom 0 has no sections yet, nothing sent\n");
    std::fflush(stdout);
    return;
  }
  dunmereClientObj().setLocationsPerSection(0, kEverySection, static_cast<uint8_t>(counts[0] & 0xFF));
}

void mirrorSectionNozzles() {
  const std::vector<uint16_t> counts = dunmereClientObj().getLocationsPerSection(0);
  const std::size_t n = counts.size();
  if (n == 0) {
    std::printf("mirrorSectionNozzles: boom 0 has no sections yet, nothing sent\n");
    std::fflush(stdout);
    return;
  }
  for (std::size_t k = n; k > n / 2; --k)
    dunmereClientObj().setLocationsPerSection(0, static_cast<uint16_t>(k - 1), static_cast<uint8_t>(counts[n - k] & 0xFF));
}
