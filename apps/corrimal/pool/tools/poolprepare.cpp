// poolprepare: the built-in pool as the terminal uploads it to one VT (scaled, soft keys paged, fitted by the pool finalisation) written as a pool file, for the gallery of screens.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/corrimal/pool/tools/galleryPool.h"

namespace {

int usage() {
  std::cerr << "usage: poolprepare OUT [--mask N] [--softkey WxH] [--keys N] [--version N] [--graphic mono|16|256]\n"
               "                   [--touch yes|no] [--keys-on MASK=SKM] [--language LL]\n"
               "  writes the pool's records (without the transfer code, as sim-vt's pool files) as the terminal\n"
               "  makes them for a VT of that shape and finalises them for its colours and keys (default: the\n"
               "  design, 200 pixels, keys 60x32, 6 keys, version 4, monochrome, no touch screen); --keys-on\n"
               "  first gives that data or alarm mask that soft-key mask, as the program does at run time;\n"
               "  --language puts the texts of a generated language file in the String Variables and its font\n"
               "  type in the fonts that follow the language\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2) return usage();
  PoolGallery::TGalleryVt vt;
  vt.shape.graphicType = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i], value = argv[i + 1];
    unsigned a = 0, b = 0;
    if (opt == "--mask" && std::sscanf(value.c_str(), "%u", &a) == 1 && a >= 60 && a <= 4096) {
      vt.shape.mask = static_cast<uint16_t>(a);
    } else if (opt == "--softkey" && std::sscanf(value.c_str(), "%ux%u", &a, &b) == 2 && a && b && a < 256 && b < 256) {
      vt.shape.keyWidth = static_cast<uint8_t>(a);
      vt.shape.keyHeight = static_cast<uint8_t>(b);
    } else if (opt == "--keys" && std::sscanf(value.c_str(), "%u", &a) == 1 && a >= 1 && a <= 64) {
      vt.shape.physicalKeys = static_cast<uint8_t>(a);
    } else if (opt == "--version" && std::sscanf(value.c_str(), "%u", &a) == 1 && a >= 2 && a <= 6) {
      vt.shape.version = static_cast<uint8_t>(a);
    } else if (opt == "--graphic" && (value == "mono" || value == "16" || value == "256")) {
      vt.shape.graphicType = value == "mono" ? 0 : value == "16" ? 1 : 2;
    } else if (opt == "--touch" && (value == "yes" || value == "no")) {
      vt.touch = value == "yes";
    } else if (opt == "--language" && value.size() == 2) {
      vt.language = value;
    } else if (opt == "--keys-on" && std::sscanf(value.c_str(), "%u=%u", &a, &b) == 2 && a < 0xFFFF && b < 0xFFFF) {
      vt.keysOnMask = static_cast<uint16_t>(a);
      vt.keysOn = static_cast<uint16_t>(b);
    } else {
      return usage();
    }
  }
  std::vector<uint8_t> out;
  std::string error;
  if (!PoolGallery::makeGalleryPool(vt, out, error)) {
    std::cerr << "poolprepare: " << error << "\n";
    return 1;
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()) + 1, static_cast<std::streamsize>(out.size() - 1));
  if (!file) {
    std::cerr << "poolprepare: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
