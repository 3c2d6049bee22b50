// Data-store version control: stored version and OEM identity, application defaults on a change.
#include "base/src/datastore/dsvctrl.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/datastore/datastore.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool noApplicationDefaults(uint16_t previousVersion) { return previousVersion == 0; }

DsvcApplDefaultsHook g_applDefaults = noApplicationDefaults;
bool g_versionChanged = false;

void oemText(uint8_t (&text)[DSVCTRL_OEM_TEXT_SIZE]) {
  std::memset(text, 0, sizeof text);
  std::memcpy(text, DSVCTRL_OEM_FOLDER, std::strlen(DSVCTRL_OEM_FOLDER));
}

// The stored identity as a log line shows it: up to its first zero byte, other bytes escaped.
std::string oemPrintable(const uint8_t (&text)[DSVCTRL_OEM_TEXT_SIZE]) {
  std::string out;
  for (const uint8_t c : text) {
    if (c == 0) break;
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
      out += char(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
      out += escaped;
    }
  }
  return out;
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
  const bool fresh = datastoreIsRunningForTheVeryFirstTime();
  const bool otherOem = !readable || std::memcmp(stored, expected, sizeof expected) != 0;
  // A store that was loaded but is reset whole, or kept from a newer program, says so: the
  // operator's settings change here.
  if (!fresh && otherOem && stored[0] == 0)
    CDEBUG_LOG(LEV_WARNING, "cInitFile", "the data store holds no OEM identity: every setting takes its default");
  else if (!fresh && otherOem)
    CDEBUG_LOGF(LEV_WARNING, "cInitFile", "the data store holds the OEM identity '%s', not '%s': every setting takes its default",
                oemPrintable(stored).c_str(), DSVCTRL_OEM_FOLDER);
  if (fresh || otherOem) previous = 0;

  if (previous != DSVCTRL_STORE_VERSION) {
    const uint16_t second = datastoreGetUint16(3);
    if (second > DSVCTRL_STORE_VERSION) {
      if (!fresh && !otherOem)
        CDEBUG_LOGF(LEV_WARNING, "cInitFile", "the data store's second version %u is above %u: every setting takes its default",
                    unsigned(second), unsigned(DSVCTRL_STORE_VERSION));
      previous = 0;
    } else if (previous > DSVCTRL_STORE_VERSION) {
      CDEBUG_LOGF(LEV_WARNING, "cInitFile", "data store version %u is newer than this program's %u: its settings are kept",
                  unsigned(previous), unsigned(DSVCTRL_STORE_VERSION));
    } else if (!fresh && !otherOem && previous == 0) {
      CDEBUG_LOG(LEV_WARNING, "cInitFile", "data store version 0: every setting takes its default");
    } else if (!fresh && !otherOem) {
      CDEBUG_LOGF(LEV_INFO, "cInitFile", "data store version %u (this program's is %u): the settings added since take their defaults",
                  unsigned(previous), unsigned(DSVCTRL_STORE_VERSION));
    }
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
