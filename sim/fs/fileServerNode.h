// The test file server as a node of its own on a CAN bus: claims its address, sends File Server
// Status every 2000 ms (unless silenced) and answers the requests addressed to it, through the
// project's data link and transport protocols.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim/fs/core/fileServerCore.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace SimFs {

class FileServerNode {
public:
  FileServerNode(FileServerCore& core, uint8_t address, uint64_t name);
  ~FileServerNode();
  FileServerNode(const FileServerNode&) = delete;
  FileServerNode& operator=(const FileServerNode&) = delete;

  // Opens the CAN port and starts the data link; false with a line on standard error on failure.
  bool start(int32_t canPort);
  void stop();
  void setSilent(bool silent) { m_silent = silent; }
  bool silent() const { return m_silent; }

private:
  void receiveLoop();
  void statusLoop();
  void send(uint32_t pgn, uint8_t destination, const std::vector<uint8_t>& data, uint8_t priority);
  void claimAddress();

  FileServerCore& m_core;
  uint8_t m_address;
  uint64_t m_name;
  std::mutex m_coreLock;
  std::atomic<bool> m_silent{false};
  std::atomic<bool> m_stop{false};
  std::mutex m_waitLock;
  std::condition_variable m_wake;
  TRtkMailbox m_transmit = nullptr;
  TRtkMailbox m_confirmation = nullptr;
  TRtkMailbox m_receive = nullptr;
  std::thread m_receiver;
  std::thread m_status;
  bool m_started = false;
};

}  // namespace SimFs
