// Test support: a serial-port driver on a pseudo-terminal, whose other end plays the service computer.
#pragma once

#include "base/src/serial/comport.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class PtyComDriver {
public:
  PtyComDriver();
  ~PtyComDriver();
  PtyComDriver(const PtyComDriver&) = delete;
  PtyComDriver& operator=(const PtyComDriver&) = delete;

  // Opens the port on this line in ring mode and starts moving bytes between line and port.
  bool open(uint16_t port, uint16_t rxSize = 512, uint16_t txSize = 512);

  // The service computer's side.
  void send(const std::vector<uint8_t>& bytes);
  void send(const std::string& text);
  // Bytes that arrive within the time-out, at most `count` of them.
  std::vector<uint8_t> receive(size_t count, int timeoutMs = 2000);
  // Appends whatever has arrived, without waiting.
  void readAvailable(std::vector<uint8_t>& into);
  // Whatever arrives until the line has been quiet for quietMs.
  std::vector<uint8_t> receiveAll(int quietMs = 200);

  uint32_t lastBaudCode() const { return m_baud.load(); }

  static bool entry(ComDriverRequest* request, uint32_t handle);

private:
  static bool readByte(uint8_t* byte, uint32_t handle);
  static bool writeByte(uint8_t* byte, uint32_t handle);
  void service();

  int m_master = -1;  // the service computer's end
  int m_slave = -1;   // the terminal's end, driven by the port
  uint16_t m_port = 0;
  uint32_t m_index = 0;
  std::atomic<bool> m_txInFlight{false};
  std::atomic<bool> m_running{false};
  std::atomic<uint32_t> m_baud{0xFFFFFFFF};
  std::thread m_thread;
};
