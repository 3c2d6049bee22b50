// The gyroscope chips' drivers (L3GD20, I3G4250D): their input-event device and sysfs
// attributes, the scaling of the counts, and the samples handed to the gyroscope processing.
#pragma once

#include <string>

#include "controller/hardware/src/input/deviceEventHandler.h"
#include "controller/hardware/src/sensors/embeddedGyroscope.h"

namespace Ardmoor {

// Both chips behave the same; the two classes differ only in their names. The reader thread
// starts when the chip's class is complete and stops before any part of it goes.
class InputGyroscope : public EmbeddedGyroscope, private DeviceEventHandler {
public:
  static constexpr double kScale = 0.00875;  // degrees per second per count

  ~InputGyroscope() override;
  // Writes "1" or "0" to the chip's "enable_device" attribute (failures are only logged).
  virtual bool enableDevice(bool enable);

  using DeviceEventHandler::eventPath;
  using DeviceEventHandler::isOpen;
  using DeviceEventHandler::sysfsFolder;

  // The poll period written to "pollrate_ms": the sample period in whole milliseconds, rounded;
  // 50 when the frequency gives none.
  static int32_t pollRateMs(double samplePeriodSeconds);

protected:
  InputGyroscope(const char* className, Observer* observer, const std::string& sysfsFolder,
                 const std::string& eventPath, double sampleFrequency, uint32_t oversample, double cutOffFrequency,
                 double deadBand);
  void startReading() { startEventThread(); }
  void stopReading() { stopEventThread(); }

private:
  void handleEvent(const InputRecord& record) override;

  std::string m_className;
  Vector3 m_sample;  // assembled from the axis records, never cleared between reports
  double m_scale = kScale;
};

class L3GD20Gyroscope final : public InputGyroscope {
public:
  L3GD20Gyroscope(Observer* observer, const std::string& sysfsFolder, const std::string& eventPath,
                  double sampleFrequency, uint32_t oversample, double cutOffFrequency, double deadBand);
  ~L3GD20Gyroscope() override;
};

class I3G4250DInputGyroscope final : public InputGyroscope {
public:
  I3G4250DInputGyroscope(Observer* observer, const std::string& sysfsFolder, const std::string& eventPath,
                         double sampleFrequency, uint32_t oversample, double cutOffFrequency, double deadBand);
  ~I3G4250DInputGyroscope() override;
};

}  // namespace Ardmoor
