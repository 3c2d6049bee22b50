// The run screen's pressure and duty-cycle arithmetic: targets, steps, the damped tip pressure and
// its droplet class, the class bar's lengths and the duty profile's range.
#include "apps/corrimal/applscr/applscrPressure.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

constexpr uint32_t kPressureStep = 100;      // mbar
constexpr uint32_t kLowestDownStart = 600;   // a down step from below this would go under 500 mbar
constexpr uint32_t kBarLength = 140;         // pixels of the droplet-class bar

using TFilter = TApplscrPressureFilter;

TFilter& filter() { return applscrState().pressure; }

// A float in mbar as an unsigned count, never negative and never past 32 bits.
uint32_t toMbar(double bar) {
  const double mbar = bar * 1000.0;
  if (!(mbar > 0.0)) return 0;
  if (mbar >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(mbar);
}

void sendTarget(uint32_t mbar) {
  datastoreSetUint16(41, static_cast<uint16_t>(std::min<uint32_t>(mbar, 65535)));
  dunmereClientObj().setTargetPressure(datastoreGetUint16(41));
}

}  // namespace

const Pulsara::TNozzleData& applscrActiveNozzleData() {
  const std::string name = applscrSelectedNozzle().getString(0);
  int32_t index = Pulsara::nozzleCatalogueFindByName(name);
  if (index < 0) {
    std::string& reported = applscrState().unknownNozzleReported;
    const std::string fallback = applscrDefaultNozzle();
    if (reported != name) {
      std::printf("Nozzle \"%s\" is not in the catalogue: using %s\n", name.c_str(), fallback.c_str());
      reported = name;
    }
    index = std::max<int32_t>(0, Pulsara::nozzleCatalogueFindByName(fallback));
  }
  return Pulsara::nozzleCatalogueGet(index).data;
}

void applscrUpdateTargetTipPressure() {
  const int32_t target = dunmereClientObj().getTargetPressure();
  const float tip = Pulsara::getECSTipPressure(applscrActiveNozzleData().getRatedFlow(),
                                               static_cast<float>(std::max(0, target) / 1000.0));
  datastoreSetUint16(103, static_cast<uint16_t>(std::min<uint32_t>(toMbar(tip), 65535)));
}

uint32_t applscrUpperPressureBound() {
  const uint32_t sensor = datastoreGetUint16(123);
  const Pulsara::TNozzleData& nozzle = applscrActiveNozzleData();
  const float gauge = Pulsara::getECSGaugePressure(nozzle.getRatedFlow(), nozzle.getMaxPressure());
  const uint32_t nozzleMax = toMbar(gauge);
  return nozzleMax == 0 ? sensor : std::min(sensor, nozzleMax);
}

void applscrStepTargetPressure(bool up) {
  // Before the first target report after the screens came up the item is still 0: a step from
  // there would send a target near 0 bar, so it starts from the controller's target instead.
  if (datastoreGetUint16(103) == 0) applscrUpdateTargetTipPressure();
  const float gauge = Pulsara::getECSGaugePressure(applscrActiveNozzleData().getRatedFlow(),
                                                   static_cast<float>(datastoreGetUint16(103) / 1000.0));
  const uint32_t v = toMbar(gauge);
  if (!up) {
    if (v >= kLowestDownStart) sendTarget(v - kPressureStep);
    return;
  }
  const uint32_t next = std::min<uint64_t>(static_cast<uint64_t>(v) + kPressureStep, applscrUpperPressureBound());
  if (next > v) sendTarget(next);
}

bool applscrInHoldWindow() {
  const uint32_t since = static_cast<uint32_t>(rtkTimeMs()) - datastoreGetUint32(139);
  return since < static_cast<uint32_t>(datastoreGetUint16(125)) * 100u;
}

uint32_t applscrFilterTipPressure(float tipBar) {
  TFilter& f = filter();
  double d = datastoreGetUint16(31) / 100.0;
  const int32_t now = rtkTimeMs();
  float value = tipBar;
  const uint32_t mode = applscrState().controllerOperationMode;
  if ((datastoreGetBool(121) != 0 && (mode == 3 || mode == 10)) || mode == 1) {
    d = 1.0;
  } else if (applscrInHoldWindow()) {
    const int32_t hold = static_cast<int32_t>(datastoreGetUint16(125)) * 100;
    if (rtkTimeMsDiff(now, f.last) > hold && rtkTimeMsDiff(now, f.last) > 1000) {
      f.held = tipBar;
      f.last = now;
    } else {
      value = f.held;
    }
  } else {
    f.last = now;
  }
  const double y = f.filtered == 0.0f ? static_cast<double>(tipBar)
                                      : static_cast<double>(value) * d + static_cast<double>(f.filtered) * (1.0 - d);
  f.filtered = static_cast<float>(y);
  return toMbar(y);
}

void applscrUpdateActualPressure() {
  const int32_t actual = std::max(0, dunmereClientObj().getActualPressure());
  datastoreSetUint16(100, static_cast<uint16_t>(std::min<int32_t>((actual + 50) / 100, 65535)));
  const Pulsara::TNozzleData& nozzle = applscrActiveNozzleData();
  const float tip = Pulsara::getECSTipPressure(nozzle.getRatedFlow(), static_cast<float>(actual / 1000.0));
  const uint32_t damped = applscrFilterTipPressure(tip);
  datastoreSetUint16(101, static_cast<uint16_t>(std::min<uint32_t>((damped + 50) / 100, 65535)));
  const int32_t dropletClass =
      Pulsara::dropletClassAtPressure(nozzle, static_cast<float>(datastoreGetUint16(101) / 10.0));
  datastoreSetUint16(115, static_cast<uint16_t>(std::max(0, dropletClass)));
}

uint32_t applscrPressureBarLength(float bar) {
  const float scale = static_cast<float>(datastoreGetUint16(116) / 10.0);
  if (scale == 0.0f || !(bar > 0.0f)) return 0;
  const float length = 140.0f * bar / scale;
  return length >= static_cast<float>(kBarLength) ? kBarLength : static_cast<uint32_t>(length);
}

void applscrStepTargetDutyCycle(bool up, bool toMaximum) {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  if (server != nullptr && server->getClientStatusBit2()) return;
  const int32_t current = datastoreGetUint16(113);
  int32_t v = current;
  if (toMaximum) v = 100;
  else if (up) v = v + 1;
  else if (v != 0) v = v - 1;
  v = std::max<int32_t>(datastoreGetUint16(124), std::min<int32_t>(v, 100));
  if (v != current) dunmereClientObj().setTargetDutyCycle(static_cast<uint32_t>(v) * 10);
}

std::pair<double, double> applscrDutyProfileRangeOf(int32_t minDutyPermille) {
  return {static_cast<double>(std::max(0, minDutyPermille - 100)), 1000.0};
}

void applscrUpdateDutyProfileRange() {
  // The value profile belongs to the run screen's nozzle-status widget, made at pool
  // finalisation; the range is handed to it there when it exists.
  if (!applscrState().turnCompVisualEnabled) return;
  const std::pair<double, double> range = applscrDutyProfileRangeOf(dunmereClientObj().getMinDutyCycle());
  applscrNozzleStatusValueRange(range.first, range.second);
}

