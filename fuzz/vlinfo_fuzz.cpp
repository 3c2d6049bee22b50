// Fuzz target: the device-information reader on the three information files of a folder.
//
// Input: the contents of "@vl_info.xml", "wr_info.xml" and "oem_info.xml", separated by lines
// "%%"; a file whose part is absent is not there.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzzSupport.h"
#include "sw_drv/file/src/vlinfo.h"

namespace {

using fuzzsupport::expect;

std::string gFolder;
const char* const kFiles[3] = {"@vl_info.xml", "wr_info.xml", "oem_info.xml"};

bool terminatedWithin(const char* text, size_t limit) { return text != nullptr && strnlen(text, limit) < limit; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFolder = fuzzsupport::setUp() + "/info";
  fuzzsupport::emptyFolder(gFolder);
  std::filesystem::create_directories(gFolder);
  vlinfoSetFilepath(gFolder.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 3);
  for (size_t i = 0; i < 3; ++i) {
    const std::string path = gFolder + "/" + kFiles[i];
    if (i < parts.size()) fuzzsupport::writeFile(path, parts[i]);
    else fuzzsupport::removeFile(path);
  }
  const bool valid = vlinfoInit();

  // Every text the reader hands out is terminated within its field.
  expect(terminatedWithin(vlinfoGetItemNumber(), 31), "item number");
  expect(terminatedWithin(vlinfoGetSerialNumberString(), 33), "serial number text");
  expect(terminatedWithin(vlinfoGetOemNameText(), 32), "OEM name");
  char small[8];
  vlinfoGetItemNumberCopy(small, sizeof small);
  expect(strnlen(small, sizeof small) < sizeof small, "item number copy");
  const bool named = vlinfoGetOemName(small, sizeof small);
  expect(strnlen(small, sizeof small) < sizeof small, "OEM name copy");
  expect(named || std::strcmp(small, "---") == 0, "no OEM name is \"---\"");
  vlinfoGetSerialNumber();
  vlinfoGetSerialNumberHigh();
  vlinfoGetHalvixId();
  const uint16_t code = vlinfoGetManufacturerCode();
  expect(valid || code == vlinfoOwnManufacturerCode(), "an invalid device has the maker's own code");
  expect(valid || vlinfoGetEcuId() == 0, "an invalid device has no ECU id");
  vlinfoDump();
  return 0;
}
