// The nozzle output computation: mode table, profiles, minimum duty, turn compensation, average
// correction, background spray and the client-facing application-rate profile.
#include "controller/service/src/service/nozzleOutputs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sw_drv/RTkernel/linux/src/numericHelpers.h"
#include "controller/hardware/src/turn/turnCompensation.h"
#include "controller/regulation/src/pulsaraRegulation.h"

namespace Ardmoor {

namespace {

using Pulsara::TPwmRangeProfile;
using Pulsara::TPwmRangeSegment;

uint32_t truncatedUnsigned(double value) {
  if (!(value > 0.0)) return 0;  // NaN and negatives
  if (value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

uint16_t truncatedPwm(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 65535.0) return 65535;
  return static_cast<uint16_t>(value);
}

TPwmRangeProfile flatProfile(uint16_t count, uint32_t duty) {
  TPwmRangeProfile profile;
  profile.appendSegment(TPwmRangeSegment(1, count, duty, duty));
  return profile;
}

void limitAndMerge(TPwmRangeProfile& profile, uint32_t minimum) {
  profile.applyLimits(static_cast<uint16_t>(std::min<uint32_t>(minimum, 65535)), 1000);
  profile.mergeSegments();
}

}  // namespace

TNozzleOutputs computeNozzleOutputs(const TNozzleOutputInputs& in, PulsaraRegulation& regulation,
                                    TurnCompensation& turn) {
  TNozzleOutputs out;
  const uint32_t mode = in.mode;
  const uint16_t n = in.locationCount;
  const BitArray& open = in.locationStates;
  const bool compensate = in.stdTC && in.turnCompensationActive;
  out.flowFactor = mode == 6 ? in.flowRateBoost : 1.0f;
  const double flowValue = std::max(in.flowValue, 0.0001);

  const bool advanced = in.advTc && compensate;
  const bool hasAppl = in.applicationRateProfile.hasSegments();
  const bool hasFlow = in.flowRateProfile.hasSegments();
  const bool hasPwm = in.pwmRangeProfile.hasSegments();
  const bool hasTcp = in.tcpPwmProfile.hasSegments();
  bool rateProfile = hasAppl || hasFlow;
  const bool useFlowInManual = hasPwm || (!hasAppl && in.flowRateProfile.getApplyInManual());
  uint32_t baseDuty = in.targetDutyCycle;
  if (hasPwm && useFlowInManual) baseDuty = in.pwmRangeProfile.getAveragePwm(open);
  const uint32_t output = in.regulationOutput;
  const uint32_t outputPerValue = truncatedUnsigned(static_cast<double>(output) / flowValue);

  bool rateAdj = in.rateAdj;
  uint32_t duty = 0;
  bool direct = false, profile = false, adjust = false;
  switch (mode) {
    case 1:
      duty = baseDuty;
      direct = baseDuty < 1000;
      profile = useFlowInManual;
      rateProfile = hasPwm || hasFlow;
      adjust = !(advanced && rateAdj);
      break;
    case 2: case 3: case 9: case 10:
      duty = output;
      direct = true;
      adjust = !(advanced && rateAdj);
      break;
    case 5:
      duty = 1000;
      break;
    case 6:
      duty = outputPerValue;
      direct = profile = true;
      adjust = !advanced;
      rateAdj = true;
      break;
    case 7: case 11:
      duty = outputPerValue;
      direct = true;
      adjust = !advanced;
      rateAdj = true;
      break;
    case 8:
      duty = outputPerValue;
      direct = profile = true;
      adjust = !(advanced && rateAdj);
      break;
    default:  // 0, 4 and every unknown mode
      duty = 0;
      break;
  }
  duty = static_cast<uint32_t>(clampInt(static_cast<int32_t>(std::min<uint32_t>(duty, 1000)), 0, 1000));
  out.duty = duty;
  uint32_t average = duty;
  double ratio = 1.0;
  uint32_t minimumDuty = in.minimumDuty;

  TPwmRangeProfile p;
  if (!direct) {
    p = flatProfile(n, duty);
    if (duty == 1000) p.setFullOn(1);
  } else {
    uint32_t lowest = 1000;
    if (profile && rateProfile) {
      if (mode == 1 && hasPwm) {
        for (const TPwmRangeSegment& s : in.pwmRangeProfile.segments()) {
          p.appendSegment(TPwmRangeSegment(s.getFirst(), s.getLast(), s.getFirstPwm(), s.getLastPwm()));
          lowest = std::min<uint32_t>(lowest, std::min(s.getFirstPwm(), s.getLastPwm()));
        }
      } else if (!hasAppl) {
        const uint32_t standard = in.flowRateProfile.getStdRate();
        for (const auto& s : in.flowRateProfile.segments()) {
          uint32_t pwm = 0;
          if (mode == 1)
            pwm = standard == 0 ? duty
                                : truncatedUnsigned(static_cast<float>(s.getRate()) / static_cast<float>(standard) *
                                                    static_cast<float>(duty));
          else if (mode == 6)
            pwm = regulation.getDutyForFlow(static_cast<double>(static_cast<float>(s.getRate()) * out.flowFactor));
          else if (mode == 8)
            pwm = regulation.getDutyForFlow(static_cast<double>(s.getRate()));
          p.appendSegment(TPwmRangeSegment(s.getFirst(), s.getLast(), pwm, pwm));
        }
      } else if (mode == 6 || mode == 8) {
        const double v = turn.getLocationValue(0, true);
        const double factor = static_cast<double>(out.flowFactor) * 0.01 * v;
        for (const auto& s : in.applicationRateProfile.segments()) {
          const uint32_t pf = regulation.getDutyForFlow(static_cast<float>(factor * s.getFirstRate()));
          const uint32_t pl = regulation.getDutyForFlow(static_cast<float>(factor * s.getLastRate()));
          p.appendSegment(TPwmRangeSegment(s.getFirst(), s.getLast(), pf, pl));
        }
        if (hasTcp && p.getSegmentCount() == 1) {
          TPwmRangeProfile tcp = in.tcpPwmProfile;
          tcp.scalePwm(p.getAveragePwm(open) / 1000.0);
          p = tcp;
        }
      }
    } else {
      p = flatProfile(n, duty);
    }

    // Minimum duty: a profile that asks for less in mode 1 is taken as it is; in the other modes a
    // pressure above the active target raises the minimum in proportion.
    if (mode == 1) {
      if (hasPwm && lowest < minimumDuty) minimumDuty = 0;
    } else if (in.targetPressure > 0 && in.targetPressure < in.actualPressure) {
      const uint64_t raised = static_cast<uint64_t>(in.actualPressure) * 100 / in.targetPressure + minimumDuty - 100;
      minimumDuty = static_cast<uint32_t>(std::min<uint64_t>(raised, std::numeric_limits<uint32_t>::max()));
    }

    if (compensate) {
      TPwmRangeProfile turned;
      turned.setFullOn(p.getFullOn());
      for (TPwmRangeSegment s : p.segments()) {
        const float ff = std::max(0.0f, turn.getFactor(s.getFirst()));
        const float fl = std::max(0.0f, turn.getFactor(s.getLast()));
        s.setPwm(truncatedPwm(static_cast<float>(s.getFirstPwm()) * ff), truncatedPwm(static_cast<float>(s.getLastPwm()) * fl));
        turned.appendSegment(s);
      }
      p = turned;
    }

    if (adjust && !in.backgroundSpray && !hasTcp) {
      TPwmRangeProfile working = p;
      const bool allClosed = open.count(true) == 0;
      for (int corrections = 0;; ++corrections) {
        limitAndMerge(p, minimumDuty);
        average = p.getAveragePwm(open);
        const int32_t diff = static_cast<int32_t>(duty) - static_cast<int32_t>(average);
        if ((diff >= -4 && diff <= 4) || allClosed || corrections == 4) break;
        working.offsetPwm(static_cast<int16_t>(diff));
        p = working;
      }
      ratio = 1.0;
    } else {
      limitAndMerge(p, minimumDuty);
      average = p.getAveragePwm(open);
      ratio = rateAdj && duty != 0 ? static_cast<double>(average) / duty : 1.0;
    }
  }

  out.pwm = p;
  if (in.backgroundSpray) {
    out.backgroundSpray = true;
    TPwmRangeProfile q = p;
    q.scalePwm(in.backgroundFactor);
    limitAndMerge(q, minimumDuty);
    out.background = q;
    TPwmRangeProfile r = q;
    r.setActiveFrom(p, in.spotSprayStates);
    average = r.getAveragePwm(open);
    ratio = rateAdj && duty != 0 ? static_cast<double>(average) / duty : 1.0;
    out.reported = r;
  } else {
    out.reported = p;
  }
  out.flowValue = rateAdj ? ratio : 1.0;
  out.average = average;
  out.minimumDuty = minimumDuty;

  for (const TPwmRangeSegment& s : out.reported.segments()) {
    const double kf = std::max(0.001, std::fabs(static_cast<double>(turn.getLocationValue(s.getFirst(), true))));
    const double kl = std::max(0.001, std::fabs(static_cast<double>(turn.getLocationValue(s.getLast(), true))));
    const uint32_t rf = truncatedUnsigned(regulation.getFlowForDuty(s.getFirstPwm()) * 100.0 / kf);
    const uint32_t rl = truncatedUnsigned(regulation.getFlowForDuty(s.getLastPwm()) * 100.0 / kl);
    out.applicationRate.setApplRate(s.getFirst(), s.getLast(), rf, rl);
  }
  return out;
}

}  // namespace Ardmoor
