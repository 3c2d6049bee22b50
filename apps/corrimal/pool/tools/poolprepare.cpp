// poolprepare: the built-in pool made for one VT (scaled, soft keys paged) written as a pool file, for the gallery of screens.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/corrimal/pool/compiler/poolPrepare.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"

using namespace PoolCompiler;

namespace {

int usage() {
  std::cerr << "usage: poolprepare OUT [--mask N] [--softkey WxH] [--keys N] [--version N] [--keys-on MASK=SKM]\n"
               "                   [--language LL]\n"
               "  writes the pool's records (without the transfer code, as sim-vt's pool files) as a working\n"
               "  set makes them for a VT of that shape (default: the design, 200 pixels, keys 60x32, 6 keys,\n"
               "  version 4); --keys-on first gives that data or alarm mask that soft-key mask, as the program\n"
               "  does at run time; --language puts the texts of a generated language file in the String\n"
               "  Variables and its font type in the fonts that follow the language\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2) return usage();
  TVtShape shape;
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  std::vector<uint8_t> stream(d.poolData, d.poolData + d.poolSize);
  std::string language;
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
    } else if (opt == "--language" && value.size() == 2) {
      language = value;
    } else if (opt == "--keys-on" && std::sscanf(value.c_str(), "%u=%u", &a, &b) == 2) {
      // The mask's record: id, type, background colour, then its soft-key mask.
      bool found = false;
      for (uint32_t i = 0; i < d.objectCount && !found; ++i) {
        uint8_t* r = stream.data() + d.recordOffsets[i];
        if ((r[0] | r[1] << 8) != static_cast<int>(a) || (r[2] != 1 && r[2] != 2)) continue;
        r[4] = static_cast<uint8_t>(b);
        r[5] = static_cast<uint8_t>(b >> 8);
        found = true;
      }
      if (!found) {
        std::cerr << "poolprepare: " << a << " is no data or alarm mask of the pool\n";
        return 1;
      }
    } else {
      return usage();
    }
  }
  ObjectPool pool(0, static_cast<uint16_t>(d.objectCount + 4500), true);
  std::vector<uint8_t> out;
  const std::vector<uint16_t> preScaled(kCorrimalPreScaled, kCorrimalPreScaled + kCorrimalPreScaledCount);
  const std::vector<uint16_t> neverScaled(kCorrimalNeverScaled, kCorrimalNeverScaled + kCorrimalNeverScaledCount);
  if (!preparePool(pool, shape, stream.data(), stream.size(), stream.data() + d.softKeyAreaStart,
                   static_cast<uint16_t>(d.objectCount), preScaled, neverScaled, out)) {
    std::cerr << "poolprepare: the pool does not scale or page for that VT\n";
    return 1;
  }
  if (!language.empty()) {
    xlateSetBasePath(NOZZLE_POOL_LANGUAGE_DIR);
    TIsoFontSupport fonts;
    fonts.fontTypes = 0xFFFFFFFFu;
    if (!xlateLoad(&pool, fonts) || !pool.CreateNewObjectList(kXlateLastSlot + 1) || !xlateSelectLanguage(static_cast<uint16_t>(language[0] | language[1] << 8)) ||
        !xlateApplyToPool(&pool) || !pool.MergeNewObjects()) {
      std::cerr << "poolprepare: no language " << language << " in " << NOZZLE_POOL_LANGUAGE_DIR << "\n";
      return 1;
    }
    uint32_t fontType = 0;
    for (uint32_t i = 0; i < 6; ++i)
      if (auto* font = pool.getObject<isoobjFontAttrib>(xlateGetFontObject(i, &fontType))) font->setFontType(fontType);
    if (!isoobjPackPool(&pool, out, true)) {
      std::cerr << "poolprepare: the pool does not pack in " << language << "\n";
      return 1;
    }
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()) + 1, static_cast<std::streamsize>(out.size() - 1));
  if (!file) {
    std::cerr << "poolprepare: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
