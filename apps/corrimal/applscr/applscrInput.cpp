// The operator's numeric inputs in their effects, and the dispatch of screen records by mask.
#include "apps/corrimal/applscr/applscrInput.h"

#include <cstdio>
#include <limits>

#include "apps/corrimal/applscr/applscrSeams.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/debuglog/cdebug.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputBoolean.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputList.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

enum TRowKind : uint8_t {
  kItemIsZero,      // item := (v = 0)
  kItemIsOne,       // item := (v = 1)
  kTurnCompVisual,  // item 40 := (v = 1), then item 77 := not item 40
  kItem,            // item := v
  kRequest,         // request with v x multiplier + addend
  kRequestDisplay,  // request with the display value v in the entry's stored unit
  kDisplayItem,     // the display value v into the entry's item
  kSections,        // request 1017: boom 0, a 16-bit count
  kSectionNozzles,  // request 1020: boom 0, the section, an 8-bit count
  kScreenCommand,   // a phase-8 record to mask 1019 with the argument
};

struct TRow {
  uint16_t variable;
  uint16_t lastVariable;
  TRowKind kind;
  uint32_t target;    // item, request or screen-command argument
  uint32_t multiplier;
  int32_t addend;
  uint16_t entry;     // display-value entry
  uint16_t mirror;    // the item that keeps the controller's reply (its range limits v), 0 none
};

constexpr uint16_t kNoEntry = 0xFFFF;

const TRow kRows[] = {
    {21020, 21020, kItemIsZero, 27, 1, 0, kNoEntry, 0},
    {21021, 21021, kItemIsOne, 37, 1, 0, kNoEntry, 0},
    {21022, 21022, kTurnCompVisual, 40, 1, 0, kNoEntry, 0},
    {21030, 21030, kSections, 1017, 1, 0, kNoEntry, 0},
    {21031, 21031, kRequestDisplay, 1026, 1, 0, 15, 123},
    {21032, 21032, kRequest, 1029, 10, 0, kNoEntry, 124},
    {21033, 21033, kRequest, 1032, 100, 0, kNoEntry, 125},
    {21036, 21036, kRequestDisplay, 1023, 1, 0, 14, 122},
    {21037, 21037, kItem, 126, 1, 0, kNoEntry, 0},
    {21038, 21038, kItem, 45, 1, 0, kNoEntry, 0},
    {21039, 21039, kItem, 84, 1, 0, kNoEntry, 0},
    {21050, 21050, kRequest, 1050, 1000, 0, kNoEntry, 127},
    {21051, 21051, kRequest, 1053, 1, 0, kNoEntry, 128},
    {21052, 21052, kRequest, 1056, 1, 0, kNoEntry, 129},
    {21053, 21053, kRequest, 1059, 1, 0, kNoEntry, 130},
    {21054, 21054, kRequest, 1062, 1, 0, kNoEntry, 131},
    {21055, 21055, kRequestDisplay, 1065, 1, 0, 16, 132},
    {21056, 21056, kRequest, 1068, 10, 0, kNoEntry, 133},
    {21057, 21057, kRequest, 1071, 1, 0, kNoEntry, 134},
    {21058, 21058, kRequest, 1074, 100, 0, kNoEntry, 135},
    {21059, 21059, kRequest, 1077, 100, 0, kNoEntry, 136},
    {21060, 21060, kRequest, 1080, 100, 0, kNoEntry, 137},
    {21061, 21061, kRequest, 1083, 100, 0, kNoEntry, 138},
    {21062, 21062, kRequest, 1086, 1, 0, kNoEntry, 0},
    {21063, 21063, kRequest, 1089, 1, 0, kNoEntry, 0},
    {21064, 21064, kDisplayItem, 30, 1, 0, 17, 0},
    {21065, 21065, kItem, 31, 1, 0, kNoEntry, 0},
    {21066, 21066, kRequest, 1098, 1, 0, kNoEntry, 0},
    {21067, 21067, kRequest, 1101, 1, 1, kNoEntry, 0},
    {21071, 21071, kScreenCommand, 1, 1, 0, kNoEntry, 0},
    {21072, 21072, kScreenCommand, 2, 1, 0, kNoEntry, 0},
    {21101, 21160, kSectionNozzles, 1020, 1, 0, kNoEntry, 0},
    {21370, 21372, kItem, 74, 1, 0, kNoEntry, 0},
    {21391, 21391, kItem, 44, 1, 0, kNoEntry, 0},
    {21392, 21392, kItem, 56, 1, 0, kNoEntry, 0},
    {21393, 21395, kItem, 78, 1, 0, kNoEntry, 0},
    {21396, 21398, kItem, 86, 1, 0, kNoEntry, 0},
};

const TRow* findRow(uint16_t variable) {
  for (const TRow& row : kRows)
    if (variable >= row.variable && variable <= row.lastVariable) return &row;
  return nullptr;
}

// The item a row writes: 21393..21395 are 78, 79, 83 and 21370..21372 are 74..76.
uint32_t itemOf(const TRow& row, uint16_t variable) {
  const uint32_t offset = static_cast<uint32_t>(variable - row.variable);
  if (row.variable == 21393) {
    static const uint32_t kItems[] = {78, 79, 83};
    return kItems[offset];
  }
  return row.target + offset;
}

// The range an item takes: its table limits, or those of its type when the table sets none.
void itemRange(uint32_t item, int64_t& low, int64_t& high) {
  switch (datastoreGetType(item)) {
    case DS_BOOL: low = 0; high = 1; return;
    case DS_UINT8: low = 0; high = 255; break;
    case DS_UINT16: low = 0; high = 65535; break;
    case DS_UINT32: low = 0; high = std::numeric_limits<uint32_t>::max(); break;
    case DS_SINT16: low = -32768; high = 32767; break;
    case DS_SINT32: low = std::numeric_limits<int32_t>::min(); high = std::numeric_limits<int32_t>::max(); break;
    default: low = 0; high = 0; return;
  }
  const float min = datastoreGetMin(item);
  const float max = datastoreGetMax(item);
  if (min != 0.0f || max != 0.0f) {
    low = static_cast<int64_t>(min);
    high = static_cast<int64_t>(max);
  }
}

std::string rangeText(int64_t low, int64_t high) {
  return std::to_string(low) + ".." + std::to_string(high);
}

bool inRange(int64_t x, int64_t low, int64_t high, const char* what, std::string& reason) {
  if (x >= low && x <= high) return true;
  reason = std::string(what) + " " + std::to_string(x) + " outside " + rangeText(low, high);
  return false;
}

// The decision of a row, with the numbers the effect needs.
struct TEffect {
  const TRow* row = nullptr;
  uint16_t variable = 0;
  int64_t value = 0;  // what goes into the item or the request
};

bool decide(const TRow& row, uint16_t variable, uint32_t v, TEffect& effect, std::string& reason) {
  effect.row = &row;
  effect.variable = variable;
  int64_t low = 0, high = 0;
  switch (row.kind) {
    case kItemIsZero: effect.value = v == 0 ? 1 : 0; return true;
    case kItemIsOne:
    case kTurnCompVisual: effect.value = v == 1 ? 1 : 0; return true;
    case kItem: {
      const uint32_t item = itemOf(row, variable);
      itemRange(item, low, high);
      effect.value = v;
      return inRange(v, low, high, ("item " + std::to_string(item)).c_str(), reason);
    }
    case kRequest: {
      if (row.mirror != 0) {
        itemRange(row.mirror, low, high);
        if (!inRange(v, low, high, ("item " + std::to_string(row.mirror)).c_str(), reason)) return false;
      }
      effect.value = static_cast<int64_t>(v) * row.multiplier + row.addend;
      return inRange(effect.value, 0, std::numeric_limits<uint32_t>::max(), "request value", reason);
    }
    case kRequestDisplay:
    case kDisplayItem: {
      if (!inRange(v, 0, std::numeric_limits<int32_t>::max(), "display value", reason)) return false;
      effect.value = dsvctrlFromDisplay(row.entry, static_cast<int32_t>(v));
      const uint32_t item = row.kind == kDisplayItem ? row.target : row.mirror;
      itemRange(item, low, high);
      return inRange(effect.value, low, high, ("item " + std::to_string(item)).c_str(), reason);
    }
    case kSections:
      effect.value = v;
      return inRange(v, 0, 65535, "section count", reason);
    case kSectionNozzles:
      effect.value = v;
      return inRange(v, 0, 255, "nozzle count", reason);
    case kScreenCommand: effect.value = v; return true;
  }
  return false;
}

std::string actionText(const TEffect& e) {
  const TRow& row = *e.row;
  const std::string value = std::to_string(e.value);
  switch (row.kind) {
    case kItemIsZero:
    case kItemIsOne:
    case kItem: return "item " + std::to_string(itemOf(row, e.variable)) + " " + value;
    case kTurnCompVisual: return "item 40 " + value + ", item 77 " + std::to_string(1 - e.value);
    case kDisplayItem: return "item " + std::to_string(row.target) + " " + value;
    case kRequest:
    case kRequestDisplay:
    case kSections: return "request " + std::to_string(row.target) + " " + value;
    case kSectionNozzles:
      return "request 1020 section " + std::to_string(e.variable - row.variable) + " " + value;
    case kScreenCommand: return "screen 1019 " + std::to_string(row.target) + " " + value;
  }
  return "";
}

void sendRequest(uint32_t request, uint32_t value) {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  switch (request) {
    case 1023: d.setNozzleSpacing(value); break;
    case 1026: d.setPressureSensorMax(value); break;
    case 1029: d.setMinDutyCycle(value); break;
    case 1032: d.setControlHoldDelay(value); break;
    case 1050: d.setPWMFrequency(value); break;
    case 1053: d.setOnPulseDuration(value); break;
    case 1056: d.setHoldCurrentFreq(value); break;
    case 1059: d.setHoldCurrentDutyCycle(value); break;
    case 1062: d.setPhaseOffset(value); break;
    case 1065: d.setJumpPoint(value); break;
    case 1068: d.setMaxDutyCycle(value); break;
    case 1071: d.setPWMOffTime(value); break;
    case 1074: d.setLowVoltageLimit(value); break;
    case 1077: d.setHighVoltageLimit(value); break;
    case 1080: d.setLowCurrentLimit(value); break;
    case 1083: d.setHighCurrentLimit(value); break;
    case 1086: d.setSwitchPointToDouble(value); break;
    case 1089: d.setSwitchPointToSingle(value); break;
    case 1098: d.setNozzleMode(value); break;
    case 1101: d.setOrientation(value); break;
    default: break;
  }
}

void apply(const TEffect& e) {
  const TRow& row = *e.row;
  switch (row.kind) {
    case kItemIsZero:
    case kItemIsOne: datastoreSetBool(row.target, static_cast<uint32_t>(e.value)); break;
    case kTurnCompVisual:
      datastoreSetBool(40, static_cast<uint32_t>(e.value));
      datastoreSetBool(77, datastoreGetBool(40) == 0 ? 1 : 0);
      break;
    case kItem: datastoreSetFromInt(itemOf(row, e.variable), static_cast<int32_t>(e.value)); break;
    case kDisplayItem: dsvctrlStoreFromDisplay(row.entry, static_cast<int32_t>(e.value)); break;
    case kRequest:
    case kRequestDisplay: sendRequest(row.target, static_cast<uint32_t>(e.value)); break;
    case kSections: dunmereClientObj().setNumberOfSections(0, static_cast<uint16_t>(e.value)); break;
    case kSectionNozzles:
      dunmereClientObj().setLocationsPerSection(0, static_cast<uint16_t>(e.variable - row.variable),
                                                static_cast<uint8_t>(e.value));
      break;
    case kScreenCommand: applscrScreenCommand(1019, row.target, static_cast<uint32_t>(e.value)); break;
  }
}

// The value in force, shown again after a refused input: the item's, or the controller's last reply.
uint32_t valueInForce(const TRow& row, uint16_t variable) {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  auto nonNegative = [](int64_t x) { return static_cast<uint32_t>(x < 0 ? 0 : x); };
  switch (row.kind) {
    case kItemIsZero: return datastoreGetBool(row.target) != 0 ? 0 : 1;
    case kItemIsOne:
    case kTurnCompVisual: return datastoreGetBool(row.target) != 0 ? 1 : 0;
    case kItem: return nonNegative(datastoreGetAsInt(itemOf(row, variable)));
    case kDisplayItem:
    case kRequestDisplay: return nonNegative(dsvctrlGetValue(row.entry));
    case kSections: return nonNegative(d.getBoomSectionCountOrError(0));
    case kSectionNozzles: {
      const std::vector<uint16_t> counts = d.getLocationsPerSection(0);
      const std::size_t section = static_cast<std::size_t>(variable - row.variable);
      return section < counts.size() ? counts[section] : 0;
    }
    case kRequest:
      if (row.mirror != 0) return nonNegative(datastoreGetAsInt(row.mirror));
      switch (row.target) {
        case 1086: return nonNegative(d.getSwitchPointToDouble());
        case 1089: return nonNegative(d.getSwitchPointToSingle());
        case 1098: return nonNegative(d.getNozzleMode());
        case 1101: return nonNegative(static_cast<int64_t>(d.getOrientation()) - 1);
        default: return 0;
      }
    case kScreenCommand: return 0;
  }
  return 0;
}

}  // namespace

TApplscrInputTarget applscrResolveInput(uint16_t objectId) {
  TApplscrInputTarget t;
  t.variable = objectId;
  ObjectPool* pool = op_ctrlGetObjectPool();
  if (pool == nullptr) return t;
  if (const isoobjInputNumber* n = pool->getObject<isoobjInputNumber>(objectId)) {
    t.variable = n->GetValueObjectId();
    t.hasLimits = true;
    t.minimum = n->GetMinRaw();
    t.maximum = n->GetMaxRaw();
  } else if (const isoobjInputList* l = pool->getObject<isoobjInputList>(objectId)) {
    t.variable = l->GetValueObjectId();
    t.hasLimits = true;
    t.minimum = 0;
    t.maximum = l->GetItemCount() > 0 ? l->GetItemCount() - 1 : 0;
  } else if (const isoobjInputBoolean* b = pool->getObject<isoobjInputBoolean>(objectId)) {
    t.variable = b->GetValueObjectId();
    t.hasLimits = true;
    t.minimum = 0;
    t.maximum = 1;
  }
  return t;
}

TApplscrInputDecision applscrDecideNumericInput(uint16_t variable, uint32_t value, const TApplscrInputTarget& input) {
  TApplscrInputDecision d;
  const TRow* row = findRow(variable);
  if (row == nullptr) return d;
  d.known = true;
  if (input.hasLimits && !inRange(value, input.minimum, input.maximum, "input value", d.reason)) return d;
  TEffect effect;
  d.accepted = decide(*row, variable, value, effect, d.reason);
  if (d.accepted) d.action = actionText(effect);
  return d;
}

void changeNumericValueHandler(TApplscrResponse& record) {
  const TApplscrInputTarget input = applscrResolveInput(record.objectId);
  const TRow* row = findRow(input.variable);
  if (row == nullptr) return;
  std::string reason;
  TEffect effect;
  const bool inputOk =
      !input.hasLimits || inRange(record.value, input.minimum, input.maximum, "input value", reason);
  if (inputOk && decide(*row, input.variable, record.value, effect, reason)) {
    apply(effect);
    return;
  }
  // Out of range: nothing is sent or written, and the field shows the value in force again.
  std::printf("changeNumericValueHandler: object %u (variable %u) value %u refused: %s\n",
              static_cast<unsigned>(record.objectId), static_cast<unsigned>(input.variable),
              static_cast<unsigned>(record.value), reason.c_str());
  std::fflush(stdout);
  if (row->kind != kScreenCommand) commandChangeNumericValue(input.variable, valueInForce(*row, input.variable));
}

void changeStringValueHandler(TApplscrResponse& record) {
  Cdebug& debug = Cdebug::getInstance();
  if (debug.isEnabled("cDefault", LEV_WARNING))
    debug.logf(LEV_WARNING, "cDefault", __LINE__, "applscr", "changeStringValueHandler", "unhandled objId = %d",
               static_cast<int>(record.objectId));
  applscrResponseReleaseText(record);
}

bool applscrScreenCommand(uint16_t maskId, uint32_t argument1, uint32_t argument2) {
  TApplscrResponse record = applscrResponseOfPhase(kApplscrPhaseCommand, argument1, argument2);
  return applscrResponseDispatcher(maskId, record);
}

bool applscrResponseDispatcher(uint32_t mask, TApplscrResponse& r) {
  const uint16_t m = static_cast<uint16_t>(mask & 0xFFFF);
  switch (m) {
    case 1001: return responseHandler_Data_Mask_1001(r);
    case 1002: return responseHandler_Data_Mask_1002(r);
    case 1003: return responseHandler_Data_Mask_1003(r);
    case 1004: return responseHandler_Data_Mask_Help_About(r);
    case 1005: return responseHandler_Data_Mask_System_Overview(r);
    case 1006: return responseHandler_Data_Mask_Help_Diagnostics_VT(r);
    case 1007: return responseHandler_Data_Mask_1007(r);
    case 1008: return responseHandler_Data_Mask_1008(r);
    case 1009: return responseHandler_Data_Mask_1009(r);
    case 1010: return responseHandler_Data_Mask_1010(r);
    case 1011: return responseHandler_Data_Mask_1011(r);
    case 1012: return responseHandler_Data_Mask_1012(r);
    case 1013: return responseHandler_Data_Mask_Disengaged(r);
    case 1014: return responseHandler_Data_Mask_1014(r);
    case 1015: return responseHandler_Data_Mask_1015(r);
    case 1017: return responseHandler_Data_Mask_1017(r);
    case 1018: return responseHandler_Data_Mask_1018(r);
    case 1019: return responseHandler_Data_Mask_1019(r);
    case 1020: return responseHandler_Data_Mask_1020(r);
    case 1022: return responseHandler_Data_Mask_1022(r);
    case 1025: return responseHandler_Data_Mask_1025(r);
    case 1026: return responseHandler_Data_Mask_1026(r);
    case 1027: return responseHandler_Data_Mask_1027(r);
    case 1028: return responseHandler_Data_Mask_1028(r);
    case 1029: return responseHandler_Data_Mask_1029(r);
    case 1030: return responseHandler_Data_Mask_1030(r);
    case 1031: return responseHandler_Data_Mask_1031(r);
    case 1032: return responseHandler_Data_Mask_1032(r);
    case 1033: return responseHandler_Data_Mask_1033(r);
    case 1034: return responseHandler_Data_Mask_1034(r);
    case 1035: return responseHandler_Data_Mask_1035(r);
    case 1036: return responseHandler_Data_Mask_1036(r);
    case 2007: case 2008: case 2009: case 2010: case 2011: case 2015: case 2017: case 2018: case 2019:
    case 2020: case 2021: case 2022: case 2023: case 2024: case 2029: case 2030: case 2034:
      return responseHandler_Data_Mask_Group2000(r);
    default: return applscrDispatchToMaskObject(m, r);
  }
}
