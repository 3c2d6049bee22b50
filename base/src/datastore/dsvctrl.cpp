// Data-store version control: stored version and OEM identity, application defaults on a change.
#include "base/src/datastore/dsvctrl.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/datastore/datastore.h"

#include <cstring>

namespace {

bool noApplicationDefaults(uint16_t previousVersion) { return previousVersion == 0; }

DsvcApplDefaultsHook g_applDefaults = noApplicationDefaults;
bool g_versionChanged = false;

void oemText(uint8_t (&text)[DSVCTRL_OEM_TEXT_SIZE]) {
  std::memset(text, 0, sizeof text);
  std::memcpy(text, DSVCTRL_OEM_FOLDER, std::strlen(DSVCTRL_OEM_FOLDER));
}

}  // namespace

void dsvctrlSetApplDefaultsHook(DsvcApplDefaultsHook hook) {
  g_applDefaults = hook ? hook : noApplicationDefaults;
}

bool dsvctrlCheckVersion() {
  uint16_t previous = datastoreGetUint16(2);
  CDEBUG_LOGF(LEV_DEBUG, "cInitFile", "PrevDSVer = %d", int(previous));

  uint8_t stored[DSVCTRL_OEM_TEXT_SIZE] = {};
  uint8_t expected[DSVCTRL_OEM_TEXT_SIZE];
  oemText(expected);
  const bool readable = datastoreGetData(1, stored) == DS_OK;
  if (datastoreIsRunningForTheVeryFirstTime() || !readable || std::memcmp(stored, expected, sizeof expected) != 0)
    previous = 0;

  if (previous != DSVCTRL_STORE_VERSION) {
    if (datastoreGetUint16(3) > DSVCTRL_STORE_VERSION) previous = 0;
    if (g_applDefaults(previous)) datastoreSetRunningForTheVeryFirstTimeTrue();
    g_versionChanged = true;
    datastoreMarkMemory(1, 1);
    datastoreSaveAll();
  }
  CDEBUG_LOGF(LEV_DEBUG, "cInitFile", "PrevDSVer = %d, StoreVersion = %d", int(previous), g_versionChanged ? 1 : 0);
  return g_versionChanged;
}

void dsvctrlSetOemDefaults() {
  if (!g_versionChanged) return;
  datastoreSetUint16(2, DSVCTRL_STORE_VERSION);
  datastoreSetUint16(3, 1);
  uint8_t text[DSVCTRL_OEM_TEXT_SIZE];
  oemText(text);
  datastoreSetData(1, text);
  g_versionChanged = false;
}

bool dsvctrlIsVersionChanged() { return g_versionChanged; }
