// The application's data-store items: start check, display formats, alarm slots, version defaults.
#include "apps/corrimal/process/dsvcappl.h"

#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/serial/comselect.h"
#include "base/src/units/unitCodes.h"

namespace {

enum TCheckKind : uint8_t { kBool, kU8, kU16, kU32, kS32 };

struct TCheck {
  uint16_t item;
  TCheckKind kind;
  int64_t low;
  int64_t high;
  int64_t value;  // the default
};

// In item order; item 97 is written right after the check of item 27.
const TCheck kChecks[] = {
    {22, kU16, 0, 2, 0},         {23, kS32, 0, 27750, 2777},   {24, kU32, 0, 90000, 15000},
    {25, kU16, 0, 999, 4},       {26, kU8, 0, 9, 7},           {27, kBool, 0, 1, 0},
    {28, kU16, 0, 100, 48},      {29, kU16, 0, 100, 44},       {30, kU16, 4000, 25000, 6000},
    {31, kU16, 1, 99, 10},       {32, kU16, 0, 65535, 0},      {33, kU16, 0, 65535, 0},
    {34, kU16, 0, 65535, 1},     {35, kU16, 0, 9, 1},          {36, kU16, 0, 9, 8},
    {37, kBool, 0, 1, 0},        {38, kBool, 0, 1, 1},         {39, kBool, 0, 1, 0},
    {40, kBool, 0, 1, 1},        {41, kU16, 0, 65535, 0},      {43, kBool, 0, 1, 0},
    {44, kBool, 0, 1, 0},        {56, kBool, 0, 1, 0},         {59, kU16, 0, 25, 4},
    {60, kU16, 0, 25, 4},        {61, kU16, 0, 25, 4},         {62, kU16, 0, 25, 4},
    {63, kU16, 0, 25, 4},        {64, kU16, 0, 25, 12},        {65, kU16, 0, 25, 12},
    {66, kU16, 0, 25, 12},       {67, kU16, 0, 25, 12},        {68, kU16, 0, 25, 12},
    {69, kU16, 0, 25, 2},        {70, kU16, 0, 25, 2},         {71, kU16, 0, 25, 2},
    {72, kU16, 0, 25, 2},        {73, kU16, 0, 25, 2},         {74, kU16, 0, 25, 4},
    {75, kU16, 0, 25, 12},       {76, kU16, 0, 25, 2},         {77, kBool, 0, 1, 0},
    {78, kBool, 0, 1, 0},        {79, kBool, 0, 1, 0},         {80, kU16, 0, 100, 1},
    {81, kU16, 0, 100, 1},       {82, kU16, 0, 100, 1},        {83, kBool, 0, 1, 0},
    {84, kU16, 0, 99, 0},        {85, kBool, 0, 1, 0},         {86, kBool, 0, 1, 0},
    {87, kBool, 0, 1, 0},        {88, kBool, 0, 1, 0},         {99, kU16, 0, 1, 0},
};

// Written at every start, after the checks.
const TCheck kStartValues[] = {
    {99, kU16, 0, 0, 0},   {117, kU16, 0, 0, 0},  {120, kU16, 0, 0, 1},  {124, kU16, 0, 0, 0},
    {125, kU16, 0, 0, 0},  {127, kU16, 0, 0, 0},  {128, kU16, 0, 0, 0},  {129, kU16, 0, 0, 0},
    {130, kU16, 0, 0, 0},  {131, kU16, 0, 0, 0},  {132, kU16, 0, 0, 0},  {133, kU16, 0, 0, 0},
    {135, kU16, 0, 0, 0},  {136, kU16, 0, 0, 0},  {137, kU16, 0, 0, 0},  {138, kU16, 0, 0, 0},
    {141, kBool, 0, 0, 0}, {147, kBool, 0, 0, 0},
};

// The item's value as the check compares it.
int64_t currentValue(const TCheck& c) {
  switch (c.kind) {
    case kBool: return datastoreGetBool(c.item);
    case kU8: return datastoreGetUint8(c.item);
    case kU16: return datastoreGetUint16(c.item);
    case kU32: return datastoreGetUint32(c.item);
    case kS32: return datastoreGetSint32(c.item);
  }
  return 0;
}

void check(const TCheck& c, bool force) {
  // A value the data store could not take from its file holds no one's choice: the default
  // belongs there. One it took but that lies outside what the application allows is named.
  if (!force && datastoreNeedsDefault(c.item)) force = true;
  if (!force) {
    const int64_t value = currentValue(c);
    if (value < c.low || value > c.high)
      CDEBUG_LOGF(LEV_WARNING, "cInitFile", "data store item %u holds %lld, outside %lld to %lld: set to its default %lld",
                  unsigned(c.item), static_cast<long long>(value), static_cast<long long>(c.low),
                  static_cast<long long>(c.high), static_cast<long long>(c.value));
  }
  switch (c.kind) {
    case kBool: datastoreCheckBool(c.item, static_cast<uint32_t>(c.value), force); break;
    case kU8:
      datastoreCheckUint8(c.item, static_cast<uint8_t>(c.low), static_cast<uint8_t>(c.high),
                          static_cast<uint8_t>(c.value), force);
      break;
    case kU16:
      datastoreCheckUint16(c.item, static_cast<uint16_t>(c.low), static_cast<uint16_t>(c.high),
                           static_cast<uint16_t>(c.value), force);
      break;
    case kU32:
      datastoreCheckUint32(c.item, static_cast<uint32_t>(c.low), static_cast<uint32_t>(c.high),
                           static_cast<uint32_t>(c.value), force);
      break;
    case kS32:
      datastoreCheckSint32(c.item, static_cast<int32_t>(c.low), static_cast<int32_t>(c.high),
                           static_cast<int32_t>(c.value), force);
      break;
  }
}

void write(const TCheck& c) {
  if (c.kind == kBool) datastoreSetBool(c.item, static_cast<uint32_t>(c.value));
  else datastoreSetUint16(c.item, static_cast<uint16_t>(c.value));
}

// Unit codes of the display formats.
enum : uint32_t {
  kMm = 14, kCm = 15, kM = 16, kKm = 17, kIn = 18, kFt = 19, kMile = 21, kM2 = 26, kHa = 27, kAc = 32,
  kKmh = 37, kMmps = 39, kMph = 41, kS = 99, kMin = 100, kHr = 101, kBar = 127, kPsi = 128,
};

struct TFormat {
  uint16_t item;
  uint32_t storedUnit;
  uint16_t storedScale;
  // In the order the columns are named: metric, US, imperial. Both systems that show psi show it
  // to the same step, one as fine as the metric one (whole psi are seven times coarser than
  // hundredths of a bar).
  uint32_t metricUnit;
  uint16_t metricScale;
  uint32_t usUnit;
  uint16_t usScale;
  uint32_t imperialUnit;
  uint16_t imperialScale;
};

const TFormat kFormats[kFormatCount] = {
    {89, kMmps, 1, kKmh, 100, kMph, 100, kMph, 100},   {23, kMmps, 1, kKmh, 10, kMph, 10, kMph, 10},
    {90, kS, 1, kMin, 1, kMin, 1, kMin, 1},             {90, kS, 1, kHr, 1, kHr, 1, kHr, 1},
    {91, kS, 1, kMin, 1, kMin, 1, kMin, 1},             {91, kS, 1, kHr, 1, kHr, 1, kHr, 1},
    {92, kS, 1, kMin, 1, kMin, 1, kMin, 1},             {92, kS, 1, kHr, 1, kHr, 1, kHr, 1},
    {93, kM2, 1, kHa, 100, kAc, 100, kAc, 100},         {94, kM2, 1, kHa, 100, kAc, 100, kAc, 100},
    {95, kMm, 1, kM, 1, kFt, 1, kFt, 1},                {96, kMm, 1, kM, 1, kFt, 1, kFt, 1},
    {96, kMm, 1, kKm, 10, kMile, 10, kMile, 10},        {24, kMm, 1, kM, 10, kFt, 10, kFt, 10},
    {122, kCm, 1, kCm, 1, kIn, 1, kIn, 1},              {123, kBar, 1000, kBar, 100, kPsi, 100, kPsi, 100},
    {132, kBar, 1000, kBar, 100, kPsi, 100, kPsi, 100}, {30, kBar, 1000, kBar, 10, kPsi, 10, kPsi, 10},
    {100, kBar, 10, kBar, 10, kPsi, 1, kPsi, 1},        {101, kBar, 10, kBar, 10, kPsi, 1, kPsi, 1},
};

struct TAlarmSlot {
  uint8_t first;
  uint8_t last;
  uint8_t alarmClass;
  uint16_t delay;
  uint16_t displayLimit;
  uint16_t repeat;
  uint16_t sound;
  bool enabled;
  bool acknowledgeClears;
};

const TAlarmSlot kAlarms[] = {
    {1, 1, 7, 2000, 0, 0, 0, true, false},        {2, 2, 7, 1000, 0, 0, 0, true, false},
    {3, 4, 14, 1000, 0, 0, 0, true, true},        {5, 7, 5, 1000, 0, 0, 0, true, false},
    {8, 10, 10, 1000, 0, 0, 0, true, false},      {11, 11, 10, 1000, 0, 0, 0, true, true},
    {12, 14, 5, 1000, 0, 0, 0, false, false},     {15, 16, 5, 1000, 0, 0, 0, true, false},
    {17, 17, 5, 1000, 0, 0, 0, true, true},       {18, 19, 12, 10000, 0, 30000, 0, false, false},
    {20, 20, 10, 3000, 0, 30000, 0, false, false}, {21, 21, 12, 5000, 0, 0, 0, false, false},
    {22, 22, 10, 3000, 0, 30000, 0, false, false}, {23, 24, 12, 5000, 0, 30000, 0, false, false},
    {25, 25, 5, 1000, 0, 0, 0, false, true},      {26, 26, 5, 1000, 0, 0, 0, true, true},
    {27, 28, 4, 1000, 0, 30000, 0, false, false}, {29, 29, 5, 1000, 0, 0, 0, false, false},
    {30, 30, 10, 0, 0, 0, 0, false, false},       {31, 32, 3, 0, 0, 0, 0, false, true},
    {33, 33, 4, 0, 0, 0, 0, true, true},          {34, 34, 5, 1000, 0, 0, 0, false, true},
    {35, 35, 5, 1000, 0, 0, 0, true, false},      {36, 45, 8, 0, 0, 0, 0, true, true},
};

}  // namespace

void processInitDataStoreLimits(bool force) {
  for (const TCheck& c : kChecks) {
    check(c, force);
    if (c.item == 27) datastoreSetUint16(97, 9090);
  }
  for (const TCheck& c : kStartValues) write(c);
}

bool processInitValueFormats() {
  if (!dsvctrlInitTable(kFormatCount)) return false;
  for (uint16_t e = 0; e < kFormatCount; ++e) {
    const TFormat& f = kFormats[e];
    // The store numbers its unit systems 0 metric, 1 imperial, 2 US.
    dsvctrlDefine(e, f.item, f.storedUnit, f.storedScale, f.metricUnit, f.metricScale, f.imperialUnit,
                  f.imperialScale, f.usUnit, f.usScale);
  }
  unitSetString(9, "ton");
  unitSetString(10, "ton");
  return true;
}

void processInitAlarms() {
  alarmInit(2);
  for (const TAlarmSlot& a : kAlarms)
    for (uint8_t slot = a.first; slot <= a.last; ++slot)
      alarmDefine(slot, a.alarmClass, a.delay, a.displayLimit, a.repeat, a.sound, a.enabled, a.acknowledgeClears);
}

bool dsvcapplSetDefaultValues(uint16_t previous) {
  datastoreSetBool(98, false);
  bool initAll = false;
  // The steps fall through from the previous version upward; a version above 9 applies none.
  switch (previous) {
    case 0: initAll = true; [[fallthrough]];
    case 1: datastoreSetUint16(99, 0); [[fallthrough]];
    case 2:
      for (uint32_t i = 59; i <= 63; ++i) datastoreSetUint16(i, 4);
      for (uint32_t i = 64; i <= 68; ++i) datastoreSetUint16(i, 12);
      for (uint32_t i = 69; i <= 73; ++i) datastoreSetUint16(i, 2);
      datastoreSetUint16(74, 4);
      datastoreSetUint16(75, 12);
      datastoreSetUint16(76, 2);
      [[fallthrough]];
    case 3:
      datastoreSetBool(77, false);
      datastoreSetBool(78, false);
      datastoreSetBool(79, false);
      [[fallthrough]];
    case 4:
      datastoreSetUint16(80, 1);
      datastoreSetUint16(81, 1);
      datastoreSetUint16(82, 1);
      [[fallthrough]];
    case 5: datastoreSetBool(83, false); [[fallthrough]];
    case 6:
      datastoreSetUint16(84, 0);
      datastoreSetBool(85, false);
      [[fallthrough]];
    case 7: datastoreSetBool(98, true); [[fallthrough]];
    case 8:
      datastoreSetBool(98, true);
      datastoreSetBool(86, false);
      datastoreSetBool(87, false);
      [[fallthrough]];
    case 9: datastoreSetBool(88, false); break;
    default: break;
  }
  comselectPrintf(0, "dsvcapplSetDefaultValues() PrevVer: %u, CurVer: %u, InitAll: %s\r\n",
                  static_cast<unsigned>(previous), static_cast<unsigned>(DSVCTRL_STORE_VERSION), initAll ? "Yes" : "No");
  return initAll;
}
