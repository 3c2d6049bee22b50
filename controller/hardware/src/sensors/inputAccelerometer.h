// The accelerometer chip's driver (IIS328DQ): its input-event device and sysfs attributes, and
// the raw samples handed to the accelerometer processing.
#pragma once

#include <string>

#include "controller/hardware/src/input/deviceEventHandler.h"
#include "controller/hardware/src/sensors/embeddedAccelerometer.h"

namespace Ardmoor {

class IIS328DQInputAccelerometer final : public EmbeddedAccelerometer, private DeviceEventHandler {
public:
  IIS328DQInputAccelerometer(Observer* observer, const std::string& sysfsFolder, const std::string& eventPath,
                             double sampleFrequency, double cutOffFrequency, double deadBand);
  ~IIS328DQInputAccelerometer() override;

  // Writes "1" or "0" to the chip's "enable_device" attribute (failures are only logged).
  virtual bool enableDevice(bool enable);

  using DeviceEventHandler::eventPath;
  using DeviceEventHandler::isOpen;
  using DeviceEventHandler::sysfsFolder;

  // "pollrate_ms": 1000 / frequency rounded, 50 for a frequency that is not positive.
  static int32_t pollRateMs(double sampleFrequency);

private:
  void handleEvent(const InputRecord& record) override;

  Vector3 m_sample;  // counts, assembled from the axis records, never cleared between reports
};

}  // namespace Ardmoor
