// The controller's view of its own board: the converter, gyroscope and accelerometer, one
// thread that takes their notifications, rotates the samples into the vehicle frame, writes
// the "03,"/"04," data-log records and passes pressure counts and converter errors up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "controller/base/src/settings/persistentArray.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"
#include "controller/hardware/src/platform/rotationMatrix.h"
#include "controller/hardware/src/records/recordLog.h"
#include "controller/hardware/src/sensors/vector3.h"

namespace Ardmoor {

class EmbeddedADC;
class EmbeddedGyroscope;
class EmbeddedAccelerometer;

// Events for the observer (the service): 1 a converter error record is queued (popError),
// 2 the converter's pressure count changed (getPressureCount).
//
// Lock order: the platform's lock before a device's (samples are read under it); devices
// notify with their own lock released, the platform notifies with its own released.
class HardwarePlatform : public Subject, public Observer {
public:
  enum Event : int32_t { kEventError = 1, kEventPressureCount = 2 };
  static constexpr uint32_t kQueueCapacity = 100000;  // notifications waiting for the thread
  static constexpr double kNoGyroHistoryTime = 5.0;

  // Gyroscope and accelerometer exist only on the "vantry" board; which ones and on which event
  // device depends on the revision. Records go to the given log (or the process-wide one).
  HardwarePlatform(const std::string& platformName, int32_t revision, Observer* observer, RecordLog* log = nullptr);
  HardwarePlatform(const HardwarePlatform&) = delete;
  HardwarePlatform& operator=(const HardwarePlatform&) = delete;
  // Stops the platform thread before any device goes, then deletes the devices.
  ~HardwarePlatform() override;

  // At most one device of each kind: a second add does nothing.
  void addEmbeddedADC();
  void addEmbeddedGyroscope();
  void addEmbeddedAccelerometer();

  // From the devices' threads: queued for the platform thread. Dropped (and reported once) when
  // there is no platform thread or the queue is full.
  void update(Subject* subject) override;

  int32_t popEvent();
  PulsaraError popError();
  // The converter's alarms and the sensors' error lists; the platform's own queues stay.
  void resetAlarms();

  bool hasAccelerometer();
  bool hasGyroscope();
  bool hasADC();
  int32_t getCAN3Voltage();
  int32_t getCAN2Voltage();
  int32_t getSupplyVoltage();
  int32_t getUSBVoltage();
  int32_t getPressureCount();
  // The rate of turn about the vehicle's vertical axis (z of the rotated rate), deg/s.
  double getAngularRate();
  // Axis 0, 1, 2 of the rotated rate or acceleration; 0.0 for any other axis.
  double getAngularRateAxis(int32_t axis);
  double getAccelerationAxis(int32_t axis);
  double getGyroHistoryTime();
  // Metres per second, negative when reversing; copied into the data-log records.
  void setVehicleSpeed(double speed);

  // Mounting orientation (platformOrientation.cpp). The value is stored whatever it is; the
  // matrix changes only for an orientation whose reference vector is known.
  void setOrientation(Pulsara::Orientation orientation);
  // The accelerometer's static acceleration becomes the persistent reference vector (used by
  // orientation 7 at its next setOrientation).
  void calculateOrientation();
  // The gyroscope's zero rate becomes the mean of its history.
  void resetGyroscope();

  Pulsara::Orientation getOrientation();
  RotationMatrix getRotationMatrix();
  Vector3 getReferenceVector();
  uint64_t droppedNotifications() const { return m_dropped.load(); }
  bool hasThread() const { return m_threadStarted.load(); }

  // Makes the next platforms fail to start their thread (tests of the degraded platform).
  static void failThreadStartForTest(bool fail);

private:
  void createThread();
  void terminateThread();
  void threadRoutine();
  void handleADC(EmbeddedADC* adc);
  void handleGyroscope(EmbeddedGyroscope* gyro);
  void handleAccelerometer(EmbeddedAccelerometer* accel);
  void updateRotationMatrix(double x, double y, double z);
  void reportDropped(const char* why);

  std::string m_platformName;
  int32_t m_revision;
  RecordLog* m_log;
  std::deque<Subject*> m_notifications;
  std::deque<int32_t> m_events;
  std::deque<PulsaraError> m_errors;
  EmbeddedADC* m_adc = nullptr;
  EmbeddedGyroscope* m_gyro = nullptr;
  EmbeddedAccelerometer* m_accel = nullptr;
  bool m_gyroHeaderDue = true;
  bool m_accelHeaderDue = true;
  int32_t m_pressureCount = 0;
  // The last count passed to the service. One platform per program: kept here rather than
  // process-wide, so that a second platform (in a test) starts afresh.
  int32_t m_lastReportedCount = 0;
  Vector3 m_angularRate;
  Vector3 m_acceleration;
  Pulsara::Orientation m_orientation = Pulsara::OrientationHorizontalLabelUp;
  RotationMatrix m_rotationMatrix{};
  double m_vehicleSpeed = 0.0;
  std::condition_variable m_wakeUp;
  std::mutex m_mutex;
  std::thread m_thread;
  bool m_running = true;
  std::atomic<bool> m_threadStarted{false};
  bool m_adcPresent = false;
  std::atomic<uint64_t> m_dropped{0};
  std::atomic<bool> m_dropReported{false};
  PersistentArray<double> m_referenceVector;
};

}  // namespace Ardmoor
