// Platform start-up and 100 ms step: serial ports, service port, file store and data store.
#include "platform/linux/orlanne/base/platform.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/serial/comport.h"
#include "base/src/serial/comselect.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/events/eventQueue.h"
#include "base/src/datastore/filestore.h"
#include "base/src/serial/consoleComDriver.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {
bool g_pendingDefaults = false;

uint32_t now() { return uint32_t(rtkTimeMs()); }
}  // namespace

uint32_t platformInit(int, char**) {
  CDEBUG_LOG(LEV_DEBUG, "cInit", "Started");
  uint32_t code = PLATFORM_OK;
  rtkInit();
  // Nothing that waits for the critical section runs while the platform comes up.
  rtkEnterCritical();
  rtkGetTime();

  if (!comportInit()) code = PLATFORM_NO_PORT_TABLE;
  CDEBUG_LOG(LEV_DEBUG, "cInit", "");
  if (code == PLATFORM_OK) {
    ComPortHandler rx = nullptr, tx = nullptr;
    if (!comportOpen(0, consoleComDriver, 1000, 8000, &rx, &tx, 0)) code = PLATFORM_NO_CONSOLE_PORT;
    else comportSetParameters(0, 7, 3, 2, 0);
  }
  comselectInit(0);
  CDEBUG_LOG(LEV_DEBUG, "cInit", "");

  if (code == PLATFORM_OK) {
    if (!filestoreCreate()) {
      code = PLATFORM_NO_FILESTORE;
    } else if (datastoreInitEx(2) != DS_OK) {
      code = PLATFORM_NO_DATASTORE;
    } else if (!datastoreRegisterMemory(1, filestoreRead, filestoreWrite, 0) ||
               !datastoreRegisterFailedWrites(1, filestoreFailedWrites) ||
               !datastoreRegisterMemoryCheck(1, filestoreFoundLength, filestoreDamaged)) {
      code = PLATFORM_NO_DATASTORE_MEMORY;
    } else {
      try {
        const uint32_t loaded = datastoreNvmemInit();
        if (loaded != DS_OK && loaded != DS_FRESH_VALUES) code = PLATFORM_DATASTORE_LOAD_FAILED;
      } catch (...) {
        CDEBUG_LOG(LEV_CRITICAL, "cDefault", "something is wrong with the memory, reset the whole datastore!");
        datastoreSetRunningForTheVeryFirstTimeTrue();
      }
    }
  }

  g_pendingDefaults = dsvctrlCheckVersion();
  eventClearAll();
  rtkLeaveCritical();
  CDEBUG_LOG(LEV_DEBUG, "cInit", "End");
  return code;
}

uint32_t platformUpdate() {
  const uint32_t t1 = now();
  datastoreUpdate();
  const uint32_t t2 = now();
  datastoreSave(true);
  const uint32_t t3 = now();
  filestoreFlush();
  const uint32_t t4 = now();
  uint32_t t5 = t4;
  const bool defaults = g_pendingDefaults;
  if (defaults) {
    CDEBUG_LOG(LEV_DEBUG, "cInitFile", "");
    dsvctrlSetOemDefaults();
    t5 = now();
    g_pendingDefaults = false;
  }
  comselectPoll();
  const uint32_t t6 = now();
  if (t6 - t1 > 20) {
    CDEBUG_LOGF(LEV_DEBUG, "cInit", "2,%lu,%lu,%lu,%lu,%lu,%lu", static_cast<unsigned long>(t1),
                static_cast<unsigned long>(t2 - t1), static_cast<unsigned long>(t3 - t2),
                static_cast<unsigned long>(t4 - t3), static_cast<unsigned long>(defaults ? t5 - t4 : 0),
                static_cast<unsigned long>(defaults ? t6 - t5 : t6 - t4));
  }
  return 0;
}

void platformNoop(uint32_t) {}
