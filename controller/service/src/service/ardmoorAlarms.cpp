// Alarms from the booms' and the platform's status records, the masks of usable locations, and
// what the service does when the nozzle network reports that its start-up has finished.
#include <iostream>

#include "controller/service/src/service/ardmoor.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

namespace Ardmoor {

namespace {
constexpr uint8_t kAlarmState = 3;
}

void Ardmoor::sendAlarm(uint16_t code, uint16_t id, uint32_t value) {
  broadcastMessage1145(0, code, kAlarmState, id, value);
}

bool Ardmoor::locationInRange(uint32_t location, ServiceBoom& boom) {
  uint32_t count = boom.getNumberOfLocations();
  {
    Guard lock(m_mutex);
    for (size_t i = 0; i < m_booms.size(); ++i)
      if (m_booms[i].get() == &boom) count = std::max<uint32_t>(count, locationCountLocked(static_cast<uint8_t>(i)));
  }
  if (location >= 1 && location <= count) return true;
  if (!m_badLocationLogged.exchange(true)) {
    std::cerr << "Ardmoor: status record for location " << location << " of a boom with " << count
              << " locations ignored (further ones are ignored silently)" << std::endl;
  }
  return false;
}

void Ardmoor::handleBoomStatus(const PulsaraError& record, ServiceBoom& boom) {
  const uint32_t module = record.module + record.spare1;
  const uint32_t location = record.detail2 + record.spare2;
  const uint16_t moduleId = static_cast<uint16_t>(module);
  const uint16_t locationId = static_cast<uint16_t>(location);
  switch (record.code) {
    case 1:
      std::cout << "Ardmoor:: ErrorBoomInterfaceModuleMissing alarm sent to Dunmere " << module << std::endl;
      sendAlarm(9, static_cast<uint16_t>(record.kind));
      break;
    case 2:
      sendAlarm(6, locationId, record.value);
      break;
    case 3:
    case 7: {
      // The masks hold one bit per location of the boom: a record that names no location of it
      // must neither clear a bit before the first nor grow a mask without bound.
      if (!locationInRange(location, boom)) break;
      {
        Guard lock(m_mutex);
        if (record.code == 3)
          m_currentMask.set(location - 1, false);
        else
          m_solenoidMask.set(location - 1, false);
        m_usableMask = m_solenoidMask & m_currentMask;
      }
      if (record.code == 3)
        sendAlarm(7, locationId, record.value);
      else
        sendAlarm(3, locationId);
      break;
    }
    case 4:
      std::cout << "Ardmoor:: ErrorDriverModuleMissing alarm sent to Dunmere mL=" << module << " dL=" << location
                << std::endl;
      sendAlarm(11, moduleId);
      break;
    case 5:
      std::cout << "Ardmoor:: ErrorInputOutputModuleMissing alarm sent to Dunmere" << std::endl;
      sendAlarm(10);
      break;
    case 6:
      std::cout << "Ardmoor:: ErrorPressureSensorMissing (IOM) alarm sent to Dunmere" << std::endl;
      sendAlarm(8);
      break;
    case 8:
      sendAlarm(4, moduleId, record.value);
      break;
    case 9:
      sendAlarm(5, moduleId, record.value);
      break;
    case 10:
      sendAlarm(19, locationId);
      break;
    case 11:
      sendAlarm(21, moduleId);
      break;
    default:
      break;
  }
}

void Ardmoor::handlePlatformStatus(const PulsaraError& record) {
  if (record.code != 6) return;
  std::cout << "Ardmoor:: ErrorPressureSensorMissing (Embedded ADC) alarm sent to Dunmere" << std::endl;
  sendAlarm(8);
}

BitArray Ardmoor::usableMask() {
  Guard lock(m_mutex);
  return m_usableMask;
}

BitArray Ardmoor::solenoidMask() {
  Guard lock(m_mutex);
  return m_solenoidMask;
}

BitArray Ardmoor::currentMask() {
  Guard lock(m_mutex);
  return m_currentMask;
}

void Ardmoor::checkTerminators(bool ready, bool readyWithErrors) {
  // A numbering of the nozzle network has ended: the terminators are judged anew below, and the
  // modules' and solenoids' faults and silences are found again after it when they still stand
  // (missing solenoids and module software come with the numbering itself, before its end).
  forgetAlarms({1, 2, 4, 5, 6, 7, 11, 19});
  setOperationMode(0);
  setLowVoltageLimit(getLowVoltageLimit());
  setHighVoltageLimit(getHighVoltageLimit());
  setLowCurrentLimit(getLowCurrentLimit());
  setHighCurrentLimit(getHighCurrentLimit());
  setMaxDutyCycle(getMaxDutyCycle());
  setPWMFrequency(getPWMFrequency());
  setOnPulseDuration(getOnPulseDuration());
  setHoldCurrentFreq(getHoldCurrentFreq());
  setHoldCurrentDutyCycle(getHoldCurrentDutyCycle());
  setPhaseOffset(getPhaseOffset());
  setPWMOffTime(getPWMOffTime());
  setNozzleSpacing(getNozzleSpacing());
  setTurnCompensationActive(getTurnCompensationActive());
  setSolenoidNotOpenMode(getSolenoidNotOpenMode());

  broadcastStartupData();
  if (ready) {
    Guard lock(m_mutex);
    m_ready = true;
    m_solenoidMask = BitArray(true);
    m_currentMask = BitArray(true);
    m_usableMask = BitArray(true);
  }
  if (readyWithErrors) {
    {
      Guard lock(m_mutex);
      m_readyWithErrors = true;
    }
    uint32_t harnesses;
    {
      Guard lock(m_mutex);
      harnesses = m_nozzleDriverCount;
    }
    for (auto& boom : m_booms) {
      const uint32_t start = boom->getStartTerminator();
      if (start < harnesses)
        for (uint32_t i = 0; i < harnesses - start; ++i) {
          std::cout << "Ardmoor::StartTerminatorError alarm sent to Dunmere " << i << std::endl;
          sendAlarm(1, static_cast<uint16_t>(i));
        }
      const uint32_t end = boom->getEndTerminator();
      if (end < harnesses)
        for (uint32_t i = 0; i < harnesses - end; ++i) {
          std::cout << "Ardmoor::EndTerminatorError alarm sent to Dunmere " << i << std::endl;
          sendAlarm(2, static_cast<uint16_t>(i));
        }
    }
  }
  startTcpServer();
  broadcastMessage(Dunmere::Msg::PulsaraReady);
  handleSectionStateChange();
  if (ready || readyWithErrors) {
    m_watchdogFactor = 5;
    stopTimer(TaskInitWatchdog);
  }
}

}  // namespace Ardmoor
