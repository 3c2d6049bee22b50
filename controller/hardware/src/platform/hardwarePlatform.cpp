// Hardware platform: device creation, the platform thread and its notification handling, the
// getters and the gyroscope and accelerometer data-log records.
#include "controller/hardware/src/platform/hardwarePlatform.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/records/debugMessage.h"
#include "controller/hardware/src/sensors/embeddedADC.h"
#include "controller/hardware/src/sensors/inputAccelerometer.h"
#include "controller/hardware/src/sensors/inputGyroscopes.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cHardwarePlatform";

#define PLATFORM_LOG(level, function, expr) HW_DEBUG_MESSAGE(level, kCategory, "HardwarePlatform", function, expr)

const char* const kGyroSysfs = "/sys/devices/platform/omap2_mcspi.1/spi_master/spi1/spi1.0";
const char* const kAccelSysfs = "/sys/devices/platform/omap2_mcspi.1/spi_master/spi1/spi1.1";
const char* const kGyroHeader =
    "03, raw X, raw Y, raw Z, filter X, filter Y, filter Z, rotate X, rotate Y, rotate Z, speed\r\n";
const char* const kAccelHeader =
    "04, raw X, raw Y, raw Z, filter X, filter Y, filter Z, rotate X, rotate Y, rotate Z, speed\r\n";

std::atomic<bool> gFailThreadStart{false};

double axisOf(const Vector3& v, int32_t axis) {
  switch (axis) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return 0.0;
  }
}

// One data line: the raw, the filtered and the rotated vector and the speed.
std::string sampleLine(const char* format, const Vector3& raw, const Vector3& filtered, const Vector3& rotated,
                       double speed) {
  char line[1024];
  std::snprintf(line, sizeof(line), format, raw.x, raw.y, raw.z, filtered.x, filtered.y, filtered.z, rotated.x,
                rotated.y, rotated.z, speed);
  return line;
}

}  // namespace

void HardwarePlatform::failThreadStartForTest(bool fail) { gFailThreadStart.store(fail); }

HardwarePlatform::HardwarePlatform(const std::string& platformName, int32_t revision, Observer* observer,
                                   RecordLog* log)
    : Subject(observer),
      m_platformName(platformName),
      m_revision(revision),
      m_log(log),
      m_referenceVector("HardwarePlatform_ReferenceVector", 0.0, 100, 10000) {
  PLATFORM_LOG(LEV_DEBUG, "HardwarePlatform", "HardwarePlatform constructor");
  PLATFORM_LOG(LEV_INFO, "HardwarePlatform", "HardwarePlatform is " << m_platformName << " rev " << m_revision);
  // The vector is written as its three components; any other count is a damaged file (the array
  // itself refuses one that is not wholly numbers).
  if (m_referenceVector.size() != 0 && m_referenceVector.size() != 3) {
    PLATFORM_LOG(LEV_WARNING, "HardwarePlatform",
                 "the stored reference vector " << m_referenceVector.filePath() << " holds " << m_referenceVector.size()
                                                << " components, not 3; writing it again straight up");
    m_referenceVector.clear();
  }
  if (m_referenceVector.size() == 0) {
    PLATFORM_LOG(LEV_INFO, "HardwarePlatform", "Initializing persistReferenceVector");
    m_referenceVector[0] = 0.0;
    m_referenceVector[1] = 0.0;
    m_referenceVector[2] = 1.0;
  }
  createThread();
}

HardwarePlatform::~HardwarePlatform() {
  PLATFORM_LOG(LEV_DEBUG, "~HardwarePlatform", "HardwarePlatform destructor");
  terminateThread();
  // The devices stop their own threads; a notification they send meanwhile finds no platform
  // thread and is dropped.
  EmbeddedADC* adc;
  EmbeddedGyroscope* gyro;
  EmbeddedAccelerometer* accel;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    adc = m_adc;
    gyro = m_gyro;
    accel = m_accel;
  }
  if (m_adcPresent) {
    m_adcPresent = false;
    delete adc;
  }
  delete gyro;
  delete accel;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_adc = nullptr;
  m_gyro = nullptr;
  m_accel = nullptr;
  m_notifications.clear();
}

void HardwarePlatform::createThread() {
  PLATFORM_LOG(LEV_DEBUG, "createThread", "HardwarePlatform::createThread()");
  try {
    if (gFailThreadStart.load()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    m_thread = std::thread([this] {
      threadfunc::setThreadName(m_platformName + "_threadRoutine");
      threadRoutine();
    });
    m_threadStarted.store(true);
  } catch (const std::system_error& error) {
    // The platform lives on without its thread: the stored values stay 0 and every
    // notification is dropped (and reported) rather than queued for nobody.
    std::fprintf(stderr, "pthread_create error: %s\n", error.what());
  }
}

void HardwarePlatform::terminateThread() {
  PLATFORM_LOG(LEV_DEBUG, "terminateThread", "terminating");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
  }
  m_wakeUp.notify_all();
  if (m_threadStarted.exchange(false)) {
    if (m_thread.joinable()) m_thread.join();
  }
}

void HardwarePlatform::reportDropped(const char* why) {
  m_dropped.fetch_add(1);
  if (!m_dropReported.exchange(true))
    PLATFORM_LOG(LEV_WARNING, "update", "notification dropped: " << why);
}

void HardwarePlatform::update(Subject* subject) {
  const char* dropped = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stopping: the devices' last notifications have nobody to go to, which is no fault.
    if (!m_running) return;
    if (!m_threadStarted.load()) {
      dropped = "no platform thread";
    } else if (m_notifications.size() >= kQueueCapacity) {
      dropped = "the platform thread is behind";
    } else {
      m_notifications.push_back(subject);
      m_wakeUp.notify_one();
      return;
    }
  }
  reportDropped(dropped);
}

void HardwarePlatform::threadRoutine() {
  PLATFORM_LOG(LEV_DEBUG, "threadRoutine", "process id " << threadfunc::threadTid());
  for (;;) {
    EmbeddedADC* adc = nullptr;
    EmbeddedGyroscope* gyro = nullptr;
    EmbeddedAccelerometer* accel = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // A stop is seen within one second even when no device notifies.
      while (m_running && m_notifications.empty())
        m_wakeUp.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::seconds(1));
      if (!m_running) return;
      Subject* subject = m_notifications.front();
      m_notifications.pop_front();
      if (m_adcPresent && subject == m_adc) adc = m_adc;
      else if (subject != nullptr && subject == m_gyro) gyro = m_gyro;
      else if (subject != nullptr && subject == m_accel) accel = m_accel;
    }
    if (adc != nullptr) handleADC(adc);
    else if (gyro != nullptr) handleGyroscope(gyro);
    else if (accel != nullptr) handleAccelerometer(accel);
  }
}

void HardwarePlatform::handleADC(EmbeddedADC* adc) {
  const int32_t event = adc->popEvent();
  if (event == EmbeddedADC::kEventSensorMissing) {
    const PulsaraError error = adc->popError();
    if (error.isEmpty()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_errors.push_back(error);
      m_events.push_back(kEventError);
    }
    notify();
  } else if (event == EmbeddedADC::kEventPressureCount) {
    const int32_t count = adc->getPressureCount();
    bool changed;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_pressureCount = count;
      changed = count != m_lastReportedCount;
      if (changed) m_events.push_back(kEventPressureCount);
    }
    if (changed) notify();
    m_lastReportedCount = count;
  }
}

void HardwarePlatform::handleGyroscope(EmbeddedGyroscope* gyro) {
  if (gyro->popEvent() != EmbeddedGyroscope::kEventSample) return;
  Vector3 rate, raw, rotated;
  double speed;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    speed = m_vehicleSpeed;
    gyro->getSample(rate, raw);
    rotated = rotate(m_rotationMatrix, rate);
    m_angularRate = rotated;
  }
  RecordLog& log = recordLogOr(m_log);
  if (!log.isStreamEnabled(kGyroStream)) {
    m_gyroHeaderDue = true;
    return;
  }
  if (m_gyroHeaderDue) {
    m_gyroHeaderDue = false;
    log.logLine(kGyroHeader);
  }
  log.logLine(sampleLine("03,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%6.2f\r\n", raw, rate, rotated, speed));
}

void HardwarePlatform::handleAccelerometer(EmbeddedAccelerometer* accel) {
  if (accel->popEvent() != EmbeddedAccelerometer::kEventSample) return;
  Vector3 acceleration, raw, rotated;
  double speed;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    speed = m_vehicleSpeed;
    accel->getSample(acceleration, raw);
    rotated = rotate(m_rotationMatrix, acceleration);
    m_acceleration = rotated;
  }
  RecordLog& log = recordLogOr(m_log);
  if (!log.isStreamEnabled(kAccelerometerStream)) {
    m_accelHeaderDue = true;
    return;
  }
  if (m_accelHeaderDue) {
    m_accelHeaderDue = false;
    log.logLine(kAccelHeader);
  }
  log.logLine(
      sampleLine("04,%6.0f,%6.0f,%6.0f,%6.0f,%6.0f,%6.0f,%6.0f,%6.0f,%6.0f,%6.2f\r\n", raw, acceleration, rotated, speed));
}

void HardwarePlatform::addEmbeddedADC() {
  PLATFORM_LOG(LEV_DEBUG, "addEmbeddedADC", "HardwarePlatform::addEmbeddedADC");
  // Made under the lock: the device may notify as soon as it exists, and its notification must
  // find it known.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_adc != nullptr) return;
  m_adc = new EmbeddedADC(this);
  m_adcPresent = true;
}

void HardwarePlatform::addEmbeddedGyroscope() {
  PLATFORM_LOG(LEV_DEBUG, "addEmbeddedGyroscope", "HardwarePlatform::addEmbeddedGyroscope");
  if (m_platformName != "vantry") return;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_gyro != nullptr) return;
  switch (m_revision) {
    case 0:
      m_gyro = new L3GD20Gyroscope(this, kGyroSysfs, "/dev/input/event0", 20.0, 5, 0.3, 0.0);
      break;
    case 1:
    case 4:
    case 5:
      m_gyro = new I3G4250DInputGyroscope(this, kGyroSysfs, "/dev/input/event1", 20.0, 5, 0.3, 0.0);
      break;
    default:
      break;
  }
}

void HardwarePlatform::addEmbeddedAccelerometer() {
  PLATFORM_LOG(LEV_DEBUG, "addEmbeddedAccelerometer", "HardwarePlatform::addEmbeddedAccelerometer");
  if (m_platformName != "vantry") return;
  if (m_revision != 1 && m_revision != 4) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_accel != nullptr) return;
  m_accel = new IIS328DQInputAccelerometer(this, kAccelSysfs, "/dev/input/event0", 20.0, 0.3, 0.1);
}

int32_t HardwarePlatform::popEvent() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_events.empty()) return 0;
  const int32_t event = m_events.front();
  m_events.pop_front();
  return event;
}

PulsaraError HardwarePlatform::popError() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_errors.empty()) return PulsaraError();
  const PulsaraError error = m_errors.front();
  m_errors.pop_front();
  return error;
}

void HardwarePlatform::resetAlarms() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_adcPresent && m_adc != nullptr) m_adc->resetAlarms();
  if (m_gyro != nullptr) m_gyro->clearErrors();
  if (m_accel != nullptr) m_accel->clearErrors();
}

bool HardwarePlatform::hasAccelerometer() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_accel != nullptr;
}

bool HardwarePlatform::hasGyroscope() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_gyro != nullptr;
}

bool HardwarePlatform::hasADC() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_adcPresent;
}

// The voltage getters read a sysfs attribute: the converter is fetched under the lock but read
// outside it, which is safe because the converter lives until the platform goes.
#define PLATFORM_VOLTAGE(getter)                        \
  int32_t HardwarePlatform::getter() {                  \
    EmbeddedADC* adc;                                   \
    {                                                   \
      std::lock_guard<std::mutex> lock(m_mutex);        \
      adc = m_adcPresent ? m_adc : nullptr;             \
    }                                                   \
    return adc != nullptr ? adc->getter() : 0;          \
  }
PLATFORM_VOLTAGE(getCAN3Voltage)
PLATFORM_VOLTAGE(getCAN2Voltage)
PLATFORM_VOLTAGE(getSupplyVoltage)
PLATFORM_VOLTAGE(getUSBVoltage)
#undef PLATFORM_VOLTAGE

int32_t HardwarePlatform::getPressureCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pressureCount;
}

double HardwarePlatform::getAngularRate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_angularRate.z;
}

double HardwarePlatform::getAngularRateAxis(int32_t axis) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return axisOf(m_angularRate, axis);
}

double HardwarePlatform::getAccelerationAxis(int32_t axis) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return axisOf(m_acceleration, axis);
}

double HardwarePlatform::getGyroHistoryTime() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_gyro != nullptr ? m_gyro->getHistoryTime() : kNoGyroHistoryTime;
}

void HardwarePlatform::setVehicleSpeed(double speed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vehicleSpeed = speed;
}

}  // namespace Ardmoor
