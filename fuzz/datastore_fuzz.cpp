// Fuzz target: the data store loaded from its file "fdatasto.dat" through the file store, as
// the platform starts it, then read in every form, checked for its version, saved and closed.
//
// Input: the file's bytes (a 20-byte header, then the stored items).
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/events/eventQueue.h"
#include "base/src/datastore/filestore.h"
#include "fuzz/fuzzSupport.h"

namespace {

using fuzzsupport::expect;

std::string gFolder;
std::string gFile;

void waitIdle() {
  for (int i = 0; i < 20000 && !filestoreIsIdle(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
  expect(filestoreIsIdle(), "the file store's writer never became idle");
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
  gFolder = fuzzsupport::setUp() + "/store";
  std::filesystem::create_directories(gFolder);
  // The store's name joins folder and base name with a backslash, a folder separator here.
  filestoreSetFolder(gFolder.c_str());
  gFile = gFolder + "/" + FILESTORE_BASE_NAME + "/fdatasto.dat";
  std::filesystem::create_directories(gFolder + "/" + FILESTORE_BASE_NAME);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::writeFile(gFile, std::string(reinterpret_cast<const char*>(data), size));

  expect(filestoreCreate(), "no file store");
  expect(datastoreInitEx(2) == DS_OK, "the item table");
  datastoreRegisterMemory(1, filestoreRead, filestoreWrite, 0);
  datastoreRegisterFailedWrites(1, filestoreFailedWrites);
  const uint32_t loaded = datastoreNvmemInit();
  expect(loaded == DS_OK || loaded == DS_FRESH_VALUES || loaded == DS_FRESH_WRITE_FAILED, "load result");
  readEveryItem();
  if (dsvctrlCheckVersion()) dsvctrlSetOemDefaults();
  datastoreUpdate();
  for (uint32_t item = 1; item <= DATASTORE_LAST_ITEM; item += 7) datastoreIncrement(item);
  datastoreSave(true);
  readEveryItem();

  // Written behind and closed as the platform does at the end.
  filestoreFlush();
  waitIdle();
  expect(filestoreClose(), "closing the file store");
  eventClearAll();
  return 0;
}
