// Gyroscope chip drivers: construction, the sysfs set-up and the decoding of the chip's records.
#include "controller/hardware/src/sensors/inputGyroscopes.h"

#include <cmath>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/sensors/sensorRecord.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cEmbeddedGyroscope";

void logDebug(const std::string& function, const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled(kCategory, LEV_DEBUG)) log.log(LEV_DEBUG, kCategory, __LINE__, "EmbeddedGyroscope", function, text);
}

}  // namespace

int32_t InputGyroscope::pollRateMs(double samplePeriodSeconds) {
  const double ms = std::round(samplePeriodSeconds * 1000.0);  // halves away from zero
  if (!(ms >= 0.0) || ms > 1000000.0) return 50;
  return static_cast<int32_t>(ms);
}

InputGyroscope::InputGyroscope(const char* className, Observer* observer, const std::string& sysfsFolder,
                               const std::string& eventPath, double sampleFrequency, uint32_t oversample,
                               double cutOffFrequency, double deadBand)
    : EmbeddedGyroscope(observer, sampleFrequency, oversample, cutOffFrequency, deadBand),
      DeviceEventHandler(sysfsFolder, eventPath),
      m_className(className) {
  logDebug(m_className, "");
  writeDevice("pollrate_ms", pollRateMs(getSamplePeriod()));
  enableDevice(true);
}

InputGyroscope::~InputGyroscope() {
  stopEventThread();
  logDebug("~" + m_className, "");
}

bool InputGyroscope::enableDevice(bool enable) {
  logDebug("enableDevice", std::string("enable: ") + (enable ? "true" : "false)"));
  return writeDevice("enable_device", enable ? "1" : "0");
}

void InputGyroscope::handleEvent(const InputRecord& record) {
  handleSensorRecord(record, m_scale, m_sample, [this](const Vector3& sample) { processSample(sample); });
}

L3GD20Gyroscope::L3GD20Gyroscope(Observer* observer, const std::string& sysfsFolder, const std::string& eventPath,
                                 double sampleFrequency, uint32_t oversample, double cutOffFrequency, double deadBand)
    : InputGyroscope("L3GD20Gyroscope", observer, sysfsFolder, eventPath, sampleFrequency, oversample, cutOffFrequency,
                     deadBand) {
  startReading();
}

L3GD20Gyroscope::~L3GD20Gyroscope() { stopReading(); }

I3G4250DInputGyroscope::I3G4250DInputGyroscope(Observer* observer, const std::string& sysfsFolder,
                                               const std::string& eventPath, double sampleFrequency,
                                               uint32_t oversample, double cutOffFrequency, double deadBand)
    : InputGyroscope("I3G4250DInputGyroscope", observer, sysfsFolder, eventPath, sampleFrequency, oversample,
                     cutOffFrequency, deadBand) {
  startReading();
}

I3G4250DInputGyroscope::~I3G4250DInputGyroscope() { stopReading(); }

}  // namespace Ardmoor
