// Accelerometer chip driver: construction, the sysfs set-up and the decoding of its records.
#include "controller/hardware/src/sensors/inputAccelerometer.h"

#include <cmath>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/sensors/sensorRecord.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cEmbeddedAccelerometer";

void logDebug(const char* function, const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled(kCategory, LEV_DEBUG))
    log.log(LEV_DEBUG, kCategory, __LINE__, "EmbeddedAccelerometer", function, text);
}

}  // namespace

int32_t IIS328DQInputAccelerometer::pollRateMs(double sampleFrequency) {
  if (!(sampleFrequency > 0.0)) return 50;
  const double ms = std::round(1000.0 / sampleFrequency);
  return ms > 1000000.0 ? 1000000 : static_cast<int32_t>(ms);
}

IIS328DQInputAccelerometer::IIS328DQInputAccelerometer(Observer* observer, const std::string& sysfsFolder,
                                                       const std::string& eventPath, double sampleFrequency,
                                                       double cutOffFrequency, double deadBand)
    : EmbeddedAccelerometer(observer, sampleFrequency, cutOffFrequency, deadBand),
      DeviceEventHandler(sysfsFolder, eventPath) {
  logDebug("IIS328DQInputAccelerometer", "");
  writeDevice("pollrate_ms", pollRateMs(sampleFrequency));
  enableDevice(true);
  startEventThread();
}

IIS328DQInputAccelerometer::~IIS328DQInputAccelerometer() {
  stopEventThread();
  logDebug("~IIS328DQInputAccelerometer", "");
}

bool IIS328DQInputAccelerometer::enableDevice(bool enable) {
  logDebug("enableDevice", std::string("enable: ") + (enable ? "true" : "false)"));
  return writeDevice("enable_device", enable ? "1" : "0");
}

void IIS328DQInputAccelerometer::handleEvent(const InputRecord& record) {
  handleSensorRecord(record, 1.0, m_sample, [this](const Vector3& sample) { processSample(sample); });
}

}  // namespace Ardmoor
