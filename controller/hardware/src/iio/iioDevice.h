// Access to one Linux Industrial I/O (IIO) device: discovery by driver name, trigger, buffer
// length, scan elements, buffered reads from its node with a time-out, and single channel reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// One channel of the buffered scan: its name in the device's "scan_elements" folder without the
// "_en" ending ("in_voltage0"), and whether it is part of the scan.
struct IIOScanElement {
  std::string name;
  bool enabled = false;
};

// Discovery, trigger and buffer length run on a short set-up thread that the constructor starts;
// the client polls isReady() and touches the buffer only afterwards, always from one thread.
// readChannel() may be called from any thread. Every platform path goes through the device root.
// This class never interprets sample data.
class IIODevice {
public:
  enum TriggerType : uint32_t {
    TRIGGER_NONE = 0,
    TRIGGER_SYSFS = 1,
    TRIGGER_IRQ = 2,
    TRIGGER_HRTIMER = 3,
  };

  static constexpr size_t kReadSize = 80;         // bytes per buffered read at most
  static constexpr uint32_t kBufferLength = 80;   // scans
  static constexpr int kReadTimeoutMs = 100;
  static constexpr int kMaxDevices = 3;           // iio:device0 .. iio:device2 are searched
  static constexpr int kMaxTriggers = 256;        // bound of the trigger search

  IIODevice(const std::string& deviceName, uint32_t triggerType);
  IIODevice(const IIODevice&) = delete;
  IIODevice& operator=(const IIODevice&) = delete;
  // Waits for the set-up thread. The buffer and its node are left as they are.
  ~IIODevice();

  bool isReady() const { return m_ready.load(std::memory_order_acquire); }
  // Waits until the set-up thread has ended (ready or given up); from the client's thread.
  void waitForSetUp();

  // Disables the buffer (up to 3 attempts), then writes every element's "_en" attribute.
  void setScanElements(const IIOScanElement* elements, int count);
  // Enables the buffer and opens the node: 0 on success (also when already enabled), 1 on
  // failure. A node that cannot be opened is a failure: the next call writes the enable again
  // and retries the open.
  int enableBuffer();
  // Disables the buffer and closes the node: 0 on success (also when not enabled here), 1 on
  // failure.
  int disableBuffer();
  int setBufferLength(uint32_t length);
  // Enables the buffer when needed, waits up to 100 ms for data and reads at most 80 bytes into
  // buffer (which holds at least kReadSize bytes): 0 data read, 1 failure, 2 nothing arrived.
  int readBuffer(uint8_t* buffer);
  // The integer in the channel's "_raw" attribute; 0 when it cannot be read (warning logged).
  int readChannel(std::string channel);
  // Fires the sysfs trigger once: 0, or 1 after three failed attempts.
  int triggerDevice();

  // Set by the client after setScanElements(); enableBuffer() refuses while it is false.
  bool m_scanMaskSet = false;

  // What discovery found (empty until ready).
  std::string deviceId() const;
  std::string deviceDriverPath() const;
  std::string bufferReadPath() const;
  std::string triggerNowPath() const;

private:
  void threadRoutine();
  int findDevice();
  void createTimerTrigger();
  void createFileTrigger();
  void createTrigger(const std::string& triggerPrefix, const std::string& addTriggerPath, bool sysfs,
                     const char* function);
  void createThread();
  void terminateThread();
  // The paths are written by the set-up thread before it sets m_ready; read them only after
  // isReady() (or on the set-up thread).
  std::string readyPath(const std::string& path) const { return isReady() ? path : std::string(); }

  std::mutex m_mutex;  // held for the whole of the trigger creation
  std::thread m_thread;
  std::string m_deviceName;
  uint32_t m_triggerType;
  std::string m_deviceDriverPath;
  std::string m_bufferReadPath;
  std::string m_bufferEnablePath;
  std::string m_bufferLengthPath;
  std::string m_currentTriggerPath;
  std::string m_deviceId;
  std::string m_triggerNowPath;
  std::atomic<bool> m_ready{false};
  bool m_bufferEnabled = false;
  int m_bufferFd = -1;
  bool m_threadOk = true;
  bool m_threadCreated = false;
  bool m_bufferOpenErrorReported = false;
};
