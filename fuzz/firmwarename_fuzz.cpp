// Fuzz target: firmware file names as the firmware folder holds them, and the version text of
// their middle part.
//
// Input: one file name. A name accepted gives a valid version whose parts come from its digits,
// and its middle part alone reads back as the same version.
// link: ctrlboom
#include <cstddef>
#include <cstdint>
#include <string>

#include "controller/boom/src/driver/pulsaraModuleList.h"
#include "fuzz/fuzzSupport.h"

using namespace Ardmoor;
using fuzzsupport::expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  TVersion version(1, 1, 0);
  const bool accepted = parseFirmwareFileName(name, version);
  expect(accepted == version.isValid(), "acceptance and validity disagree");
  if (!accepted) return 0;
  const size_t first = name.find('.');
  const size_t last = name.rfind('.');
  expect(first != std::string::npos && first != last && name.find('.', first + 1) == last, "three parts");
  TVersion middle(0, 0, 0);
  expect(parseFirmwareVersionText(name.substr(first + 1, last - first - 1), middle), "the middle part alone");
  expect(middle == version, "the middle part reads as another version");
  version.toString(false);
  return 0;
}
