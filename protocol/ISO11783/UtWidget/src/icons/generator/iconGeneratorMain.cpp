// icongen: draws the built-in icon set from its text description, checks every rule of the set and writes the constant table and the icon-id header (and, on request, contact sheets).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/icons/generator/iconModel.h"
#include "protocol/ISO11783/UtWidget/src/icons/generator/iconRaster.h"
#include "protocol/ISO11783/UtWidget/src/icons/generator/iconRules.h"
#include "protocol/ISO11783/UtWidget/src/icons/generator/iconWriter.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "Usage: icongen DESCRIPTION --source FILE.cpp --ids FILE.h [--sheets FOLDER [--sheet-colour N]]\n"
               "Draws every icon of the description in its five sizes, checks the set and writes the table\n"
               "source and the id header; --sheets writes pools for sim-vtrender to look at the icons.\n"
               "Exit 0 written, 1 the description breaks a rule (each fault on standard error), 2 bad use.\n");
  return 2;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace icongen;
  std::string description, source, ids, sheets;
  int sheetColour = 59;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--source" && hasValue) source = argv[++i];
    else if (a == "--ids" && hasValue) ids = argv[++i];
    else if (a == "--sheets" && hasValue) sheets = argv[++i];
    else if (a == "--sheet-colour" && hasValue) sheetColour = std::atoi(argv[++i]);
    else if (description.empty() && a.compare(0, 2, "--") != 0) description = a;
    else return usage();
  }
  if (description.empty() || (source.empty() != ids.empty()) || (source.empty() && sheets.empty()) ||
      sheetColour < 0 || sheetColour > 255)
    return usage();

  TDescription set;
  std::string error;
  if (!readDescription(description, set, error)) {
    std::fprintf(stderr, "icongen: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> faults;
  checkSet(set, faults);

  // Table order: the order of the description.
  std::vector<const TIcon*> order;
  for (const auto& entry : set.icons) order.push_back(&entry.second);
  std::sort(order.begin(), order.end(), [](const TIcon* a, const TIcon* b) { return a->line < b->line; });
  std::vector<TBuiltIcon> built;
  std::set<std::vector<uint8_t>> seen;
  size_t stored = 0, raw = 0, coded = 0, largest = 0;
  std::set<uint8_t> colours;
  for (const TIcon* icon : order) {
    if (!icon->hasSize) continue;  // reported by the set check
    TBuiltIcon b;
    b.icon = icon;
    for (int v = 0; v < kVariants; ++v) {
      const TSize& size = icon->sizes.variant[v];
      if (!drawPicture(icon->steps, size.width, size.height, b.picture[v], error)) {
        faults.push_back(set.file + ": icon " + std::to_string(icon->id) + ": " + error);
        break;
      }
      b.stored[v] = storePixels(b.picture[v].pixels);
      checkStored(icon->id, v, size, b.picture[v].pixels, b.stored[v], faults);
      stored += b.stored[v].bytes.size();
      raw += b.picture[v].pixels.size();
      coded += b.stored[v].runLength ? 1 : 0;
      largest = std::max(largest, b.stored[v].bytes.size());
      colours.insert(b.picture[v].pixels.begin(), b.picture[v].pixels.end());
    }
    // A transparent icon that never uses its transparency colour would be opaque in all but name.
    if (icon->transparent) {
      const std::vector<uint8_t>& px = b.picture[kVariants - 1].pixels;
      if (std::find(px.begin(), px.end(), static_cast<uint8_t>(icon->transparencyColour)) == px.end())
        faults.push_back(set.file + ": icon " + std::to_string(icon->id) + " is transparent but shows no pixel of "
                         "its transparency colour");
    }
    if (!seen.insert(b.picture[kVariants - 1].pixels).second)
      faults.push_back(set.file + ": icon " + std::to_string(icon->id) + " looks exactly like another icon");
    built.push_back(std::move(b));
  }
  if (!faults.empty()) {
    for (const std::string& f : faults) std::fprintf(stderr, "icongen: %s\n", f.c_str());
    std::fprintf(stderr, "icongen: %zu faults, nothing written\n", faults.size());
    return 1;
  }
  const std::string name = baseName(description);
  if (!source.empty() && (!writeTableSource(source, name, built, error) || !writeIdHeader(ids, name, built, error))) {
    std::fprintf(stderr, "icongen: %s\n", error.c_str());
    return 1;
  }
  std::printf("icongen: %zu icons, %zu variants (%zu run-length coded), %zu bytes stored for %zu pixels, "
              "largest variant %zu bytes, %zu colours up to %u\n",
              built.size(), built.size() * kVariants, coded, stored, raw, largest, colours.size(),
              colours.empty() ? 0u : static_cast<unsigned>(*colours.rbegin()));
  if (!sheets.empty()) {
    std::vector<std::string> written;
    if (!writeContactSheets(sheets, static_cast<uint8_t>(sheetColour), built, written, error)) {
      std::fprintf(stderr, "icongen: %s\n", error.c_str());
      return 1;
    }
    for (const std::string& f : written) std::printf("icongen: wrote %s\n", f.c_str());
  }
  return 0;
}
