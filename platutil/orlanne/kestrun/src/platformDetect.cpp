// Platform detection from the product file's "Platform=" lines and the per-platform set-up table.
#include "platutil/orlanne/kestrun/src/platformDetect.h"

#include "platform/linux/base/src/files/deviceRoot.h"

#include <fstream>
#include <string>

namespace {

// Looked for in this order: the first name found in a "Platform=" line decides.
const char* const kNames[] = {"orlanne", "harrowdale", "quenby",    "tolbrek",   "dunstock",
                              "tarnholm", "rb71_vela", "Hollyford", "Pinecrest", "vantry"};

const TPlatformSetUp kSetUp[11] = {
    {TGpioSetUp::All, 0, 1, {0}, {0}, true, true, true},                                   // 0 none found
    {TGpioSetUp::Mask, 0xDCFF, 1, {0}, {0}, true, true, true},                             // 1
    {TGpioSetUp::All, 0, 1, {0}, {0}, true, true, true},                                   // 2
    {TGpioSetUp::All, 0, 1, {0}, {0}, false, true, false},                                 // 3
    {TGpioSetUp::All, 0, 1, {0}, {0}, true, true, false},                                  // 4
    {TGpioSetUp::Mask, 0x1FFFF, 1, {0}, {0}, true, true, true},                            // 5
    {TGpioSetUp::Mask, 0xE00C1, 1, {0}, {0}, true, true, true},                            // 6
    {TGpioSetUp::Mask, 0xC0DCFF, 3, {1, 2, 0}, {0, 1, 2}, true, true, true},               // 7
    {TGpioSetUp::Mask, 0x91, 6, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, true, true, true},  // 8
    {TGpioSetUp::Mask, 0x10, 2, {1, 0}, {0, 1}, true, true, true},                         // 9
    {TGpioSetUp::None, 0, 3, {1, 2, 0}, {0, 1, 2}, true, false, false},                    // 10
};

struct TDetected {
  bool found = false;
  int code = PLATFORM_NONE;
};

TDetected& detected() {
  static TDetected state;
  return state;
}

}  // namespace

int platformFromProductFile() {
  TDetected& d = detected();
  if (d.found) return d.code;
  std::ifstream in(filefunc::devicePath(KESTRUN_PRODUCT_FILE));
  std::string line;
  int code = PLATFORM_NONE;
  while (code == PLATFORM_NONE && in.good() && std::getline(in, line)) {
    if (line.find("Platform=") == std::string::npos) continue;
    for (int i = 0; i < 10; ++i) {
      if (line.find(kNames[i]) != std::string::npos) {
        code = i + 1;
        break;
      }
    }
  }
  d.code = code;
  d.found = true;
  return code;
}

const TPlatformSetUp& platformSetUp(int code) { return kSetUp[code >= 0 && code <= 10 ? code : 0]; }

const char* platformName(int code) { return code >= 1 && code <= 10 ? kNames[code - 1] : ""; }

void platformResetForTest() { detected() = TDetected{}; }
