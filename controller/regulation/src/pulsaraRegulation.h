// Pressure and flow regulation: turns the pressure and flow targets into one duty cycle for the
// nozzles (0.1 % steps, 0 to 1000) in six modes, learns the nozzle K factor while the system is
// steady, and writes one "01," record per step.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "base/src/values/bitArray.h"
#include "base/src/values/sampleBuffer.h"
#include "controller/hardware/src/notify/eventFifo.h"
#include "controller/hardware/src/notify/subject.h"
#include "controller/hardware/src/records/recordLog.h"
#include "controller/regulation/src/persistentCurve.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

// Units: pressure mbar, flow ul/s, duty 0.1 %, speed mm/s (negative backwards).
//
// Modes: 0 off (output 0), 1 pressure (incremental), 2 pressure (PID with anti-windup), 3 flow
// (incremental), 4 flow (PID with anti-windup), 5 open loop (the duty for the flow target per
// nozzle at the active pressure target; with keep flow the pressure target moves so that the
// duty stays within the duty range).
//
// Events for the observer (the service): 1 a new output is ready, 2 the active pressure target
// changed. Each step first calls the service's immediate handler (notifyNow), which hands over a
// fresh flow target, then locks; events are notified after the lock is released.
//
// The step takes the time from the injected clock (seconds since start), so a test drives it
// step by step with runUpdate() or executeCommand(), without the thread.
class PulsaraRegulation : public Subject {
public:
  using TUpdateCmd = int32_t;
  enum Command : TUpdateCmd { kCmdUpdate = 1, kCmdEndHold = 2, kCmdExit = 3 };
  enum Event : int32_t { kEventOutputReady = 1, kEventTargetChanged = 2 };
  using Clock = std::function<double()>;

  static constexpr uint32_t kMinInterval = 50;   // ms
  static constexpr uint32_t kMaxInterval = 500;  // ms
  static constexpr uint32_t kThreadPriority = 4;
  static constexpr double kInitialK = 480.77;
  static constexpr double kSmoothingWeight = 0.5;

  // Records go to the given log (or the process-wide one); the clock defaults to the monotonic
  // seconds since start. The update thread is not started yet.
  explicit PulsaraRegulation(Observer* observer, RecordLog* log = nullptr, Clock clock = Clock());
  PulsaraRegulation(const PulsaraRegulation&) = delete;
  PulsaraRegulation& operator=(const PulsaraRegulation&) = delete;
  // Stops the thread (when it runs) before anything else goes.
  ~PulsaraRegulation() override;

  void startUpdateThread();
  // Clamps to 50..500 ms, resizes the steadiness buffers (emptying them); returns what it used.
  uint32_t setUpdateInterval(uint32_t ms);
  uint32_t getUpdateInterval();
  int32_t popEvent();

  uint32_t getOutputDuty();
  // The duty for a nozzle flow at the active pressure target, 0..1000.
  uint32_t getDutyForFlow(double flow);
  uint32_t getFlowForDuty(uint32_t duty);
  void setAppliedDuty(uint32_t duty);
  void setRegulationMode(int32_t mode);
  void setPressureTargets(libbase::TParam<int32_t> target, libbase::TParam<int32_t> minimum,
                          libbase::TParam<int32_t> maximum);
  int32_t getTargetPressure();
  void setActualPressure(int32_t mbar);
  void setFlowTarget(int32_t flow);
  void setMeasuredFlow(int32_t flow);
  void setVehicleSpeed(int32_t speed, bool backwards);
  int32_t getCalculatedFlow();
  void setSectionStates(const BitArray& states);
  void setDutyCycleRange(uint32_t minimum, uint32_t maximum);
  void setCoarseFineGain(double fine, double coarse);
  // Kp = p / 25 x 2000, Ki = i / 25 x 2000, Kd = d / 25 x 25; Kt = 1 / (Kp x 0.72 / Ki), or 0
  // when Kp or Ki is 0 (the anti-windup has nothing to work against).
  void setPidGains(double p, double i, double d);
  // False when the reference gives no K (pressure 0): the old reference stays.
  bool setNozzleData(double referenceFlow, double referencePressure);
  void setJumpPoint(int32_t mbar);
  void setControlHoldDelay(uint32_t ms);
  void setKeepFlow(bool on);

  // One regulation step, as command 1 runs it on the update thread.
  void runUpdate();
  // One command as the update thread runs it (1 update, 2 end the hold); false for 3.
  bool executeCommand(TUpdateCmd command);

  // What the step works with, for the service's diagnostics and for tests.
  struct State {
    bool holdActive;
    bool jumpActive;
    int32_t mode;
    int32_t pressureRise;
    double duty;
    double rawOutput;
    double integral;
    double k;
    uint32_t kBin;
    uint32_t openNozzles;
    double flowTargetPerNozzle;
    double kp, ki, kd, kt;
    uint32_t steadiness;  // bits: 1 pressure, 2 flow, 4 duty, 8 nozzles
    uint32_t recordCounter;
  };
  State getState();
  PersistentNozzleK& nozzleK() { return m_curve; }

  // The curve's name of the next regulation: "PulsaraReg_" + letter + "_NozzleKCalibration",
  // the letter A for the first regulation of the process, B for the second...
  static std::string nextCurveName();
  // Makes the next regulation the process's first again (a restart, in tests).
  static void resetCurveNamesForTest();

private:
  static void* threadEntry(void* self);
  void updateThread();
  void updateTargets(bool* changed);  // with the lock held
  void recomputeFlowPerNozzle();
  double dutyForFlow(double flow, double pressure) const;
  double pressureForDuty(double duty);
  double modeLaw(double now);
  void learnK();
  void writeRecord(uint32_t steadiness);
  void restartHold();

  std::mutex m_mutex;
  threadfunc::TThreadHandle m_thread = 0;
  threadfunc::queue_template<TUpdateCmd> m_commands;
  threadfunc::timer_template<TUpdateCmd> m_updateTimer;
  threadfunc::timer_template<TUpdateCmd> m_holdTimer;
  RecordLog* m_log;
  Clock m_clock;
  double m_lastTime = 0.0;
  double m_lastError = 0.0;
  // The previous step ran a law of modes 1 to 4: its time and error are the base of this one.
  bool m_lawRan = false;
  double m_coarseGain = 1.0;
  double m_fineGain = 1.0;
  double m_kp = 4.0, m_ki = 12.0, m_kd = 2.0;
  double m_kt = 1.0;
  double m_integral = 0.0;
  double m_rawOutput = 400.0;
  // The anti-windup term of the previous step, one per PID mode.
  double m_previousAntiWindupPressure = 0.0;
  double m_previousAntiWindupFlow = 0.0;
  PersistentNozzleK m_curve;
  double m_k;
  int32_t m_jumpPoint = 350;
  int32_t m_pressureRise = 0;
  int32_t m_activeTarget = 0;
  int32_t m_configuredTarget = 0;
  int32_t m_actualPressure = 0;
  int32_t m_flowTarget = 0;
  double m_flowTargetPerNozzle = 0.0;
  int32_t m_measuredFlow = 0;
  int32_t m_calculatedFlow = 0;
  double m_fullDutyFlow = 0.0;
  int32_t m_nozzlePressureMin = 600;
  int32_t m_nozzlePressureMax = 6000;
  int32_t m_vehicleSpeed = 0;
  std::deque<int32_t> m_pressureHistory;
  SampleBuffer m_pressureBuffer;
  SampleBuffer m_flowBuffer;
  SampleBuffer m_dutyBuffer;
  SampleBuffer m_nozzleBuffer;
  uint32_t m_kBin = 0;
  uint32_t m_recordCounter = 0;
  uint32_t m_openNozzles = 0;
  BitArray m_locationStates;
  uint32_t m_appliedDuty = 0;
  uint32_t m_outputDuty = 0;
  double m_duty = 400.0;
  double m_previousDuty = 0.0;
  double m_minDuty = 0.0;
  double m_maxDuty = 1000.0;
  int32_t m_mode = 0;
  bool m_holdActive = true;
  bool m_jumpActive = false;
  bool m_keepFlow = false;
  EventFifo m_events;
};

}  // namespace Ardmoor
