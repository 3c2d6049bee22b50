// The test OEM controller as a node of its own on a CAN bus: it sends from its address (which
// glenrick claims for the bridge's remote control function) without claiming it, takes what is
// sent there, and follows the address claims on the bus to find the bridge.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "sim/oem/oemCodec.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace SimOem {

class TOemNode {
public:
  using TRecorder = std::function<void(const std::string& line)>;

  TOemNode(uint8_t address, uint8_t bridgeAddress, TRecorder recorder);
  ~TOemNode();
  TOemNode(const TOemNode&) = delete;
  TOemNode& operator=(const TOemNode&) = delete;

  // Opens the CAN port and starts the data link; false with a line on standard error on failure.
  bool start(int32_t canPort);
  void stop();

  uint8_t address() const { return m_address; }
  uint8_t bridgeAddress() const { return m_bridge.load(); }
  // An OEM2 message (PGN 61184) to the bridge from the given source address, recorded unless
  // quiet; false when no message buffer was free.
  bool send(uint8_t source, const Bytes& data, bool quiet = false);
  // An address claim with the NAME from the address, which the node takes frames for from now on.
  void claim(uint8_t address, uint64_t name);
  // The request for address claims to everyone, so that claims made earlier are seen again.
  void requestClaims();

  // OEM2 messages received from the bridge with that first byte (-1: any), since the start.
  uint32_t received(int id);
  // Waits until count such messages have arrived; false when the time ran out or stop was called.
  bool waitReceived(int id, uint32_t count, int timeoutMs);
  // Waits for a message from the bridge, arriving from now on, whose decoded text holds the text.
  bool waitText(const std::string& text, int timeoutMs);
  // Ends every wait at once, and every later one too, as unsuccessful (the program is stopping).
  void cancelWaits();

private:
  void receiveLoop();
  bool sendPg(uint32_t pgn, uint8_t destination, uint8_t source, const Bytes& data, uint8_t priority);

  const uint8_t m_address;
  std::atomic<uint8_t> m_bridge;
  // The bridge's NAME, once it claimed the address it was expected at: other control functions of
  // the same maker and function (the terminal program) are not taken for it afterwards.
  const uint8_t m_expectedBridge;
  uint64_t m_bridgeName = 0;
  TRecorder m_record;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<int, uint32_t> m_counts;
  // The decoded texts of the latest messages, and how many arrived in all.
  std::deque<std::string> m_recent;
  uint64_t m_textCount = 0;
  std::set<uint8_t> m_ownAddresses;
  std::atomic<bool> m_stop{false};
  bool m_cancelled = false;  // guarded by m_lock
  TRtkMailbox m_transmit = nullptr;
  TRtkMailbox m_confirmation = nullptr;
  TRtkMailbox m_receive = nullptr;
  std::thread m_receiver;
  bool m_started = false;
};

// NAME of a controller: not self-configurable, industry group 2, function 128, the manufacturer
// code and the identity number.
uint64_t controllerName(uint16_t manufacturer, uint32_t identity);

}  // namespace SimOem
