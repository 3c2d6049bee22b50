// sim-vtrender: checks a pool file as the test VT would and draws one of its masks as PNG.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/vt/node/vtScreens.h"
#include "sim/vt/pool/vtPoolCheck.h"
#include "sim/vt/server/vtNumber.h"

namespace {

void usage(const char* program) {
  std::printf(
      "Usage: %s POOL [options]\n"
      "POOL holds the object records one after the other, as 'pool FILE' of sim-vt writes them\n"
      "(without the transfer code 17).\n"
      "  --mask ID        the data or alarm mask to draw (default: the Working Set's active mask)\n"
      "  --out FILE       the picture (default POOL.png)\n"
      "  --profile FILE   the VT's properties, as sim-vt reads them\n"
      "  --KEY VALUE      one property after the profile (--version 3, --graphic 0 ...; the mask\n"
      "                   size only through --profile, as --mask names the mask to draw here)\n"
      "  --select ID      frame this input field as selected; --open as open for input\n"
      "  --loose          the loose child rule (any drawable object inside any parent)\n"
      "  --check          check only, draw nothing\n"
      "Prints the check's verdict; exit 0 drawn (or clean with --check), 1 the pool does not check,\n"
      "2 bad arguments or the picture cannot be written.\n"
      "Profile keys:\n%s",
      program, SimVt::profileKeysHelp());
}

}  // namespace

int main(int argc, char** argv) {
  SimVt::TVtProfile profile;
  std::string poolFile, outFile, error;
  long long mask = 0xFFFF, select = 0xFFFF;
  bool open = false, checkOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "sim-vtrender: %s needs a value\n", opt.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    auto id = [&](long long& out) {
      const std::string v = value();
      if (!SimVt::parseNumber(v, 0, 0xFFFE, out)) {
        std::fprintf(stderr, "sim-vtrender: %s needs an object id from 0 to 65534\n", opt.c_str());
        std::exit(2);
      }
    };
    if (opt == "-h" || opt == "--help") {
      usage(argv[0]);
      return 0;
    } else if (opt == "--mask") {
      id(mask);
    } else if (opt == "--select") {
      id(select);
    } else if (opt == "--open") {
      open = true;
    } else if (opt == "--out") {
      outFile = value();
    } else if (opt == "--loose") {
      profile.strictChildren = false;
    } else if (opt == "--check") {
      checkOnly = true;
    } else if (opt == "--profile") {
      if (!SimVt::loadProfile(profile, value(), error)) {
        std::fprintf(stderr, "sim-vtrender: %s\n", error.c_str());
        return 2;
      }
    } else if (opt.size() > 2 && opt.compare(0, 2, "--") == 0) {
      if (!SimVt::setProfileValue(profile, opt.substr(2), value(), error)) {
        std::fprintf(stderr, "sim-vtrender: %s\n", error.c_str());
        return 2;
      }
    } else if (poolFile.empty()) {
      poolFile = opt;
    } else {
      usage(argv[0]);
      return 2;
    }
  }
  if (poolFile.empty()) {
    usage(argv[0]);
    return 2;
  }
  std::ifstream in(poolFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sim-vtrender: cannot read %s\n", poolFile.c_str());
    return 2;
  }
  const std::vector<uint8_t> records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SimVt::TCheckOptions options;
  options.vtVersion = profile.version;
  options.strictChildren = profile.strictChildren;
  SimVt::TObjectPool pool;
  const SimVt::TPoolVerdict verdict = SimVt::loadPool(records.data(), records.size(), options, pool);
  std::printf("%s: %zu bytes, %zu objects, VT version %u: %s\n", poolFile.c_str(), records.size(), pool.size(),
              profile.version, SimVt::verdictText(verdict).c_str());
  if (!verdict.ok()) return 1;
  if (checkOnly) return 0;
  SimVt::TShownState shown;
  shown.mask = static_cast<uint16_t>(mask);
  shown.selectedInput = static_cast<uint16_t>(select);
  shown.inputOpen = open;
  SimVt::TImage image;
  if (outFile.empty()) outFile = poolFile + ".png";
  if (!SimVt::renderScreen(pool, SimVt::screenOf(profile), shown, image, error) ||
      !SimVt::writePng(image, outFile, error)) {
    std::fprintf(stderr, "sim-vtrender: %s\n", error.c_str());
    return 2;
  }
  std::printf("wrote %s (%dx%d)\n", outFile.c_str(), image.width, image.height);
  return 0;
}
