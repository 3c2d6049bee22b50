// The nozzle driver of one boom CAN network: numbers the module chain, probes the solenoids,
// sends settings, PWM profiles and location states, supervises every module, checks the modules'
// firmware and has it updated through the flasher server.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Hardware/src/client/canFlasherClient.h"
#include "base/src/values/bitArray.h"
#include "controller/boom/src/driver/nozzleChain.h"
#include "controller/hardware/src/notify/subject.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"
#include "implment/pulsara/src/records/pulsaraModuleInfo.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

// The upload progress of one network (17 bytes as the booms and the service copy it).
#pragma pack(push, 1)
struct TUploadStatus {
  uint16_t progress = 0;        // per mille of the current module; 1000 when all are done
  uint8_t modulesStarted = 0;
  uint8_t modulesToUpload = 0;
  uint8_t modulesFailed = 0;
  uint8_t spare[3] = {0, 0, 0};
  uint32_t bytesUploaded = 0;
  uint32_t bytesTotal = 0;
  uint8_t finished = 0;

  // Every field but the spare bytes to 0.
  void clear();
};
#pragma pack(pop)
static_assert(sizeof(TUploadStatus) == 17, "the upload status record is 17 bytes");

class PulsaraDriver : public Subject {
public:
  using TModuleList = PulsaraModuleList;
  using TxTask = int32_t;

  // Transmit tasks.
  enum : TxTask {
    TaskWake = 0, TaskBusReset = 1, TaskResetAlarms = 2, TaskStartupReset = 3, TaskProgramming = 4,
    TaskCountedRequest = 5, TaskCommand17 = 6, TaskListDone = 7, TaskStatusAll = 8, TaskVersionNode = 9,
    TaskProbeStart = 10, TaskProbeNext = 11, TaskBusEndAck = 12, TaskNumber = 13, TaskLocations = 14,
    TaskNodeCount = 15, TaskPwmSettings = 16, TaskPwmSegments = 17, TaskLimits = 18, TaskLocationsStart = 19,
    TaskSolenoidNotOpen = 20, TaskUploadStep = 21, TaskDiscoveryDone = 22, TaskSpotSpray = 23,
    TaskLocationValues = 24,
  };
  // Driver events for the observer.
  enum : int { EventError = 1, EventUploadStep = 2, EventDiscoveryTimeout = 3, EventProbeDone = 4, EventStatus = 5 };

  static constexpr uint32_t kThreadPriority = 20;
  static constexpr uint32_t kQueueSize = 100000;
  static constexpr int kCommTimeoutMs = 3000;
  static constexpr int kMaxModules = 128;

  PulsaraDriver(Observer* observer, const std::string& interface);
  ~PulsaraDriver() override;

  const std::string& getInterface() const { return m_interface; }

  // Settings: clamped, stored, then the task queued.
  void setMaxDutyCycle(unsigned value);
  void setPWMFrequency(unsigned milliHertz, bool send);
  void setOnPulseDuration(unsigned value, bool send);
  void setHoldCurrentFreq(unsigned value, bool send);
  void setHoldCurrentDutyCycle(unsigned value, bool send);
  void setPhaseOffset(unsigned value, bool send);
  void setPWMOffTime(unsigned value, bool send);
  void setLowVoltageLimit(unsigned hundredths);
  void setHighVoltageLimit(unsigned hundredths);
  void setLowCurrentLimit(unsigned tenths);
  void setHighCurrentLimit(unsigned tenths);
  void setSolenoidNotOpenMode(uint8_t value);
  void setPwmParameters(const Pulsara::TPwmRangeProfile& profile);
  void setLocationValues(const Pulsara::TPwmRangeProfile& profile);

  void setLocationStatus(const BitArray& states);
  void setSpotSprayLocationStatus(const BitArray& states);
  void resetDriverBus();
  void resetAlarms();
  void requestModuleVersion(uint16_t node);
  void restartModuleScan(bool resetBus);

  // Events and records.
  int popEvent();
  PulsaraError popError();
  int getNumberOfModules();
  int getNumberOfLocations();
  void getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& moduleInfos,
                              std::map<uint16_t, Pulsara::TDriverInfo>& driverInfos, uint8_t networkNumber,
                              uint16_t moduleOffset, uint16_t nodeOffset, uint16_t locationOffset);
  void getStatusValues(std::map<uint16_t, TStatusPair>& moduleValues, std::map<uint16_t, TStatusPair>& nodeValues,
                       uint16_t moduleOffset, uint16_t nodeOffset);
  uint16_t getModuleAndDriverInfo(TStatusPair& module, TStatusPair& node, uint16_t address);
  uint16_t lastModule();
  uint16_t lastNode();
  uint16_t locationCount();
  bool busEndSeen();
  bool numberingSeen();
  bool listComplete();

  // Firmware.
  void checkSoftwareVersion();
  bool getUploadStatus(TUploadStatus& out);
  void setUploadHold(bool hold);
  void releaseUploadHold();
  bool isUploadAllowed();
  // The flasher server's port of an interface: one per interface from the pool 41265, 41262,
  // 41261, 41260; 0 once the pool is used up.
  static int getCanFlasherPort(const std::string& interface);
  // Replaces the pool of ports not yet handed out (taken from the back), for tests that must not
  // meet another program on the fixed ports.
  static void setCanFlasherPortPool(const std::vector<int>& ports);
  // Forgets every port handed out and gives the pool back as a program starts with it, for a
  // test program whose cases share one process.
  static void resetCanFlasherPortsForTest();
  // How long an upload may go without any change of its state before the module counts as
  // failed, and how long the flasher server may stay unreachable (defaults 60 s and 15 s).
  void setUploadLimits(int stallMs, int serverWaitMs);
  // Modules whose upload failed; they are not tried again while this driver lives.
  std::set<int> givenUpModules();
  const CANFlasher::CANFlasherClient& flasher() const { return *m_flasher; }

  // Transmit tasks not queued by any operation of the system (programming guard, counted request,
  // command 17).
  void queueTask(TxTask task);
  int countedRequests();
  // Tasks whose frames carry stored state (settings, profiles, location states, the status and
  // version requests). At most one of each waits in the queue: the frame is built from the
  // newest stored value when the task is taken, so while the bus is stalled a caller never waits
  // and, once it is back, the current state goes out instead of a backlog of stale ones.
  static bool isStateTask(TxTask task);
  // Transmit tasks waiting in the queue (for tests and diagnostics).
  int queuedTasks() { return m_txTasks.count(); }

private:
  // A timer that queues its state task the way a setter does (coalesced, never waiting).
  class StateTaskTimer : public threadfunc::TTimerBase {
  public:
    StateTaskTimer(PulsaraDriver& driver, TxTask task, uint32_t intervalMs)
        : TTimerBase(intervalMs), m_driver(driver), m_task(task) {}
    ~StateTaskTimer() override { detachTimer(); }
    void onTimeout() override { m_driver.queueTxTask(m_task); }

  private:
    PulsaraDriver& m_driver;
    const TxTask m_task;
  };

  // State tasks coalesced (a full queue drops the task until the next change asks again);
  // every other task appended, waiting while the queue is full.
  void queueTxTask(TxTask task);
  // Marks a state task as taken from the queue, before its frame is built.
  void takeStateTask(TxTask task);
  static void* startRxTout(void* self);
  static void* startRoutineRx(void* self);
  static void* startRoutineTx(void* self);
  void timeoutRoutine();
  void rxRoutine();
  void txRoutine();
  void openSocket();
  void perform(TChainActions& actions);
  void restartCommTimer(int module);
  void send(const can_frame& frame);
  void uploadStep();
  void logLocationStates(const BitArray& states, const char* function);

  std::string m_interface;
  threadfunc::mutex m_mutex;
  NozzleChain m_chain;
  std::atomic<bool> m_running{true};
  threadfunc::TThreadHandle m_rxTimeoutThread = 0;
  threadfunc::TThreadHandle m_rxThread = 0;
  threadfunc::TThreadHandle m_txThread = 0;
  threadfunc::queue_template<int> m_commTimeouts{kQueueSize};
  threadfunc::queue_template<TxTask> m_txTasks{kQueueSize};
  // One bit per state task that waits in m_txTasks.
  std::atomic<uint32_t> m_pendingState{0};
  threadfunc::timer_template<TxTask> m_discoveryTimer{&m_txTasks, TaskDiscoveryDone, 2000};
  threadfunc::timer_template<TxTask> m_uploadTimer{&m_txTasks, TaskUploadStep, 200};
  StateTaskTimer m_locationTimer{*this, TaskLocations, 1000};
  threadfunc::timer_template<TxTask> m_oneShotTimer{&m_txTasks};
  StateTaskTimer m_spotSprayTimer{*this, TaskSpotSpray, 1000};
  std::vector<std::unique_ptr<threadfunc::timer_template<int>>> m_commTimers;
  std::deque<uint8_t> m_versionRequests;
  int m_nodeCountSetting = 0;
  std::unique_ptr<libbase::TCanSocket> m_socket;
  int m_maxDutyCycle = 1000;
  NozzleProtocol::TPwmSettings m_pwm;
  Pulsara::TPwmRangeProfile m_pwmParameters;
  Pulsara::TPwmRangeProfile m_locationValues;
  uint8_t m_highVoltageLimit = 0;
  uint8_t m_lowVoltageLimit = 0;
  uint16_t m_highCurrentLimit = 0;
  uint16_t m_lowCurrentLimit = 0;
  uint8_t m_solenoidNotOpenMode = 0;
  std::unique_ptr<CANFlasher::CANFlasherClient> m_flasher;
  TUploadStatus m_uploadStatus;
  bool m_uploadHold = false;

  // Upload bookkeeping of the transmit thread (under the mutex where the record reads it).
  std::set<int> m_givenUp;
  bool m_uploadActive = false;
  int m_currentModule = 0;
  uint32_t m_lastFlashState = 0;
  uint32_t m_lastFlashProgress = 0;
  int64_t m_lastChangeMs = 0;
  int64_t m_waitSinceMs = -1;
  int m_stallLimitMs = 60000;
  int m_serverWaitMs = 15000;
};

}  // namespace Ardmoor
