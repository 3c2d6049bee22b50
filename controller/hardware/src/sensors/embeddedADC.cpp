// The board's analogue converter: set-up and reading thread, pressure-sensor supervision and
// supply-voltage reads.
#include "controller/hardware/src/sensors/embeddedADC.h"
#include "controller/hardware/src/notify/workerStack.h"

#include <cstring>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/records/debugMessage.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cEmbeddedADC";

#define ADC_LOG(level, function, expr) HW_DEBUG_MESSAGE(level, kCategory, "EmbeddedADC", function, expr)

const char* const kChannelNames[EmbeddedADC::kChannelCount] = {
    "in_voltage0_GND",      "in_voltage1_PLUS_12V_OUT_CAN3", "in_voltage2_PLUS_12V_OUT_CAN2", "in_voltage3_PLUS_12V",
    "in_voltage4_PRESSURE_IN", "in_voltage5_USB2_PWR",       "in_voltage6_GND",               "in_voltage7_GND"};

// A failed buffer read returns at once; without a pause a broken converter would keep the
// thread spinning on the processor.
constexpr int32_t kFailurePauseMs = 10;
constexpr int32_t kSetUpPollMs = 2;

}  // namespace

EmbeddedADC::EmbeddedADC(Observer* observer) : Subject(observer) {
  for (int i = 0; i < kChannelCount; ++i) {
    m_channels[i].name = kChannelNames[i];
    m_channels[i].enabled = false;
  }
  m_thread = threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &EmbeddedADC::startRoutine, this, kWorkerStackSize, __FILE__,
                                      __LINE__, "embedded_startRoutine");
}

EmbeddedADC::~EmbeddedADC() {
  ADC_LOG(LEV_DEBUG, "~EmbeddedADC", "EmbeddedADC destructor");
  m_ready.store(false);
  m_running.store(false);
  if (m_thread != 0) threadfunc::threadJoin(m_thread);
  delete m_device.exchange(nullptr);
}

const char* EmbeddedADC::channelName(int index) {
  return index >= 0 && index < kChannelCount ? kChannelNames[index] : "";
}

int32_t EmbeddedADC::popEvent() { return m_events.pop(); }

PulsaraError EmbeddedADC::popError() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_errors.popUnreported();
}

void EmbeddedADC::resetAlarms() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors.clear();
  }
  m_lowReadings.store(0);
  m_sensorMissing.store(false);
}

int32_t EmbeddedADC::countToMillivolt(int32_t count) {
  float value = static_cast<float>(count);
  value *= 5000.0f;
  value /= 4095.0f;
  value *= 5750.0f;
  value /= 1000.0f;
  // A count far outside the converter's 12 bits (a damaged attribute) must not overflow the
  // conversion to an integer.
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(value < kLimit)) return value > 0.0f ? static_cast<int32_t>(kLimit) : 0;
  if (value < -kLimit) return -static_cast<int32_t>(kLimit);
  return static_cast<int32_t>(value);
}

int32_t EmbeddedADC::readVoltage(int channel, const char* function) {
  IIODevice* device = m_device.load();
  const int32_t count = device != nullptr ? device->readChannel(kChannelNames[channel]) : 0;
  const int32_t millivolts = countToMillivolt(count);
  ADC_LOG(LEV_DEBUG, function, "adcCount: " << count << ", voltage: " << millivolts << " [mV]");
  return millivolts;
}

int32_t EmbeddedADC::getCAN3Voltage() { return readVoltage(1, "getCAN3Voltage"); }
int32_t EmbeddedADC::getCAN2Voltage() { return readVoltage(2, "getCAN2Voltage"); }
int32_t EmbeddedADC::getSupplyVoltage() { return readVoltage(3, "getSupplyVoltage"); }
int32_t EmbeddedADC::getUSBVoltage() { return readVoltage(5, "getUSBVoltage"); }

void* EmbeddedADC::startRoutine(void* self) {
  if (self == nullptr) return nullptr;
  static_cast<EmbeddedADC*>(self)->threadRoutine();
  return nullptr;
}

int EmbeddedADC::threadRoutine() {
  ADC_LOG(LEV_DEBUG, "threadRoutine", "process id " << static_cast<uint32_t>(threadfunc::threadTid()));
  IIODevice* device = new IIODevice("adc128s022", IIODevice::TRIGGER_HRTIMER);
  m_device.store(device);

  bool enabled = false;
  while (m_running.load()) {
    if (device->isReady()) {
      maskADC(kChannelMask);
      device->m_scanMaskSet = true;
      if (device->enableBuffer() == 0) {
        enabled = true;
        break;
      }
      // Retried every 2 ms: said once, then once per thousand attempts (about every 2 s).
      if (m_enableFailures % 1000 == 0) ADC_LOG(LEV_WARNING, "threadRoutine", "Cannot enable buffer");
      ++m_enableFailures;
    }
    threadfunc::sleep(kSetUpPollMs);
  }
  if (enabled && m_running.load()) {
    ADC_LOG(LEV_DEBUG, "threadRoutine", "I'm ready");
    m_ready.store(true);
    while (m_running.load()) readADC();
  }
  return 0;
}

void EmbeddedADC::maskADC(uint8_t mask) {
  m_enabledChannels = 0;
  for (int i = 0; i < kChannelCount; ++i) {
    m_channels[i].enabled = (mask & (1u << i)) != 0;
    if (m_channels[i].enabled) ++m_enabledChannels;
  }
  ADC_LOG(LEV_DEBUG, "maskADC", m_enabledChannels << " out of " << kChannelCount << " channels are on");
  IIODevice* device = m_device.load();
  if (device != nullptr && device->isReady()) device->setScanElements(m_channels, kChannelCount);
}

void EmbeddedADC::readADC() {
  if (!m_ready.load()) return;
  IIODevice* device = m_device.load();
  uint8_t buffer[IIODevice::kReadSize];
  std::memset(buffer, 0, sizeof(buffer));
  const int result = device->readBuffer(buffer);
  uint16_t sample = 0;
  std::memcpy(&sample, buffer, sizeof(sample));
  processReading(result, sample);
  if (result == 1) threadfunc::sleep(kFailurePauseMs);
}

void EmbeddedADC::processReading(int result, uint16_t sample) {
  const bool timedOut = result == 2;
  // Only a reading with data can be above the threshold: the buffer was zeroed before.
  if (!timedOut && sample > kMissingThreshold) {
    m_lowReadings.store(0);
    if (m_sensorMissing.load()) {
      ADC_LOG(LEV_WARNING, "readADC", "Pressure Sensor Found. ADC Count = " << sample);
      m_sensorMissing.store(false);
    }
    m_pressureCount.store(sample);
    m_events.push(kEventPressureCount);
    notify();
    return;
  }
  if (timedOut) return;  // neither a reading nor a low reading

  const int64_t lows = m_lowReadings.load();
  if (lows <= 9) {
    ADC_LOG(LEV_WARNING, "readADC", "EmbeddedADC: Pressure Sensor Missing. ADC Count = " << sample);
  } else if (lows % 1000 == 0) {
    ADC_LOG(LEV_WARNING, "readADC", "EmbeddedADC: Pressure Sensor Still Missing. ADC Count = " << sample);
  }
  m_lowReadings.store(lows + 1);

  if (!m_sensorMissing.load() && lows + 1 >= kAlarmLowReadings) {
    m_sensorMissing.store(true);
    PulsaraError missing(kErrorSensorMissing);
    missing.source = 1;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_errors.add(missing);  // once: a second alarm finds the first record still there
    }
    m_events.push(kEventSensorMissing);
    notify();
  }
}

}  // namespace Ardmoor
