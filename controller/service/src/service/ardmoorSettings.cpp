// Request handlers for the boom geometry, the stored driver and regulation settings, the operation
// mode and pressure targets, the duty-cycle and flow values, the rate profiles and the flow target
// that the regulation asks for at the start of each of its steps.
#include <iostream>

#include "base/src/debuglog/cdebug.h"
#include "controller/service/src/service/ardmoor.h"
#include "controller/service/src/settings/settingChecks.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "sw_drv/RTkernel/linux/src/numericHelpers.h"

namespace Ardmoor {

namespace Msg = Dunmere::Msg;

namespace {

uint32_t readLocked(threadfunc::mutex& mutex, PersistentValue<unsigned int>& setting) {
  Guard lock(mutex);
  return setting.get();
}

// A request with a value its setting does not hold (settingChecks.h) stores nothing and changes
// nothing: one line on standard output and in the log names it with the value that stays. The
// setter's report, which goes out all the same, is the protocol's answer: it tells every client
// the value in force.
void refused(const char* operation, const std::string& value, const std::string& why, const std::string& kept) {
  const std::string text = value + " refused (" + why + "): it stays " + kept;
  std::cout << "Ardmoor::" << operation << "() " << text << std::endl;
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cDefault", LEV_WARNING)) log.log(LEV_WARNING, "cDefault", __LINE__, "Ardmoor", operation, text);
}

// Stores the value under the service mutex when the setting holds it; false (and named) when not.
bool storeHeld(threadfunc::mutex& mutex, PersistentValue<unsigned int>& setting, uint32_t value, const char* operation) {
  std::string why;
  uint32_t kept;
  {
    Guard lock(mutex);
    why = setting.refusalOf(value);
    if (why.empty()) {
      setting.set(value);
      return true;
    }
    kept = setting.get();
  }
  refused(operation, std::to_string(value), why, std::to_string(kept));
  return false;
}

std::string rangeText(uint32_t minimum, uint32_t maximum) {
  return std::to_string(minimum) + ".." + std::to_string(maximum);
}

}  // namespace

// ---- Boom geometry ----

void Ardmoor::setNumberOfSections(uint8_t boom, uint16_t count) {
  std::cout << "Ardmoor::setNumberOfSections=" << count << std::endl;
  uint16_t stored = count;
  bool withModule;
  {
    Guard lock(m_mutex);
    withModule = m_boomInterfaceModulePresent;
  }
  if (withModule) {
    const uint16_t left = boom < m_booms.size() ? m_booms[boom]->setNumberOfSections(count) : count;
    stored = static_cast<uint16_t>(count - std::min(left, count));
  }
  {
    Guard lock(m_mutex);
    m_settings.sectionCount.setAt(stored, boom, true);
    std::vector<unsigned short> locations = m_settings.locationsPerSection.at(boom);
    locations.resize(stored, 0);
    m_settings.locationsPerSection.setAt(locations, boom, true);
    updateLocationCount(boom);
  }
  broadcastMessage(Msg::LocationsPrSection, -1);
  broadcastMessage(Msg::BoomConfiguration, -1);
  broadcastMessage(Msg::NumberOfSections, -1);
}

void Ardmoor::setLocationsPerSection(uint8_t boom, uint16_t section, uint8_t count) {
  {
    Guard lock(m_mutex);
    std::vector<unsigned short> locations = m_settings.locationsPerSection.at(boom);
    bool changed = false;
    if (section < locations.size()) {
      locations[section] = count;
      changed = true;
    } else if (section == 65535) {
      for (unsigned short& entry : locations) entry = count;
      changed = true;
    }
    if (changed) m_settings.locationsPerSection.setAt(locations, boom, true);
    updateLocationCount(boom);
  }
  broadcastMessage(Msg::LocationsPrSection, -1);
  broadcastMessage(Msg::BoomConfiguration, -1);
}

void Ardmoor::getLocationsPerSection(uint8_t boom, std::vector<uint16_t>& locations) {
  Guard lock(m_mutex);
  const std::vector<unsigned short> stored = m_settings.locationsPerSection.at(boom);
  locations.assign(stored.begin(), stored.end());
}

void Ardmoor::setNozzleSpacing(uint32_t value) {
  // A camera that sends the spacing itself has the last word on it.
  if (m_tcpServer->hasTxCapability4()) return;
  updateNozzleSpacing(value);
}

void Ardmoor::updateNozzleSpacing(uint32_t value) {
  std::cout << "Ardmoor::updateNozzleSpacing() " << value << "cm" << std::endl;
  {
    Guard lock(m_mutex);
    m_settings.nozzleSpacing.set(value);
  }
  m_turnCompensation.setNozzleSpacing(static_cast<int32_t>(std::min<uint32_t>(value, 0x7FFFFFFF)));
  broadcastMessage(Msg::NozzleSpacing);
}

uint32_t Ardmoor::getNozzleSpacing() { return readLocked(m_mutex, m_settings.nozzleSpacing); }

// ---- Settings with a direct effect ----

// Each setter stores what its setting holds; a refused value leaves the setting and its effect as
// they are, and the report goes out with the value in force.
#define ARDMOOR_STORE(setting, value, operation) storeHeld(m_mutex, m_settings.setting, value, operation)

void Ardmoor::setPressureSensorMax(uint32_t value) {
  ARDMOOR_STORE(pressureSensorMax, value, "setPressureSensorMax");
  broadcastMessage(Msg::PressureSensorMax);
}
uint32_t Ardmoor::getPressureSensorMax() { return readLocked(m_mutex, m_settings.pressureSensorMax); }

void Ardmoor::setMinDutyCycle(uint32_t value) {
  if (!ARDMOOR_STORE(minDutyCycle, value, "setMinDutyCycle")) {
    broadcastMessage(Msg::MinDutyCycle);
    return;
  }
  uint32_t scaled;
  bool usable;
  {
    Guard lock(m_mutex);
    usable = m_settings.maxDutyCycle.get() != 0;
    scaled = scaleDutyCycle(value);
  }
  // Without a usable maximum the regulation keeps the duty range it has.
  if (usable) m_regulation->setDutyCycleRange(scaled, 1000);
  broadcastMessage(Msg::MinDutyCycle);
}
uint32_t Ardmoor::getMinDutyCycle() { return readLocked(m_mutex, m_settings.minDutyCycle); }

void Ardmoor::setControlHoldDelay(uint32_t value) {
  if (ARDMOOR_STORE(controlHoldDelay, value, "setControlHoldDelay")) m_regulation->setControlHoldDelay(value);
  broadcastMessage(Msg::ControlHoldDelay);
}
uint32_t Ardmoor::getControlHoldDelay() { return readLocked(m_mutex, m_settings.controlHoldDelay); }

void Ardmoor::setCoarseGain(uint32_t value) {
  std::cout << "Ardmoor::setCoarseGain() " << value << std::endl;
  uint32_t fine;
  {
    Guard lock(m_mutex);
    m_settings.coarseGain.set(value);
    fine = m_settings.fineGain.get();
  }
  m_regulation->setCoarseFineGain(fine, value);
  broadcastMessage(Msg::CoarseGain);
}
uint32_t Ardmoor::getCoarseGain() { return readLocked(m_mutex, m_settings.coarseGain); }

void Ardmoor::setFineGain(uint32_t value) {
  std::cout << "Ardmoor::setFineGain() " << value << std::endl;
  uint32_t coarse;
  {
    Guard lock(m_mutex);
    m_settings.fineGain.set(value);
    coarse = m_settings.coarseGain.get();
  }
  m_regulation->setCoarseFineGain(value, coarse);
  broadcastMessage(Msg::FineGain);
}
uint32_t Ardmoor::getFineGain() { return readLocked(m_mutex, m_settings.fineGain); }

void Ardmoor::setProportionalGain(uint32_t value) {
  std::cout << "Ardmoor::setProportionalGain() " << value << std::endl;
  uint32_t p, i, d;
  std::string why;
  {
    Guard lock(m_mutex);
    why = m_settings.proportionalGain.refusalOf(value);
    if (why.empty()) m_settings.proportionalGain.set(value);
    p = m_settings.proportionalGain.get();
    i = m_settings.integralGain.get();
    d = m_settings.derivativeGain.get();
  }
  if (why.empty()) m_regulation->setPidGains(p, i, d);
  else refused("setProportionalGain", std::to_string(value), why, std::to_string(p));
  broadcastMessage(Msg::ProportionalGain);
}
uint32_t Ardmoor::getProportionalGain() { return readLocked(m_mutex, m_settings.proportionalGain); }

void Ardmoor::setIntegralGain(uint32_t value) {
  std::cout << "Ardmoor::setIntegralGain() " << value << std::endl;
  uint32_t p, i, d;
  {
    Guard lock(m_mutex);
    m_settings.integralGain.set(value);
    p = m_settings.proportionalGain.get();
    i = value;
    d = m_settings.derivativeGain.get();
  }
  m_regulation->setPidGains(p, i, d);
  broadcastMessage(Msg::IntegralGain);
}
uint32_t Ardmoor::getIntegralGain() { return readLocked(m_mutex, m_settings.integralGain); }

void Ardmoor::setDerivativeGain(uint32_t value) {
  std::cout << "Ardmoor::setDerivativeGain() " << value << std::endl;
  uint32_t p, i, d;
  {
    Guard lock(m_mutex);
    m_settings.derivativeGain.set(value);
    p = m_settings.proportionalGain.get();
    i = m_settings.integralGain.get();
    d = value;
  }
  m_regulation->setPidGains(p, i, d);
  broadcastMessage(Msg::DerivativeGain);
}
uint32_t Ardmoor::getDerivativeGain() { return readLocked(m_mutex, m_settings.derivativeGain); }

void Ardmoor::setJumpPoint(uint32_t value) {
  if (ARDMOOR_STORE(jumpPoint, value, "setJumpPoint"))
    m_regulation->setJumpPoint(static_cast<int32_t>(std::min<uint32_t>(value, 0x7FFFFFFF)));
  broadcastMessage(Msg::JumpPoint);
}
uint32_t Ardmoor::getJumpPoint() { return readLocked(m_mutex, m_settings.jumpPoint); }

#define ARDMOOR_DRIVER_SETTING(Name, setting, report, call)                       \
  void Ardmoor::set##Name(uint32_t value) {                                       \
    if (ARDMOOR_STORE(setting, value, "set" #Name))                               \
      for (auto& boom : m_booms) boom->call;                                      \
    broadcastMessage(report);                                                     \
  }                                                                               \
  uint32_t Ardmoor::get##Name() { return readLocked(m_mutex, m_settings.setting); }

ARDMOOR_DRIVER_SETTING(PWMFrequency, pwmFrequency, Msg::PWMFrequency, setPWMFrequency(value, true))
ARDMOOR_DRIVER_SETTING(OnPulseDuration, onPulseDuration, Msg::OnPulseDuration, setOnPulseDuration(value, true))
ARDMOOR_DRIVER_SETTING(HoldCurrentFreq, holdCurrentFreq, Msg::HoldCurrentFreq, setHoldCurrentFreq(value, true))
ARDMOOR_DRIVER_SETTING(HoldCurrentDutyCycle, holdCurrentDutyCycle, Msg::HoldCurrentDutyCycle,
                       setHoldCurrentDutyCycle(value, true))
ARDMOOR_DRIVER_SETTING(PhaseOffset, phaseOffset, Msg::PhaseOffset, setPhaseOffset(value, true))
ARDMOOR_DRIVER_SETTING(PWMOffTime, pwmOffTime, Msg::PWMOffTime, setPWMOffTime(value, true))
ARDMOOR_DRIVER_SETTING(MaxDutyCycle, maxDutyCycle, Msg::MaxDutyCycle, setMaxDutyCycle(value))
ARDMOOR_DRIVER_SETTING(LowVoltageLimit, lowVoltageLimit, Msg::LowVoltageLimit, setLowVoltageLimit(value))
ARDMOOR_DRIVER_SETTING(HighVoltageLimit, highVoltageLimit, Msg::HighVoltageLimit, setHighVoltageLimit(value))
ARDMOOR_DRIVER_SETTING(LowCurrentLimit, lowCurrentLimit, Msg::LowAmpsLimit, setLowCurrentLimit(value))
ARDMOOR_DRIVER_SETTING(HighCurrentLimit, highCurrentLimit, Msg::HighAmpsLimit, setHighCurrentLimit(value))

#undef ARDMOOR_DRIVER_SETTING

// ---- Settings only reported ----

void Ardmoor::setSwitchPointToDouble(uint32_t value) { std::cout << "setSwitchPointToDouble=" << value << std::endl; }
void Ardmoor::setSwitchPointToSingle(uint32_t value) { std::cout << "setSwitchPointToSingle=" << value << std::endl; }
void Ardmoor::setDropletSizeDamping(uint32_t value) { std::cout << "setDropletSizeDamping=" << value << std::endl; }
void Ardmoor::setNozzleMode(uint32_t value) { std::cout << "setNozzleMode=" << value << std::endl; }

void Ardmoor::setHighPressureAlarm(uint32_t value) {
  std::cout << "setHighPressureAlarm=" << value << std::endl;
  {
    Guard lock(m_mutex);
    m_highPressureAlarm = value;
  }
  broadcastMessage(Msg::HighPressureAlarm);
}

uint32_t Ardmoor::getHighPressureAlarm() {
  Guard lock(m_mutex);
  return m_highPressureAlarm;
}

// ---- Operation mode and pressure ----

void Ardmoor::setOperationMode(uint32_t mode) {
  std::cout << "Ardmoor::setOperationMode() " << mode << std::endl;
  uint32_t target, nozzleMin, nozzleMax;
  {
    Guard lock(m_mutex);
    m_operationMode = mode;
    target = (m_settings.pressureRangeMin.get() + m_settings.pressureRangeMax.get()) >> 1;
    nozzleMin = m_settings.nozzlePressureMin.get();
    nozzleMax = m_settings.nozzlePressureMax.get();
  }
  int32_t regulationMode = 0;
  bool passTarget = true;
  switch (mode) {
    case 0: case 1: case 4: case 5: case 100: regulationMode = 0; passTarget = false; break;
    case 2: case 3: regulationMode = 1; break;
    case 6: case 8: regulationMode = 5; break;
    case 7: regulationMode = 3; break;
    case 9: case 10: regulationMode = 2; break;
    case 11: regulationMode = 4; break;
    default: regulationMode = 0; break;
  }
  handleSectionStateChange();
  m_regulation->setRegulationMode(regulationMode);
  const auto toSigned = [](uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, 0x7FFFFFFF)); };
  m_regulation->setPressureTargets(passTarget ? libbase::TParam<int32_t>(toSigned(target)) : libbase::TParam<int32_t>(),
                                   toSigned(nozzleMin), toSigned(nozzleMax));
  broadcastMessage(Msg::OperationMode);
}

uint32_t Ardmoor::getOperationMode() {
  Guard lock(m_mutex);
  return m_operationMode;
}

void Ardmoor::setTargetPressure(uint32_t pressure) {
  if (!ARDMOOR_STORE(targetPressure, pressure, "setTargetPressure")) return;
  m_regulation->setPressureTargets(static_cast<int32_t>(std::min<uint32_t>(pressure, 0x7FFFFFFF)),
                                   libbase::TParam<int32_t>(), libbase::TParam<int32_t>());
}

#undef ARDMOOR_STORE

uint32_t Ardmoor::getTargetPressure() { return static_cast<uint32_t>(m_regulation->getTargetPressure()); }

void Ardmoor::setTargetPressureRange(uint32_t minimum, uint32_t maximum) {
  uint32_t mode;
  const bool held = inOrder(minimum, maximum, ServiceSettings::kTargetRangeZeroIsNoLimit);
  std::string kept;
  {
    Guard lock(m_mutex);
    if (held) {
      m_settings.pressureRangeMin.set(minimum);
      m_settings.pressureRangeMax.set(maximum);
    }
    kept = rangeText(m_settings.pressureRangeMin.get(), m_settings.pressureRangeMax.get());
    mode = m_operationMode;
  }
  if (!held) {
    refused("setTargetPressureRange", rangeText(minimum, maximum), "its maximum lies below its minimum", kept);
  } else if (mode == 2 || mode == 3 || (mode >= 6 && mode <= 11)) {
    const uint32_t target = minimum + maximum;  // unsigned arithmetic, as the clients compute it
    m_regulation->setPressureTargets(static_cast<int32_t>(std::min<uint32_t>(target / 2, 0x7FFFFFFF)),
                                     libbase::TParam<int32_t>(), libbase::TParam<int32_t>());
  }
  broadcastMessage(Msg::TargetPressureRange);
}

uint32_t Ardmoor::getTargetPressureRangeMin() { return readLocked(m_mutex, m_settings.pressureRangeMin); }
uint32_t Ardmoor::getTargetPressureRangeMax() { return readLocked(m_mutex, m_settings.pressureRangeMax); }

void Ardmoor::setNozzlePressureRange(uint32_t minimum, uint32_t maximum) {
  // The request has no report: a refusal is the log's alone.
  if (!inOrder(minimum, maximum, ServiceSettings::kNozzleRangeZeroIsNoLimit)) {
    std::string kept;
    {
      Guard lock(m_mutex);
      kept = rangeText(m_settings.nozzlePressureMin.get(), m_settings.nozzlePressureMax.get());
    }
    refused("setNozzlePressureRange", rangeText(minimum, maximum), "its maximum lies below its minimum", kept);
    return;
  }
  {
    Guard lock(m_mutex);
    m_settings.nozzlePressureMin.set(minimum);
    m_settings.nozzlePressureMax.set(maximum);
  }
  if (minimum != 0 && maximum != 0)
    m_regulation->setPressureTargets(libbase::TParam<int32_t>(),
                                     static_cast<int32_t>(std::min<uint32_t>(minimum, 0x7FFFFFFF)),
                                     static_cast<int32_t>(std::min<uint32_t>(maximum, 0x7FFFFFFF)));
}

uint32_t Ardmoor::getNozzlePressureMin() { return readLocked(m_mutex, m_settings.nozzlePressureMin); }
uint32_t Ardmoor::getNozzlePressureMax() { return readLocked(m_mutex, m_settings.nozzlePressureMax); }

uint32_t Ardmoor::getActualPressure() {
  Guard lock(m_mutex);
  return m_externalPressure.isSet() ? m_externalPressure.get() : m_measuredPressure;
}

void Ardmoor::setExternalPressure(uint32_t pressure) {
  bool raise = false;
  {
    Guard lock(m_mutex);
    if (pressure == 65535)
      m_externalPressure.reset();
    else
      m_externalPressure.set(pressure);
    if (!m_externalPressure.isSet() && m_pressureSource == 3) {
      raise = !m_noPressureSensorAlarm;
      m_noPressureSensorAlarm = true;
    } else {
      m_noPressureSensorAlarm = false;
    }
  }
  if (raise) {
    std::cout << " sAP - No Pressure Sensor Alarm" << std::endl;
    sendAlarm(8);
  }
  updateRegulationPressure();
}

// ---- Duty cycle, flow and regulation values ----

void Ardmoor::setTargetDutyCycle(uint32_t value) {
  {
    Guard lock(m_mutex);
    m_settings.targetDutyCycle.set(value);
    m_pwmRangeProfile.clear();
  }
  broadcastMessage(Msg::TargetPWMDutyCycle);
}

uint32_t Ardmoor::getTargetDutyCycle() { return readLocked(m_mutex, m_settings.targetDutyCycle); }

uint32_t Ardmoor::getFlowPermille() {
  Guard lock(m_mutex);
  return m_flowPermille;
}

void Ardmoor::setFlowPermille(uint32_t value) {
  value = std::min<uint32_t>(value, 1000);
  bool changed;
  {
    Guard lock(m_mutex);
    changed = m_flowPermille != value;
    m_flowPermille = value;
  }
  if (!changed) return;
  m_regulation->setAppliedDuty(value);
  broadcastMessage(Msg::ActualPWMDutyCycle);
}

void Ardmoor::setActualFlowrateBoost(uint32_t value) {
  std::cout << "Ardmoor::setActualFlowrateBoost( " << value << " [0.1%])" << std::endl;
  Guard lock(m_mutex);
  m_flowRateBoost = static_cast<float>(value * 0.001);
}

void Ardmoor::setRegulationValue1125(uint32_t value) {
  m_regulation->setMeasuredFlow(static_cast<int32_t>(value));
}

uint32_t Ardmoor::getRegulationStatus1160() { return static_cast<uint32_t>(m_regulation->getCalculatedFlow()); }

uint32_t Ardmoor::getFlowValue1160() {
  Guard lock(m_mutex);
  const double value = m_flowValue * 1000.0;
  return value > 0.0 && value < 4294967295.0 ? static_cast<uint32_t>(value) : 0;
}

void Ardmoor::setKeepFlow(bool on) {
  Guard lock(m_mutex);
  m_regulation->setKeepFlow(on);
  m_settings.keepFlow.set(on);
}

bool Ardmoor::getKeepFlow() {
  Guard lock(m_mutex);
  return m_settings.keepFlow.get();
}

void Ardmoor::setRateSegments(uint16_t count) {
  const int32_t segments = clampInt(count, 1, 254);
  const int32_t interval = clampInt(segments * 5, 50, 500);
  {
    Guard lock(m_mutex);
    m_rateSegments = static_cast<uint16_t>(segments);
  }
  m_regulation->setUpdateInterval(static_cast<uint32_t>(interval));
  std::cout << "Ardmoor::setRateSegments() -> rateSegments = " << segments << ", regUpdateInterval = " << interval
            << "ms" << std::endl;
}

uint16_t Ardmoor::getRateSegments() {
  Guard lock(m_mutex);
  return m_rateSegments;
}

void Ardmoor::setNozzleData(uint32_t referenceFlow, uint32_t referencePressure) {
  std::cout << "Ardmoor::setNozzleData refFlow=" << referenceFlow << " refPress=" << referencePressure << std::endl;
  m_regulation->setNozzleData(referenceFlow, referencePressure);
}

// ---- Profiles ----

void Ardmoor::setFlowRateProfile(const Pulsara::TFlowRateProfile& profile) {
  Guard lock(m_mutex);
  m_flowRateProfile = profile;
  m_applicationRateProfile.clear();
}

void Ardmoor::setApplicationRateProfile(const Pulsara::TApplicationRateProfile& profile) {
  Guard lock(m_mutex);
  m_applicationRateProfile = profile;
  m_flowRateProfile.clear();
}

void Ardmoor::setPwmRangeProfile(const Pulsara::TPwmRangeProfile& profile) {
  Guard lock(m_mutex);
  m_pwmRangeProfile = profile;
}

// ---- The regulation's immediate request ----

void Ardmoor::notifyNow(Subject* subject) {
  if (subject != m_regulation.get() || subject == nullptr) return;
  Pulsara::TApplicationRateProfile application;
  Pulsara::TFlowRateProfile flow;
  BitArray states;
  float multiplier;
  {
    Guard lock(m_mutex);
    application = m_applicationRateProfile;
    flow = m_flowRateProfile;
    states = m_locationStates;
    multiplier = static_cast<float>(m_flowFactor * m_flowValue);
  }
  const float speed = m_turnCompensation.getLocationValue(0, true);
  uint64_t total = 0;
  const auto openIn = [&states](uint16_t first, uint16_t last) {
    return states.mid(static_cast<uint32_t>(first - 1), static_cast<uint32_t>(last - first + 1)).count(true);
  };
  if (application.hasSegments()) {
    for (const auto& s : application.segments()) {
      if (s.getFirst() == 0 || s.getLast() < s.getFirst()) continue;
      const uint32_t mean = static_cast<uint32_t>((static_cast<uint64_t>(s.getFirstRate()) + s.getLastRate()) / 2);
      const float part = static_cast<float>(mean) * speed * static_cast<float>(openIn(s.getFirst(), s.getLast()));
      total += part > 0.0f ? static_cast<uint64_t>(part) : 0;
    }
  } else {
    for (const auto& s : flow.segments()) {
      if (s.getFirst() == 0 || s.getLast() < s.getFirst()) continue;
      total += static_cast<uint64_t>(openIn(s.getFirst(), s.getLast())) * s.getRate();
    }
  }
  const float target = static_cast<float>(total) * multiplier;
  const int32_t flowTarget = target > 0.0f ? (target >= 2147483647.0f ? 0x7FFFFFFF : static_cast<int32_t>(target)) : 0;
  m_regulation->setFlowTarget(flowTarget);
}

}  // namespace Ardmoor
