// The service worker: hands the stored settings to the regulation and the booms, waits for the
// first IPC client, then takes every notifying subject and acts on each of its events.
#include <iostream>
#include <algorithm>
#include <limits>
#include <vector>

#include "controller/hardware/src/notify/workerStack.h"
#include "controller/service/src/service/ardmoor.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

namespace Ardmoor {

namespace {
// A subject that keeps raising events faster than they are handled cannot hold the worker for
// good: after this many events it goes to the back of the queue.
constexpr int kEventsPerTurn = 1000;
}  // namespace

struct Ardmoor::Flags {
  bool upload = false;
  bool startupDone = false;
  bool startupErrors = false;
  bool boomStatus = false;
  bool platformStatus = false;
  bool boomInterface = false;
  bool sectionStates = false;
  bool pressure = false;
  bool moduleData = false;
};

void Ardmoor::createThread() {
  m_regulation->startUpdateThread();
  m_worker = threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &Ardmoor::startRoutine, this,
                                      kWorkerStackSize, __FILE__, __LINE__, std::string("ardmoor") + "_" + "startRoutine");
}

void Ardmoor::terminateThread() {
  m_workerRunning = false;
  m_notifications.push(nullptr);
  if (m_worker != 0) {
    threadfunc::threadJoin(m_worker);
    m_worker = 0;
  }
}

void* Ardmoor::startRoutine(void* self) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<Ardmoor*>(self)->threadRoutine()));
}

int Ardmoor::threadRoutine() {
  std::cout << "Ardmoor::threadRoutine() thread " << threadfunc::threadTid() << std::endl;
  threadfunc::sleep(100);
  if (m_workerRunning) {
    setOrientation(static_cast<Pulsara::Orientation>(getOrientation()));
    uint32_t target, minimum, fine, coarse, p, i, d, jump, hold;
    bool keep;
    std::vector<unsigned short> sections;
    {
      Guard lock(m_mutex);
      target = m_settings.targetPressure.get();
      minimum = scaleDutyCycle(m_settings.minDutyCycle.get());
      fine = m_settings.fineGain.get();
      coarse = m_settings.coarseGain.get();
      p = m_settings.proportionalGain.get();
      i = m_settings.integralGain.get();
      d = m_settings.derivativeGain.get();
      jump = m_settings.jumpPoint.get();
      hold = m_settings.controlHoldDelay.get();
      keep = m_settings.keepFlow.get();
      for (size_t b = 0; b < m_booms.size(); ++b) sections.push_back(m_settings.sectionCount.at(b));
    }
    m_regulation->setPressureTargets(static_cast<int32_t>(std::min<uint32_t>(target, 0x7FFFFFFF)),
                                     libbase::TParam<int32_t>(), libbase::TParam<int32_t>());
    m_regulation->setDutyCycleRange(minimum, 1000);
    m_regulation->setCoarseFineGain(fine, coarse);
    m_regulation->setPidGains(p, i, d);
    m_regulation->setJumpPoint(static_cast<int32_t>(std::min<uint32_t>(jump, 0x7FFFFFFF)));
    m_regulation->setControlHoldDelay(hold);
    m_regulation->setKeepFlow(keep);
    for (size_t b = 0; b < m_booms.size(); ++b) m_booms[b]->setNumberOfSections(sections[b]);

    // Nobody to serve yet. The regulation steps on meanwhile; its outputs are of no use to a
    // client that is not there, so they are taken and dropped rather than kept for later.
    while (m_workerRunning && getClientCount() == 0) {
      threadfunc::sleep(100);
      if (m_notifications.take(m_regulation.get()))
        while (m_regulation->popEvent() != 0) {
        }
    }
    if (m_workerRunning) {
      const uint32_t period = m_watchdogFactor * m_regulation->getUpdateInterval();
      std::cout << "Ardmoor::threadRoutine() starting. Queued notifications: " << m_notifications.count()
                << " aliveLEDwatchdogTimer= " << period << std::endl;
      restartTimer(TaskInitWatchdog, 20000, false);
      restartTimer(TaskAliveWatchdog, static_cast<int32_t>(period), false);
      restartTimer(TaskAliveLed, 1000, true);
    }
  }
  while (m_workerRunning) {
    Subject* subject = m_notifications.pop();
    if (!m_workerRunning) break;
    restartTimer(TaskAliveWatchdog, static_cast<int32_t>(m_watchdogFactor * m_regulation->getUpdateInterval()), false);
    handleSubject(subject);
  }
  return 0;
}

void Ardmoor::handleSubject(Subject* subject) {
  if (subject == nullptr) return;
  if (subject == m_regulation.get()) {
    handleRegulation();
    return;
  }
  for (int turn = 0; turn < kEventsPerTurn; ++turn) {
    Flags f;
    bool any = false;
    {
      Guard lock(m_mutex);
      if (m_platform && subject == m_platform.get()) {
        const int32_t kind = m_platform->popEvent();
        f.platformStatus = kind == HardwarePlatform::kEventError;
        f.pressure = kind == HardwarePlatform::kEventPressureCount;
        any = kind != 0;
      } else {
        for (auto& boom : m_booms) {
          if (boom->subject() != subject) continue;
          const int32_t kind = boom->popEvent();
          f.upload = kind == 1;
          f.startupDone = kind == 2;
          f.startupErrors = kind == 3;
          f.boomStatus = kind == 4;
          f.pressure = kind == 5;
          f.boomInterface = kind == 6;
          f.sectionStates = kind == 7;
          f.moduleData = kind == 8;
          any = kind != 0;
          break;
        }
      }
    }
    if (!any) return;

    if (f.upload)
      for (size_t i = 0; i < m_booms.size(); ++i)
        broadcastMessage1157(static_cast<uint8_t>(i), m_booms[i]->getUploadProgress());
    if (f.startupDone || f.startupErrors) checkTerminators(f.startupDone, f.startupErrors);
    if (f.boomStatus)
      for (auto& boom : m_booms) {
        const PulsaraError record = boom->getStatus();
        if (!record.isEmpty()) handleBoomStatus(record, *boom);
      }
    if (f.platformStatus && m_platform) handlePlatformStatus(m_platform->popError());
    if (f.boomInterface) {
      broadcastMessage(Dunmere::Msg::BoomInterfaceVersion, 0);
      broadcastMessage(Dunmere::Msg::NoOfBoomInterfaceModules, 0);
    }
    if (f.sectionStates) handleSectionStateChange();
    if (f.pressure) {
      const uint32_t source = pressureSource();
      bool have = false;
      uint32_t count = 0;
      if (source == 1 && !m_booms.empty()) {
        count = m_booms[0]->getPressureCount();
        have = true;
      } else if (source == 2 && m_platform) {
        const int32_t raw = m_platform->getPressureCount();
        count = raw > 0 ? static_cast<uint32_t>(raw) : 0;
        have = true;
      }
      if (have) {
        const uint32_t pressure = adcCountToPressure(count);
        {
          Guard lock(m_mutex);
          m_measuredPressure = pressure;
        }
        updateRegulationPressure();
      }
    }
    if (f.moduleData)
      for (size_t i = 0; i < m_booms.size(); ++i) broadcastMessage1013(static_cast<uint8_t>(i), 0);
  }
  // More events than one turn takes: the subject waits behind the others for the rest.
  m_notifications.push(subject);
}

void Ardmoor::handleRegulation() {
  // Several steps queued while the worker was busy are one recomputation: only the latest output
  // counts.
  bool output = false, target = false;
  for (int32_t kind; (kind = m_regulation->popEvent()) != 0;) {
    output = output || kind == PulsaraRegulation::kEventOutputReady;
    target = target || kind == PulsaraRegulation::kEventTargetChanged;
  }
  if (output) {
    updateNozzleOutputs();
    broadcastMessage(Dunmere::Msg::RequestVehicleSpeed);
  }
  if (target) broadcastMessage(Dunmere::Msg::TargetPressure);
}

uint32_t Ardmoor::adcCountToPressure(uint32_t count) {
  uint32_t maximum;
  {
    Guard lock(m_mutex);
    maximum = m_settings.pressureSensorMax.get();
  }
  if (count < 735) count = 735;
  const uint64_t pressure = static_cast<uint64_t>(count - 735) * maximum / 2939;
  return pressure > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                          : static_cast<uint32_t>(pressure);
}

void Ardmoor::updateRegulationPressure() {
  const uint32_t pressure = getActualPressure();
  m_regulation->setActualPressure(static_cast<int32_t>(std::min<uint32_t>(pressure, 0x7FFFFFFF)));
  broadcastMessage(Dunmere::Msg::ActualPressure);
  broadcastMessage(Dunmere::Msg::ActualPWMDutyCycle);
}

}  // namespace Ardmoor
