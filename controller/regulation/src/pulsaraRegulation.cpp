// Pressure and flow regulation: the update thread, one regulation step (pressure rise, K
// learning, flows, the mode laws, hold and jump rules), targets and the "01," record.
#include "controller/regulation/src/pulsaraRegulation.h"
#include "controller/hardware/src/notify/workerStack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include "base/src/debuglog/cdebug.h"
#include "controller/base/src/clamp.h"
#include "platform/linux/base/src/util/timeHelpers.h"

namespace Ardmoor {

namespace {

const char* const kHeader =
    "01,50ms/Count,Target Bar,Actual Bar,Jmp Delta Bar,Target l/min,Actual l/min,PWM %%,Hold Active,"
    "Jump Mode Active,Reg mode,act noz,K,PWM calc %%,Calc l/min,m/s,nNz|dc|F|P,UpdInt ms, k ixSel\r\n";

// A derivative over less than a millisecond (two queued steps back to back) is no measurement.
constexpr double kMinimumDerivativeTime = 0.001;

std::atomic<char> gCurveLetter{'A'};

// Values that leave the step as integers: NaN becomes 0, the rest is held to the type's range.
int32_t toInt32(double value) {
  if (!std::isfinite(value)) return value > 0 ? std::numeric_limits<int32_t>::max() : (value < 0 ? std::numeric_limits<int32_t>::min() : 0);
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

uint32_t toUInt32(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The square root of a pressure: a negative reading counts as no pressure.
double rootOf(double pressure) { return std::sqrt(std::max(pressure, 0.0)); }

}  // namespace

std::string PulsaraRegulation::nextCurveName() {
  char letter = gCurveLetter.load();
  while (letter < 'Z' && !gCurveLetter.compare_exchange_weak(letter, static_cast<char>(letter + 1))) {
  }
  return std::string("PulsaraReg_") + letter + "_NozzleKCalibration";
}

void PulsaraRegulation::resetCurveNamesForTest() { gCurveLetter.store('A'); }

PulsaraRegulation::PulsaraRegulation(Observer* observer, RecordLog* log, Clock clock)
    : Subject(observer),
      m_commands(100),
      m_updateTimer(&m_commands, kCmdUpdate, kMinInterval),
      m_holdTimer(&m_commands, kCmdEndHold, 1000),
      m_log(log),
      m_clock(clock ? std::move(clock) : Clock(&timeGetSeconds)),
      m_curve(nextCurveName(), kInitialK, kSmoothingWeight),
      m_pressureBuffer(40, 20, 10),
      m_flowBuffer(40, 20, 10),
      m_dutyBuffer(40, 20, 10),
      m_nozzleBuffer(40, 20, 10) {
  using libbase::TParam;
  m_k = m_curve.valueAt(0);
  const TParam<double> none(false);
  m_pressureBuffer.setLimits(TParam<double>(2.0), none, TParam<double>(750.0), none);
  m_flowBuffer.setLimits(TParam<double>(4.0), none, TParam<double>(20000.0), none);
  m_dutyBuffer.setLimits(none, none, TParam<double>(200.0), TParam<double>(1000.0));
  m_nozzleBuffer.setLimits(none, TParam<double>(0.2), TParam<double>(1.0), none);
}

PulsaraRegulation::~PulsaraRegulation() {
  m_updateTimer.stop();
  m_holdTimer.stop();
  if (m_thread != 0) {
    m_commands.clear();
    m_commands.push(kCmdExit);
    threadfunc::threadJoin(m_thread);
    m_thread = 0;
  }
}

void PulsaraRegulation::startUpdateThread() {
  if (m_thread != 0) return;
  m_thread = threadfunc::ThreadCreate(kThreadPriority, &PulsaraRegulation::threadEntry, this, kWorkerStackSize, __FILE__, __LINE__,
                                      "PWM-reg_startUpdateThread");
  if (m_thread != 0) m_updateTimer.startPeriodic();
}

void* PulsaraRegulation::threadEntry(void* self) {
  if (self != nullptr) static_cast<PulsaraRegulation*>(self)->updateThread();
  return nullptr;
}

void PulsaraRegulation::updateThread() {
  std::cout << "PulsaraRegulation::updateThread() Enter " << threadfunc::threadTid() << std::endl;
  for (;;) {
    const TUpdateCmd command = m_commands.pop();
    if (command != kCmdUpdate) std::cout << "PulsaraRegulation::updateThread() Execute: " << command << std::endl;
    if (!executeCommand(command)) break;
  }
  std::cout << "PulsaraRegulation::updateThread() Exit" << std::endl;
}

bool PulsaraRegulation::executeCommand(TUpdateCmd command) {
  switch (command) {
    case kCmdUpdate:
      runUpdate();
      return true;
    case kCmdEndHold: {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_holdActive = false;
      return true;
    }
    case kCmdExit:
      return false;
    default:
      return true;
  }
}

uint32_t PulsaraRegulation::setUpdateInterval(uint32_t ms) {
  const uint32_t interval = std::min(std::max(ms, kMinInterval), kMaxInterval);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_updateTimer.setInterval(interval);
  const uint32_t n = 2000 / interval;
  for (SampleBuffer* buffer : {&m_pressureBuffer, &m_flowBuffer, &m_dutyBuffer, &m_nozzleBuffer})
    buffer->setSampleBufferSize(n, n / 2, n / 4);
  return interval;
}

uint32_t PulsaraRegulation::getUpdateInterval() { return m_updateTimer.getInterval(); }

int32_t PulsaraRegulation::popEvent() { return m_events.pop(); }

uint32_t PulsaraRegulation::getOutputDuty() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_outputDuty;
}

double PulsaraRegulation::dutyForFlow(double flow, double pressure) const {
  const double v = m_k * rootOf(pressure);
  if (!(v > 1e-6)) return 0.0;
  return finiteOr(flow / v * 1000.0, 0.0);
}

uint32_t PulsaraRegulation::getDutyForFlow(double flow) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return toUInt32(std::min(dutyForFlow(flow, m_activeTarget), 1000.0));
}

uint32_t PulsaraRegulation::getFlowForDuty(uint32_t duty) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return toUInt32(m_fullDutyFlow * 0.001 * duty);
}

void PulsaraRegulation::setAppliedDuty(uint32_t duty) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_appliedDuty = duty;
  m_fullDutyFlow = m_k * rootOf(m_actualPressure);
  m_calculatedFlow = toInt32(m_fullDutyFlow * 0.001 * m_appliedDuty * m_openNozzles);
}

void PulsaraRegulation::setRegulationMode(int32_t mode) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cPulsaraReg", LEV_DEBUG))
    log.log(LEV_DEBUG, "cPulsaraReg", __LINE__, "PulsaraRegulation.cpp", "setRegulationMode", "Mode " + std::to_string(mode));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mode = mode;
}

void PulsaraRegulation::setPressureTargets(libbase::TParam<int32_t> target, libbase::TParam<int32_t> minimum,
                                           libbase::TParam<int32_t> maximum) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (target.isSet()) m_configuredTarget = target.get();
    if (minimum.isSet()) m_nozzlePressureMin = minimum.get();
    if (maximum.isSet()) m_nozzlePressureMax = maximum.get();
    updateTargets(&changed);
  }
  if (changed) {
    m_events.push(kEventTargetChanged);
    notify();
  }
}

int32_t PulsaraRegulation::getTargetPressure() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_activeTarget;
}

void PulsaraRegulation::setActualPressure(int32_t mbar) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_actualPressure = mbar;
}

void PulsaraRegulation::setFlowTarget(int32_t flow) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flowTarget = flow;
    recomputeFlowPerNozzle();
    updateTargets(&changed);
  }
  if (changed) {
    m_events.push(kEventTargetChanged);
    notify();
  }
}

void PulsaraRegulation::setMeasuredFlow(int32_t flow) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_measuredFlow = flow;
}

void PulsaraRegulation::setVehicleSpeed(int32_t speed, bool backwards) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Written so that the most negative speed cannot overflow the negation.
  m_vehicleSpeed = backwards ? (speed == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -speed)
                             : speed;
}

int32_t PulsaraRegulation::getCalculatedFlow() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calculatedFlow;
}

void PulsaraRegulation::setSectionStates(const BitArray& states) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only the declared locations count: a mask whose unstored bits are all on would otherwise
  // claim four thousand million open nozzles.
  m_openNozzles = states.size() > 0 ? states.mid(0, states.size()).count(true) : states.count(true);
  recomputeFlowPerNozzle();
  if (states != m_locationStates) {
    m_locationStates = states;
    restartHold();
  }
}

void PulsaraRegulation::setDutyCycleRange(uint32_t minimum, uint32_t maximum) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_minDuty = minimum;
  m_maxDuty = maximum;
}

void PulsaraRegulation::setCoarseFineGain(double fine, double coarse) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fineGain = finiteOr(fine, m_fineGain);
  m_coarseGain = finiteOr(coarse, m_coarseGain);
}

void PulsaraRegulation::setPidGains(double p, double i, double d) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_kp = finiteOr(p / 25.0 * 2000.0, 0.0);
  m_ki = finiteOr(i / 25.0 * 2000.0, 0.0);
  m_kd = finiteOr(d / 25.0 * 25.0, 0.0);
  // With Kp or Ki of 0 the formula gives an infinite Kt (and then NaN in the law).
  m_kt = (m_kp == 0.0 || m_ki == 0.0) ? 0.0 : 1.0 / (m_kp * 0.6 * 1.2 / m_ki);
}

bool PulsaraRegulation::setNozzleData(double referenceFlow, double referencePressure) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_curve.setReference(referenceFlow, referencePressure);
}

void PulsaraRegulation::setJumpPoint(int32_t mbar) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_jumpPoint = mbar;
}

void PulsaraRegulation::setControlHoldDelay(uint32_t ms) { m_holdTimer.setInterval(ms); }

void PulsaraRegulation::setKeepFlow(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_keepFlow = on;
}

void PulsaraRegulation::restartHold() {
  m_holdActive = true;
  m_holdTimer.startOneShot();
}

void PulsaraRegulation::recomputeFlowPerNozzle() {
  m_flowTargetPerNozzle = m_openNozzles == 0 ? 0.0 : static_cast<double>(m_flowTarget) / m_openNozzles;
}

double PulsaraRegulation::pressureForDuty(double duty) {
  const double k = m_curve.lookup(m_flowTargetPerNozzle);
  const double v = k * duty / 1000.0;
  const double r = v > 0.0 ? m_flowTargetPerNozzle / v : 0.0;
  return r * r;
}

void PulsaraRegulation::updateTargets(bool* changed) {
  const int32_t before = m_activeTarget;
  m_activeTarget = m_configuredTarget;
  if (m_mode == 5 && m_keepFlow) {
    const double d = dutyForFlow(m_flowTargetPerNozzle, m_configuredTarget);
    double limit = -1.0;
    if (d > 0.0 && d < m_minDuty) limit = m_minDuty;
    else if (d > m_maxDuty) limit = m_maxDuty;
    if (limit >= 0.0)
      m_activeTarget = libbase::clamp<int32_t>(toInt32(pressureForDuty(limit)), m_nozzlePressureMin, m_nozzlePressureMax);
  }
  if (changed != nullptr) *changed = m_activeTarget != before;
}

void PulsaraRegulation::learnK() {
  const bool steady = m_pressureBuffer.isWithinLimits() && m_flowBuffer.isWithinLimits() &&
                      m_dutyBuffer.isWithinLimits() && m_nozzleBuffer.isWithinLimits();
  const double nozzleMean = m_nozzleBuffer.getMean();
  const double measuredPerNozzle = nozzleMean > 0.5 ? m_flowBuffer.getMean() / nozzleMean : 0.0;
  const double indexFlow = m_mode == 0 ? measuredPerNozzle : m_flowTargetPerNozzle;
  if (steady) {
    const double denominator = m_dutyBuffer.getMean() * 0.001 * rootOf(m_pressureBuffer.getMean());
    const double sample = denominator > 0.001 ? measuredPerNozzle / denominator : 0.0;
    m_curve.insert(indexFlow, sample);
  }
  m_kBin = m_curve.binIndex(indexFlow);
  m_k = m_curve.valueAt(m_kBin);
}

double PulsaraRegulation::modeLaw(double now) {
  // A law that resumes after steps without it (no open nozzle, mode 0, a hold, the open loop)
  // starts its time base afresh: the pause is no time over which the error was integrated, and
  // the error from before it is no base for a derivative. Otherwise the first step after every
  // headland turn integrates the error over the whole turn and pins the duty at its limit.
  const bool resumed = !m_lawRan;
  const double dt = resumed ? m_updateTimer.getInterval() / 1000.0 : now - m_lastTime;
  // Two steps less than a millisecond apart carry no rate of change: no derivative then.
  const bool derivative = !resumed && dt >= kMinimumDerivativeTime;
  const double integrationTime = std::max(dt, 0.0);
  double error = 0.0;
  double result = m_duty;
  if (m_mode >= 1 && m_mode <= 4) {
    if (m_mode == 1 || m_mode == 2) {
      error = (m_activeTarget - static_cast<double>(m_actualPressure)) / 1000.0;
    } else {
      const double flow = m_measuredFlow >= 1 ? m_measuredFlow : m_calculatedFlow;
      error = (m_flowTarget - flow) / 100000.0;
    }
    if (resumed) m_lastError = error;
  }
  switch (m_mode) {
    case 1:
    case 3: {
      const bool pressure = m_mode == 1;
      double derivativeFactor = m_fineGain;
      if (m_duty > m_maxDuty) derivativeFactor /= 2.0;
      const double change =
          m_coarseGain * error + (derivative ? derivativeFactor * (error - m_lastError) / dt : 0.0);
      result = pressure ? m_previousDuty - change : m_previousDuty + change;
      m_rawOutput = result;
      break;
    }
    case 2:
    case 4: {
      const bool pressure = m_mode == 2;
      double& previousA = pressure ? m_previousAntiWindupPressure : m_previousAntiWindupFlow;
      const double a = m_kt * (m_rawOutput - m_duty);
      m_integral += ((m_ki * m_lastError + previousA) + (m_ki * error + a)) / 2.0 * integrationTime;
      const double d = derivative ? m_kd * (error - m_lastError) / dt : 0.0;
      const double law = m_kp * error + d + m_integral;
      m_rawOutput = pressure ? -law : law;
      previousA = a;
      result = m_rawOutput;
      break;
    }
    case 5:
      return dutyForFlow(m_flowTargetPerNozzle, m_activeTarget);
    default:
      return m_duty;
  }
  m_lastTime = now;
  m_lastError = error;
  // A law that ran away (gains from outside, a state that overflowed) starts over from the
  // duty it had, rather than handing an infinity or a NaN on.
  if (!std::isfinite(result) || !std::isfinite(m_integral) || !std::isfinite(m_rawOutput)) {
    m_integral = 0.0;
    m_rawOutput = m_duty;
    m_previousAntiWindupPressure = m_previousAntiWindupFlow = 0.0;
    result = m_duty;
  }
  return result;
}

void PulsaraRegulation::runUpdate() {
  notifyNow();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // 2. The pressure rise over about 200 ms.
    const uint32_t interval = std::max<uint32_t>(m_updateTimer.getInterval(), 1);
    const size_t n = (interval / 2 + 200) / interval;
    m_pressureHistory.push_front(m_actualPressure);
    while (m_pressureHistory.size() > n + 1) m_pressureHistory.pop_back();
    while (m_pressureHistory.size() < n + 1) m_pressureHistory.push_back(m_pressureHistory.back());
    m_pressureRise = toInt32(static_cast<double>(m_actualPressure) - m_pressureHistory.back());

    // 3. Steadiness and the K factor.
    if (m_openNozzles == 0) {
      for (SampleBuffer* buffer : {&m_pressureBuffer, &m_flowBuffer, &m_dutyBuffer, &m_nozzleBuffer}) buffer->clear();
    } else {
      m_pressureBuffer.addSample(m_actualPressure);
      m_flowBuffer.addSample(m_measuredFlow);
      m_dutyBuffer.addSample(m_appliedDuty);
      m_nozzleBuffer.addSample(m_openNozzles);
      learnK();
    }

    // 4. Flows.
    m_fullDutyFlow = m_k * rootOf(m_actualPressure);
    m_calculatedFlow = toInt32(m_fullDutyFlow * 0.001 * m_appliedDuty * m_openNozzles);

    // 5. The control law with its hold and jump rules.
    bool lawRan = false;
    if (m_openNozzles == 0 || m_mode == 0) {
      m_outputDuty = 0;
      restartHold();
    } else {
      // While the hold lasts (modes 1 to 4) the duty keeps its value.
      if (!m_holdActive || m_mode == 5) {
        double duty = modeLaw(m_clock());
        lawRan = m_mode >= 1 && m_mode <= 4;
        if (!std::isfinite(duty)) duty = m_duty;
        duty = libbase::clamp<double>(duty, m_minDuty, 1000.0);
        if (m_mode == 1 && m_activeTarget < m_actualPressure && m_jumpPoint != 0 && m_pressureRise > m_jumpPoint) {
          m_jumpActive = true;  // the pressure shoots up: open the nozzles fully
          duty = 1000.0;
        } else {
          m_jumpActive = false;
        }
        m_duty = duty;
      }
      m_outputDuty = toUInt32(std::min(m_duty, 1000.0));
    }
    m_lawRan = lawRan;

    // 6. The record.
    m_previousDuty = m_duty;
    const uint32_t steadiness = (m_pressureBuffer.isWithinLimits() ? 1u : 0u) | (m_flowBuffer.isWithinLimits() ? 2u : 0u) |
                                (m_dutyBuffer.isWithinLimits() ? 4u : 0u) | (m_nozzleBuffer.isWithinLimits() ? 8u : 0u);
    writeRecord(steadiness);
  }
  m_events.push(kEventOutputReady);
  notify();
}

void PulsaraRegulation::writeRecord(uint32_t steadiness) {
  RecordLog& log = recordLogOr(m_log);
  const bool stream = log.isStreamEnabled(kRegulationStream);
  const bool debug = log.isDebugLogActive();
  const bool type1 = debug && log.isRecordTypeEnabled(1);
  const bool type2 = debug && log.isRecordTypeEnabled(2);
  const bool type3 = debug && log.isRecordTypeEnabled(3);
  if (!stream && !type1 && !type2 && !type3) {
    m_recordCounter = 0;
    return;
  }
  if (m_recordCounter == 0) {
    const std::string header = kHeader;
    if (stream) log.logLine(header);
    if (type1) log.logRecord(1, header.substr(3, header.size() - 5));
  }
  ++m_recordCounter;
  char line[1024];  // room for any double in "%.2f"
  std::snprintf(line, sizeof(line),
                "01,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.1f,%d,%d,%d,%d,%.2f,%.1f,%.2f,%.2f,%d,%i,%d\r\n",
                static_cast<int>(m_recordCounter), m_activeTarget / 1000.0, m_actualPressure / 1000.0,
                m_pressureRise / 1000.0, m_flowTarget * 60.0 / 1000000.0, m_measuredFlow * 60.0 / 1000000.0,
                m_appliedDuty / 10.0, m_holdActive ? 1 : 0, m_jumpActive ? 1 : 0, static_cast<int>(m_mode),
                static_cast<int>(m_openNozzles), m_k, dutyForFlow(m_flowTargetPerNozzle, m_activeTarget) / 10.0,
                m_calculatedFlow * 60.0 / 1000000.0, m_vehicleSpeed * 0.001, static_cast<int>(steadiness),
                static_cast<int>(m_updateTimer.getInterval()), static_cast<int>(m_kBin));
  const std::string text = line;
  if (stream) log.logLine(text);
  if (type1) log.logRecord(1, text.substr(3, text.size() - 5));
  if (type2) {
    char head[512];
    const double perNozzle = m_openNozzles == 0 ? 0.0 : m_flowTarget * 60.0 / (m_openNozzles * 1000.0);
    std::snprintf(head, sizeof(head), "%.2f,%d,%.2f,", m_k, static_cast<int>(m_kBin), perNozzle);
    log.logRecord(2, head + m_curve.valuesText());
  }
  if (type3) log.logRecord(3, m_curve.countsText());
}

PulsaraRegulation::State PulsaraRegulation::getState() {
  std::lock_guard<std::mutex> lock(m_mutex);
  State state;
  state.holdActive = m_holdActive;
  state.jumpActive = m_jumpActive;
  state.mode = m_mode;
  state.pressureRise = m_pressureRise;
  state.duty = m_duty;
  state.rawOutput = m_rawOutput;
  state.integral = m_integral;
  state.k = m_k;
  state.kBin = m_kBin;
  state.openNozzles = m_openNozzles;
  state.flowTargetPerNozzle = m_flowTargetPerNozzle;
  state.kp = m_kp;
  state.ki = m_ki;
  state.kd = m_kd;
  state.kt = m_kt;
  state.steadiness = (m_pressureBuffer.isWithinLimits() ? 1u : 0u) | (m_flowBuffer.isWithinLimits() ? 2u : 0u) |
                     (m_dutyBuffer.isWithinLimits() ? 4u : 0u) | (m_nozzleBuffer.isWithinLimits() ? 8u : 0u);
  state.recordCounter = m_recordCounter;
  return state;
}

}  // namespace Ardmoor
