// The live values on the VT: entries sent when changed, data sets refreshed without flooding the VT.
#include "apps/corrimal/dataupdt/dataupdt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

constexpr uint16_t kNoClient = 0xFFFE;

struct TSet {
  const int* entries;
  int count;
};

const int kSet0[] = {2, 3, 4, 5, 6};
const int kSet1[] = {0, 1};
const int kSet2[] = {7, 8};
const int kSet3[] = {7, 9, 10, 11};
const int kSet4[] = {12, 13, 14, 15, 16, 17, 18, 19};

const TSet kSets[kDataupdtSetCount] = {{kSet0, 5}, {kSet1, 2}, {kSet2, 2}, {kSet3, 4}, {kSet4, 8}};

// What was sent and where the passes stand: the application's state keeps it.
TDataupdtState& updateState() { return applscrState().dataupdt; }

// What the nozzle server knows of its client, read once per entry.
struct TClient {
  bool present = false;
  uint16_t handle = kNoClient;
  IsoProp::PulsaraServer_VLevents* server = nullptr;
};

TClient client() {
  TClient c;
  c.server = pulsaraServerObjIfAny();
  if (c.server != nullptr) {
    c.handle = c.server->getClientAddress();
    c.present = c.handle != kNoClient;
  }
  return c;
}

uint8_t clientSourceAddress(const TClient& c) {
  if (!c.present) return 0;
  conmanwsIsobusMux::TWsmLink* link = conmanwsIsobusMux::conmanwsGetClient(0);
  DorezuDezez::IsobusMuxClient* mux = link != nullptr ? link->muxClient() : nullptr;
  return mux != nullptr ? mux->getAddress(c.handle) : 0;
}

// Every command of an entry must be taken for the entry to count as sent: a refused command
// anywhere in it is tried again with the whole entry next time.
struct TSender {
  bool ok = true;
  void number(uint16_t object, uint32_t value) { ok = commandChangeNumericValue(object, value) && ok; }
  void text(uint16_t object, const char* value) { ok = commandChangeStringValue(object, value) && ok; }
  void attribute(uint16_t object, uint8_t attribute, uint32_t value) {
    ok = commandChangeAttribute(object, attribute, value) && ok;
  }
  void attribute(uint16_t object, uint8_t attribute, float value) {
    ok = commandChangeAttribute(object, attribute, value) && ok;
  }
  void position(uint16_t parent, uint16_t child, int16_t x, int16_t y) {
    ok = commandChangeChildPosition(parent, child, x, y) && ok;
  }
};

void hexText(TSender& s, uint16_t object, const char* format, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  s.text(object, text);
}

void bits(TSender& s, uint16_t firstObject, int count, uint32_t word, uint32_t firstBit, bool present) {
  for (int i = 0; i < count; ++i)
    s.number(static_cast<uint16_t>(firstObject + i), present && (word & (firstBit << i)) != 0 ? 1 : 0);
}

// The marker of entries 5 (nozzle pressure, bar x 10) and 6 (target, bar x 1000) in container 3055.
uint32_t markerKey(int32_t x, int16_t y) { return static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16); }

// The value to compare for an entry; the commands go out through send() only when it changed.
bool sendEntry(int index) {
  if (index < 0 || index >= kDataupdtEntryCount) return true;
  TDataupdtState::TEntry& e = updateState().entries[index];
  const uint32_t units = dsvctrlGetUnitSystem();
  const bool unitChanged = e.lastUnitSystem != units;
  const bool unitEntry = index == 2 || index == 5 || index == 6;
  TSender s;
  uint32_t value = 0;
  auto unchanged = [&](uint32_t v) {
    value = v;
    return e.sent && e.lastSent == v && !(unitEntry && unitChanged);
  };

  switch (index) {
    case 0: {
      const uint16_t vt = conmanwsIsobusMux::conmanwsGetVtAddress(0, nullptr);
      if (unchanged(netmanGetAddress(vt))) return true;
      s.number(12017, value);
      break;
    }
    case 1:
      if (unchanged(datastoreGetUint16(8))) return true;
      s.number(12016, value);
      break;
    case 2: {
      const int32_t v = dsvctrlGetValue(18);
      if (unchanged(static_cast<uint32_t>(v))) return true;
      const bool firstSend = !e.sent;
      const TDataupdtPressureFormat f =
          dataupdtPressureFormat(v, units == 0, firstSend ? false : updateState().oneDecimal, unitChanged || firstSend);
      if (f.send) {
        // The run screen's large value and its short form in the other modes show the same one.
        for (uint16_t id : {12070, 12052}) {
          s.attribute(id, 9, static_cast<uint32_t>(f.decimals));
          s.attribute(id, 8, f.scale);
        }
        if (s.ok) updateState().oneDecimal = f.oneDecimal;
      }
      s.number(21080, static_cast<uint32_t>(v));
      break;
    }
    case 3:
      if (unchanged(datastoreGetUint16(112))) return true;
      s.number(21081, value);
      break;
    case 4: {
      if (unchanged(datastoreGetUint16(115))) return true;
      uint16_t fill = 0, text = 0;
      dataupdtDropletObjects(value, fill, text);
      s.attribute(14044, 5, static_cast<uint32_t>(fill));
      s.number(27161, text);
      break;
    }
    case 5:
    case 6: {
      const double fullScale = datastoreGetUint16(116) / 10.0;
      const bool wide = datastoreGetUint16(158) == 480;
      const double bar = index == 5 ? datastoreGetUint16(101) / 10.0 : datastoreGetUint16(103) / 1000.0;
      const int32_t x = (index == 5 ? 39 : 40) + dataupdtBarPosition(bar, fullScale);
      const int16_t y = index == 5 ? (wide ? 2 : 6) : (wide ? 6 : 9);
      if (unchanged(markerKey(x, y))) return true;
      s.position(3055, index == 5 ? 20170 : 3069, static_cast<int16_t>(x), y);
      break;
    }
    case 7: {
      if (unchanged(clientSourceAddress(client()))) return true;
      s.number(21902, value);
      break;
    }
    case 8: {
      const TClient c = client();
      if (unchanged(c.present ? c.server->getCapabilitiesLow() : 0)) return true;
      bits(s, 21904, 11, value, 0x1, c.present);
      hexText(s, 11902, "0x%04X", value);
      break;
    }
    case 9: {
      const TClient c = client();
      if (unchanged(c.present ? c.server->getCapabilitiesHigh() : 0)) return true;
      bits(s, 21920, 5, value, 0x1, c.present);
      hexText(s, 11919, "0x%04X", value);
      break;
    }
    case 10: {
      const TClient c = client();
      if (unchanged(c.present ? c.server->getClientStatusWord() : 0)) return true;
      bits(s, 21930, 3, value, 0x1, c.present);
      hexText(s, 11929, "0x%04X", value);
      break;
    }
    case 11: {
      const TClient c = client();
      const uint32_t byte = c.present ? c.server->getClientOptionByte() : 0;
      // With a client and without one the indicators differ even for the same byte.
      if (unchanged(byte | (c.present ? 0x100u : 0u))) return true;
      s.number(21936, c.present && (byte & 1) == 0 ? 1 : 0);
      s.number(21935, c.present && (byte & 1) != 0 ? 1 : 0);
      hexText(s, 11941, "0x%02X", byte);
      break;
    }
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: {
      IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
      uint32_t v = 0;
      if (server != nullptr) {
        switch (index) {
          case 12: v = server->getServerMaxSections(); break;
          case 13: v = server->getRateSegments(); break;
          case 14: v = server->getCapOptions(); break;
          case 15: v = server->getMaxBoomSections(); break;
          default: v = server->getMaxBoomNozzles(); break;
        }
      }
      if (unchanged(v)) return true;
      static const uint16_t kObjects[] = {21941, 21942, 21943, 21951, 21952};
      s.number(kObjects[index - 12], value);
      break;
    }
    case 17:
      if (unchanged(applscrState().boomConfigRejected ? 2 : 0)) return true;
      s.number(21953, value);
      break;
    case 18:
      if (unchanged(applscrState().boomConfigRejected ? 1 : 0)) return true;
      s.number(21954, value);
      break;
    case 19: {
      const TClient c = client();
      const uint32_t v = c.present ? dataupdtClientSpeed(true, c.server->isVehicleSpeedValid(),
                                                         c.server->getVehicleSpeedSource(), c.server->getVehicleSpeed())
                                   : 0;
      if (unchanged(v)) return true;
      s.number(21955, value);
      break;
    }
    default: return true;
  }
  if (!s.ok) return false;
  e.lastSent = value;
  e.sent = true;
  e.lastUnitSystem = units;
  return true;
}

long msSinceStart() { return static_cast<long>(rtkTimeMs()); }

}  // namespace

TDataupdtPressureFormat dataupdtPressureFormat(int32_t v, bool metric, bool oneDecimal, bool unitChanged) {
  TDataupdtPressureFormat f;
  f.oneDecimal = oneDecimal;
  f.scale = metric ? 0.1f : 1.0f;
  if (v > 99 && (oneDecimal || unitChanged)) {
    f.send = true;
    f.decimals = 0;
    f.oneDecimal = false;
  } else if ((v < 95 && (!oneDecimal || unitChanged)) || unitChanged) {
    f.send = true;
    f.decimals = metric ? 1 : 0;
    f.oneDecimal = true;
  }
  return f;
}

int32_t dataupdtBarPosition(double value, double fullScale) {
  if (fullScale <= 0) return 0;
  const double v = std::max(0.0, std::min(value, fullScale));
  return static_cast<int32_t>(140.0 * v / fullScale);
}

void dataupdtDropletObjects(uint32_t dropletClass, uint16_t& fillObject, uint16_t& textObject) {
  if (dropletClass >= 1 && dropletClass <= 8) {
    fillObject = static_cast<uint16_t>(25050 + dropletClass - 1);
    textObject = static_cast<uint16_t>(11370 + dropletClass - 1);
  } else if (dropletClass == 0 || dropletClass == 9) {
    fillObject = 65535;
    textObject = 11378;
  } else {
    fillObject = 65535;
    textObject = 65535;
  }
}

uint32_t dataupdtClientSpeed(bool hasClient, bool valid, bool reverse, uint16_t speedMmPerS) {
  if (!hasClient || !valid) return 0;
  double s = speedMmPerS * 0.036;
  if (reverse) s = -s;
  // A reverse speed shows as 0: converting the negative value to unsigned would wrap.
  if (s < 0) s = 0;
  return static_cast<uint32_t>(s + 0.5);
}

void dataupdtNumericValue(int entry) {
  if (entry == kDataupdtSetZero) {
    dataupdtSingleDataSet(0);
    return;
  }
  if (!sendEntry(entry)) comselectPrintf(0, "%li dataupdtNumericValue(%i) buf full\n\r", msSinceStart(), entry);
}

bool dataupdtSingleDataSet(int set) {
  if (set < 0 || set >= kDataupdtSetCount) return false;
  const TSet& s = kSets[set];
  TDataupdtState::TPass& pass = updateState().passes[set];
  const int p = pass.resume;
  int i = p;
  bool complete = true;
  commandSetLowPriority(true);
  for (;;) {
    if (i == 0) {
      const uint32_t drains = commandGetLowQueueDrainCount();
      // The VT has not taken the previous pass yet: nothing new goes into the queue.
      if (pass.started && drains == pass.drainAtStart && commandGetLowQueueCount() > 0) break;
      pass.drainAtStart = drains;
      pass.started = true;
    }
    if (!sendEntry(s.entries[i])) {
      comselectPrintf(0, "%li dataupdtSingleDataSet(%i) buf full ix=%i\n\r", msSinceStart(), set, i);
      complete = false;
      break;
    }
    i = (i + 1) % s.count;
    if (i == p) break;
  }
  commandSetLowPriority(false);
  pass.resume = i;
  return complete;
}

void dataupdtForgetEntry(int entry) {
  if (entry < 0 || entry >= kDataupdtEntryCount) return;
  TDataupdtState::TEntry& e = updateState().entries[entry];
  e.sent = false;
  e.lastUnitSystem = TDataupdtState::kNoUnitSystem;
}

void dataupdtResetAll() {
  for (TDataupdtState::TEntry& e : updateState().entries) {
    e.sent = false;
    e.lastUnitSystem = TDataupdtState::kNoUnitSystem;
  }
}
