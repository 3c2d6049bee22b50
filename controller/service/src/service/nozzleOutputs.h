// The nozzle output computation of one regulation step: from the operation mode, the regulation's
// output, the client's rate profiles and the location states to the PWM profile of the first
// boom, its background-spray companion and the application-rate profile reported to the clients.
#pragma once

#include <cstdint>

#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"

namespace Ardmoor {

class PulsaraRegulation;
class TurnCompensation;

// Everything the computation reads, copied under the service mutex at its start.
struct TNozzleOutputInputs {
  uint32_t mode = 0;
  uint16_t locationCount = 0;
  uint32_t targetDutyCycle = 500;
  uint32_t minimumDuty = 0;  // already scaled to 0..1000
  BitArray locationStates;
  BitArray spotSprayStates;
  bool stdTC = false;
  bool advTc = false;
  bool rateAdj = false;
  bool turnCompensationActive = false;
  double flowValue = 1.0;
  bool backgroundSpray = false;
  double backgroundFactor = 1.0;
  float flowRateBoost = 1.0f;
  Pulsara::TFlowRateProfile flowRateProfile;
  Pulsara::TApplicationRateProfile applicationRateProfile;
  Pulsara::TPwmRangeProfile pwmRangeProfile;
  Pulsara::TPwmRangeProfile tcpPwmProfile;
  // From the regulation and the service at the same moment.
  uint32_t regulationOutput = 0;
  uint32_t targetPressure = 0;
  uint32_t actualPressure = 0;
};

struct TNozzleOutputs {
  Pulsara::TPwmRangeProfile pwm;         // P: what the drivers get (without background spray)
  Pulsara::TPwmRangeProfile background;  // Q: the drivers' profile in background spray
  Pulsara::TPwmRangeProfile reported;    // R with background spray, else P (message 1123)
  Pulsara::TApplicationRateProfile applicationRate;  // A (message 1163)
  bool backgroundSpray = false;
  uint32_t duty = 0;     // D after clamping
  uint32_t average = 0;  // A0, the achieved average over the open locations
  double flowValue = 1.0;
  float flowFactor = 1.0f;
  uint32_t minimumDuty = 0;  // after the adjustment of the step
};

// The flow value is taken as at least 0.0001. An active pressure target of 0 skips the minimum-duty
// adjustment, and a flow-rate profile with a standard rate of 0 gives its segments the base duty in
// mode 1: neither ever divides by zero.
TNozzleOutputs computeNozzleOutputs(const TNozzleOutputInputs& in, PulsaraRegulation& regulation,
                                    TurnCompensation& turn);

}  // namespace Ardmoor
