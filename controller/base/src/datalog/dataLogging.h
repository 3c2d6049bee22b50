// The controller's sink for measurement records: each line, by its two-character record type,
// goes nowhere, to standard output or to one of two serial ports, written by a worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "controller/base/src/logging/spotSprayTrace.h"
#include "platform/linux/base/src/sockets/libbaseData.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"

// Record types: "00" console (always standard output), "01" regulation, "02" turn compensation,
// "03" gyroscope, "04" accelerometer, "05" spot-spraying traffic. A stream's device is "none"
// (the start value), "stdout", "/dev/ttyO1" or "/dev/ttyUSB0"; any other text counts as enabled
// but its lines go nowhere. Only those two serial devices are ever opened (below the device root),
// never as the controlling terminal, at 115200 baud raw.
class DataLogging {
public:
  static constexpr uint32_t kQueueCapacity = 10000;
  static constexpr uint32_t kMaxDumpedBytes = 512;

  static DataLogging& instance();

  DataLogging();
  DataLogging(const DataLogging&) = delete;
  DataLogging& operator=(const DataLogging&) = delete;
  // Lines still queued are dropped; the worker is joined and the ports closed.
  virtual ~DataLogging();

  // Queues a complete line (with its line end); waits while 10000 lines are queued.
  void log(const char* line);
  void log(const std::string& line);

  void setRegulationLogDevice(const std::string& device);
  void setNozzleVelocityCompensationLogDevice(const std::string& device);
  void setGyroDataLogDevice(const std::string& device);
  void setAccelerometerLogDevice(const std::string& device);
  void setSpotSprayLogDevice(const std::string& device);

  bool isRegulationLogEnabled();
  bool isNozzleVelocityCompensationLogEnabled();
  bool isGyroDataLogEnabled();
  bool isAccelerometerLogEnabled();
  bool isSpotSprayLogEnabled();

  // The server whose traffic is dumped while the spot-spray stream is enabled.
  void setSpotSprayServer(PulsaraTcpSocket::PulsaraServer* server);
  bool isDumping() { return m_trace.isRegistered(); }

  // Opens and sets up the serial port that the device names; other devices do nothing.
  void openLogPort(const std::string& device);

  // One "05," line of the traffic dump.
  static std::string dumpLine(int port, int client, const std::string& text,
                              const libbase::TParam<unsigned short>& command, const libbase::TData& payload);
  void dumpClientCommand(int port, int client, const std::string& text, const libbase::TParam<unsigned short>& command,
                         const libbase::TData& payload);

private:
  enum Stream { Regulation, Compensation, Gyro, Accelerometer, SpotSpray, StreamCount };

  static void* workThreadLauncher(void* self);
  void workThread();
  void writePort(int fd, const std::string& line);
  void setDevice(Stream stream, const std::string& device);
  bool isEnabled(Stream stream);
  // The descriptor slot of a serial device name (-1 while not open); null for any other name.
  int* portOf(const std::string& device);

  threadfunc::TThreadHandle m_worker = 0;
  threadfunc::queue_template<std::string> m_lines;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;    // devices and descriptors
  int m_firstPort = -1;
  int m_secondPort = -1;
  std::string m_devices[StreamCount];
  std::mutex m_openLock;  // one port set-up at a time
  ardmoor::SpotSprayTrace m_trace;
};
