// poolprepare: the built-in pool made for one VT (scaled, soft keys paged) written as a pool file, for the gallery of screens.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/corrimal/pool/compiler/poolPrepare.h"
#include "apps/corrimal/pool/corrimalPool.h"

using namespace PoolCompiler;

namespace {

int usage() {
  std::cerr << "usage: poolprepare OUT [--mask N] [--softkey WxH] [--keys N] [--version N]\n"
               "  writes the pool (transfer code 17 first) as a working set makes it for a VT of that shape\n"
               "  (default: the design, 200 pixels, keys 60x32, 6 keys, version 4)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2) return usage();
  TVtShape shape;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i], value = argv[i + 1];
    unsigned a = 0, b = 0;
    if (opt == "--mask" && std::sscanf(value.c_str(), "%u", &a) == 1 && a >= 60 && a <= 4096) {
      shape.mask = static_cast<uint16_t>(a);
    } else if (opt == "--softkey" && std::sscanf(value.c_str(), "%ux%u", &a, &b) == 2 && a && b && a < 256 && b < 256) {
      shape.keyWidth = static_cast<uint8_t>(a);
      shape.keyHeight = static_cast<uint8_t>(b);
    } else if (opt == "--keys" && std::sscanf(value.c_str(), "%u", &a) == 1 && a >= 1 && a <= 64) {
      shape.physicalKeys = static_cast<uint8_t>(a);
    } else if (opt == "--version" && std::sscanf(value.c_str(), "%u", &a) == 1 && a >= 2 && a <= 6) {
      shape.version = static_cast<uint8_t>(a);
    } else {
      return usage();
    }
  }
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  ObjectPool pool(0, static_cast<uint16_t>(d.objectCount + 4500), true);
  std::vector<uint8_t> out;
  const std::vector<uint16_t> preScaled(kCorrimalPreScaled, kCorrimalPreScaled + kCorrimalPreScaledCount);
  const std::vector<uint16_t> neverScaled(kCorrimalNeverScaled, kCorrimalNeverScaled + kCorrimalNeverScaledCount);
  if (!preparePool(pool, shape, d.poolData, d.poolSize, d.poolData + d.softKeyAreaStart,
                   static_cast<uint16_t>(d.objectCount), preScaled, neverScaled, out)) {
    std::cerr << "poolprepare: the pool does not scale or page for that VT\n";
    return 1;
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::cerr << "poolprepare: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
