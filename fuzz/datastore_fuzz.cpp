// Fuzz target: the data store loaded from the bytes of its file "fdatasto.dat", as the platform
// starts it, then read in every form, checked for its version and saved. The file store's own
// file handling stays out of the fuzzed path (no files, threads or waits): the store's memory
// here reads and writes the input's bytes as the file store reads and writes the file.
//
// Input: the file's bytes (a 20-byte header, then the stored items).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/events/eventQueue.h"
#include "base/src/datastore/filestore.h"
#include "fuzz/fuzzSupport.h"

namespace {

using fuzzsupport::expect;

// The file's bytes; offsets of the memory functions count from the end of the header.
std::vector<uint8_t> gFile;

uint32_t memoryRead(uint32_t, uint32_t, uint16_t offset, uint16_t size, void* buffer) {
  const size_t at = FILESTORE_HEADER_SIZE + size_t(offset);
  if (at + size > gFile.size()) return 0;
  std::memcpy(buffer, gFile.data() + at, size);
  return 1;
}

uint32_t memoryWrite(uint32_t, uint32_t, uint16_t offset, uint16_t size, void* buffer) {
  const size_t at = FILESTORE_HEADER_SIZE + size_t(offset);
  if (gFile.size() < at + size) gFile.resize(at + size);
  std::memcpy(gFile.data() + at, buffer, size);
  return 1;
}

uint16_t noFailedWrites(uint32_t, uint32_t*, uint16_t) { return 0; }

// The file as the load found it, and its report of a damaged one: the file is cut back as the
// file store cuts it.
size_t gFoundLength = 0;
uint32_t foundLength(uint32_t) { return uint32_t(gFoundLength); }
void damaged(uint32_t, const char* findings, uint32_t length) {
  expect(findings != nullptr && findings[0] != '\0', "a damaged memory without findings");
  if (gFile.size() > FILESTORE_HEADER_SIZE + size_t(length)) gFile.resize(FILESTORE_HEADER_SIZE + size_t(length));
}

void readEveryItem() {
  uint8_t buffer[1024];
  for (uint32_t item = 0; item <= DATASTORE_LAST_ITEM + 1; ++item) {
    const uint32_t size = datastoreGetSize(item);
    expect(size <= sizeof buffer, "an item larger than any buffer");
    datastoreGetData(item, buffer);
    datastoreGetAsInt(item);
    datastoreGetAsFloat(item);
    datastoreGetDisplayValue(item);
    datastoreGetDisplayCode(item);
    bool differs = false;
    datastoreCompareDisplayValue(item, 1.0f, 0.5f, &differs);
    switch (datastoreGetType(item)) {
      case DS_BOOL: datastoreCheckBool(item, 0, false); break;
      case DS_UCHAR: datastoreGetUchar(item); break;
      case DS_SINT8: datastoreCheckSint8(item, -10, 10, 0, false); break;
      case DS_UINT8: datastoreCheckUint8(item, 0, 200, 1, false); break;
      case DS_SINT16: datastoreCheckSint16(item, -1000, 1000, 0, false); break;
      case DS_UINT16: datastoreCheckUint16(item, 0, 60000, 0, false); break;
      case DS_UINT32: datastoreCheckUint32(item, 0, 4000000000u, 0, false); break;
      case DS_SINT32: datastoreCheckSint32(item, -100000, 100000, 0, false); break;
      case DS_FLOAT32: datastoreCheckFloat32(item, -1000.0f, 1000.0f, 0.0f, false); break;
      default: break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  // The loader's log lines (one per item of a short file) would cost more than the loading.
  Cdebug::getInstance().disableAll();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gFile.assign(data, data + size);
  if (gFile.size() < FILESTORE_HEADER_SIZE) gFile.assign(FILESTORE_HEADER_SIZE, 0);  // as the file store makes it

  expect(datastoreInitEx(2) == DS_OK, "the item table");
  datastoreRegisterMemory(1, memoryRead, memoryWrite, 0);
  datastoreRegisterFailedWrites(1, noFailedWrites);
  gFoundLength = gFile.size() - FILESTORE_HEADER_SIZE;
  datastoreRegisterMemoryCheck(1, foundLength, damaged);
  const uint32_t loaded = datastoreNvmemInit();
  expect(loaded == DS_OK || loaded == DS_FRESH_VALUES, "load result");
  readEveryItem();
  if (dsvctrlCheckVersion()) dsvctrlSetOemDefaults();
  datastoreUpdate();
  for (uint32_t item = 1; item <= DATASTORE_LAST_ITEM; item += 7) datastoreIncrement(item);
  expect(datastoreSave(true) == 0, "a save into memory failed");
  readEveryItem();
  eventClearAll();
  return 0;
}
