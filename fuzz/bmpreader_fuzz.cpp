// Fuzz target: the BMP reader of the VT client's pictures, on a block of memory and on a file.
//
// Input: the file's bytes. A picture the reader takes has rows that fit the file (its record
// never holds more bytes than the file's pixel data), and the file form gives the same record as
// the memory form; a picture it refuses leaves nothing allocated. The seeds (corpus/bmpreader)
// are small BMPs of each header variant the unit tests use: 1, 4 and 8 bits, padded rows,
// top-down, other header sizes, 24 bits, compressed, and cut inside the rows.
// link: isoecu isobase objpool swfile base linuxbase rtkernel
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/ecu/src/isows/isowsBmpDecode.h"
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"

namespace {

using fuzzsupport::expect;

std::vector<uint8_t> bytesOf(const TIsoBitmapRecord* r) {
  return r != nullptr ? std::vector<uint8_t>(r->data, r->data + r->size) : std::vector<uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBitmapMemorySource source(data, size);
  TIsoBitmapRecord* record = isowsDecodeBitmap(source, "fuzz.bmp", nullptr);
  if (record != nullptr) {
    expect(record->width >= 1 && record->height >= 1, "a picture without pixels");
    expect(record->format <= 2 && !record->runLength, "a format the reader does not make");
    const uint32_t bits = record->format == 0 ? 1 : record->format == 1 ? 4 : 8;
    const uint64_t rowBytes = (static_cast<uint64_t>(record->width) * bits + 7) / 8;
    expect(record->size == rowBytes * record->height, "the record's size is not its rows");
    expect(record->size + 54 <= size, "more pixel bytes than the file holds");
    uint32_t sum = 0;
    for (uint32_t i = 0; i < record->size; ++i) sum += record->data[i];  // every byte is readable
    (void)sum;
  }
  const std::string path = fuzzsupport::setUp() + "/picture.bmp";
  fuzzsupport::writeFile(path, std::string(reinterpret_cast<const char*>(data), size));
  TIsoBitmapRecord* fromFile = IsoWsObjFunctions::readBitmapFile(path);
  expect((fromFile != nullptr) == (record != nullptr), "the file and the memory disagree");
  expect(bytesOf(fromFile) == bytesOf(record), "the file's rows differ from the memory's");
  IsoWsObjFunctions::freeBitmap(fromFile);
  IsoWsObjFunctions::freeBitmap(record);
  return 0;
}
