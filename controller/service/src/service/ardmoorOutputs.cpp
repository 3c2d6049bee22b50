// The service's side of every regulation step: the inputs of the nozzle output computation, the
// profiles handed to the first boom, the reports to the clients, and the angular-rate sources.
#include <iostream>
#include <limits>

#include "base/src/debuglog/cdebug.h"
#include "controller/service/src/service/ardmoor.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Ardmoor {

uint32_t Ardmoor::scaleDutyCycle(uint32_t value) {
  uint32_t maximum = m_settings.maxDutyCycle.get();
  if (maximum == 0) {
    // A maximum of 0 scales nothing: the last usable maximum stays in force.
    if (!m_maxDutyZeroLogged.exchange(true)) {
      std::cerr << "Ardmoor::scaleDutyCycle() MaxDutyCycle 0 ignored, scaling by " << m_lastValidMaxDutyCycle
                << std::endl;
    }
    maximum = m_lastValidMaxDutyCycle;
  } else {
    m_lastValidMaxDutyCycle = maximum;
    m_maxDutyZeroLogged = false;
  }
  const uint64_t scaled = static_cast<uint64_t>(value) * 1000 / maximum;
  return scaled > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(scaled);
}

void Ardmoor::updateNozzleOutputs() {
  TNozzleOutputInputs in;
  bool report = false;
  {
    Guard lock(m_mutex);
    in.mode = m_operationMode;
    in.locationCount = locationCountLocked(0);
    in.targetDutyCycle = m_settings.targetDutyCycle.get();
    in.minimumDuty = scaleDutyCycle(m_settings.minDutyCycle.get());
    in.locationStates = m_locationStates;
    in.spotSprayStates = m_spotSprayStates;
    in.stdTC = m_capStdTC;
    in.advTc = m_capAdvTc;
    in.rateAdj = m_capRateAdj;
    in.turnCompensationActive = m_settings.turnCompensationActive.get();
    in.backgroundSpray = m_backgroundSprayEnabled;
    in.backgroundFactor = m_backgroundSprayValue;
    in.flowRateBoost = m_flowRateBoost;
    in.flowRateProfile = m_flowRateProfile;
    in.applicationRateProfile = m_applicationRateProfile;
    in.pwmRangeProfile = m_pwmRangeProfile;
    in.tcpPwmProfile = m_tcpPwmProfile;
    const int32_t now = rtkTimeMs();
    report = (m_profileReportDue || rtkTimeMsDiff(now, m_nextProfileReport) > 0) && in.mode != 0;
    if (report) {
      m_nextProfileReport = now + 90;
      m_profileReportDue = false;
    }
    m_flowFactor = in.mode == 6 ? m_flowRateBoost : 1.0f;
    in.flowValue = m_flowValue < 0.0001 ? 0.0001 : m_flowValue;
  }
  in.regulationOutput = m_regulation->getOutputDuty();
  in.targetPressure = static_cast<uint32_t>(std::max(0, m_regulation->getTargetPressure()));
  in.actualPressure = getActualPressure();

  m_turnCompensation.setAngularRate(getAngularRate());
  m_tcpServer->sendLocationSpeeds(m_turnCompensation.getLocationSpeed(0), m_turnCompensation.getLocationSpeed(1),
                                  m_turnCompensation.getLocationSpeed(in.locationCount));

  const TNozzleOutputs out = computeNozzleOutputs(in, *m_regulation, m_turnCompensation);
  if (!m_booms.empty()) {
    if (out.backgroundSpray) {
      m_booms[0]->setPwmParameters(out.background);
      m_booms[0]->setLocationValues(out.pwm);
    } else {
      m_booms[0]->setPwmParameters(out.pwm);
    }
  }
  {
    Guard lock(m_mutex);
    m_flowValue = out.flowValue;
  }
  setFlowPermille(out.average);
  if (report) broadcastMessage1123(0, out.reported);
  broadcastMessage(Dunmere::Msg::ServerFlowRate);
  broadcastMessage1163(0, out.applicationRate);
}

// ---- Angular-rate and acceleration sources ----

float Ardmoor::getAngularRate() {
  libbase::TParam<float> external;
  {
    Guard lock(m_mutex);
    external = m_externalAngularRate;
  }
  if (external.isSet()) return external.value();
  for (auto& boom : m_booms) {
    double rate = 0.0;
    if (boom->getAngularRate(rate)) return static_cast<float>(rate);
  }
  if (m_platform) return static_cast<float>(m_platform->getAngularRate());
  return 0.0f;
}

float Ardmoor::angularRateAxis(uint32_t axis) {
  for (auto& boom : m_booms) {
    double rate = 0.0;
    if (boom->getAngularRate(rate)) return static_cast<float>(rate);
  }
  if (m_platform) return static_cast<float>(m_platform->getAngularRateAxis(static_cast<int32_t>(axis)));
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cDefault", LEV_WARNING))
    log.log(LEV_WARNING, "cDefault", __LINE__, "Ardmoor", "angularRateAxis", "No angular rate source!");
  return 0.0f;
}

float Ardmoor::accelerationAxis(uint32_t axis) {
  if (m_platform) return static_cast<float>(m_platform->getAccelerationAxis(static_cast<int32_t>(axis)));
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cDefault", LEV_WARNING))
    log.log(LEV_WARNING, "cDefault", __LINE__, "Ardmoor", "accelerationAxis", "No acceleration source!");
  return 0.0f;
}

}  // namespace Ardmoor
