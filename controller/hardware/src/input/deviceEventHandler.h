// The shared part of the input-event sensor drivers: the event device, one reader thread that
// hands every complete record to the driver, and the sensor's sysfs attributes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "controller/hardware/src/input/inputRecord.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

// A driver derives from this class beside its sensor base, implements handleEvent, calls
// startEventThread() as the last step of its constructor and stopEventThread() as the first
// step of its destructor: so no record reaches a driver that is not complete yet, or no longer.
// A device that cannot be opened leaves the object without a thread; the sysfs operations work
// all the same. Every path goes through the device root.
class DeviceEventHandler {
public:
  static constexpr int kWaitMs = 1000;         // one wait for a record
  static constexpr int kTimeOutWarnings = 5;   // consecutive time-out warnings at most
  static constexpr uint32_t kThreadPriority = 3;

  DeviceEventHandler(const std::string& sysfsFolder, const std::string& eventPath);
  DeviceEventHandler(const DeviceEventHandler&) = delete;
  DeviceEventHandler& operator=(const DeviceEventHandler&) = delete;
  // Stops the reader if the driver has not, then closes the device.
  virtual ~DeviceEventHandler();

  // The attribute's whole text as read (a trailing newline included); empty on failure.
  std::string readDevice(const std::string& attribute);
  // The attribute as a decimal integer; 0 when it cannot be read or holds none.
  int32_t readDeviceInt(const std::string& attribute);
  // Writes the text (or the value's decimal text) without a line end; false on failure.
  bool writeDevice(const std::string& attribute, const std::string& text);
  bool writeDevice(const std::string& attribute, int32_t value);

  bool isOpen() const { return m_descriptor >= 0; }
  bool isRunning() const { return m_running.load(); }
  const std::string& eventPath() const { return m_eventPath; }
  const std::string& sysfsFolder() const { return m_sysfsFolder; }

protected:
  // One complete record, on the reader thread.
  virtual void handleEvent(const InputRecord& record) = 0;

  void startEventThread();
  // Clears the running flag, wakes the reader wherever it waits and joins it; bounded in time.
  // Safe to call more than once.
  void stopEventThread();

private:
  static void* threadEntry(void* self);
  void eventThread();
  // Waits until the device is readable (1), the time is up (0), an error occurred (-1, errno
  // set) or a stop was asked for (-2). timeoutMs < 0 waits without a limit.
  int waitReadable(int timeoutMs);
  // Sleeps up to ms unless a stop comes first.
  void pause(int ms);

  std::string m_sysfsFolder;
  std::string m_eventPath;
  int m_descriptor = -1;
  int m_wake[2] = {-1, -1};  // a stop writes into [1]; the reader waits on [0] beside the device
  threadfunc::TThreadHandle m_thread = 0;
  std::atomic<bool> m_running{true};
  int m_timeOutCount = 0;
};

}  // namespace Ardmoor
