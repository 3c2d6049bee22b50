// Cyclic and on-change transmission for a socket server: a table of peers, messages sent every
// period or whenever their content changes, and acknowledgements awaited with a resend.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

// The deriving server answers two questions: whether a peer wants a message, and how a packet
// reaches it. Cyclic messages share one 50 ms tick; an on-change message awaits each peer's
// response for 1000 ms and is sent again, in its latest content, until the peer acknowledges it.
//
// Time enters through two operations, tick() and responseTimedOut(), which the interface's own
// timers and threads call; built without its own clock, the interface leaves both to the caller
// (tests drive it tick by tick).
class ProprietarySocketMessageInterface {
public:
  using TPacket = ProprietarySocketCommon::TPacket;

  enum TxCyclicTokens : int { TokenStop = 0, TokenTick = 1 };

  // A response wait that expired; peer -1000 ends the time-out thread.
  struct TPeerRespMsg {
    TPeerRespMsg() = default;
    TPeerRespMsg(int32_t peer_, uint16_t command_) : peer(peer_), command(command_) {}
    virtual ~TPeerRespMsg() = default;
    int32_t peer = 0;
    uint16_t command = 0;
  };

  struct TPeerData {
    virtual ~TPeerData() = default;
    uint32_t index = 10000;
    // One one-shot timer per awaited command, created on first use.
    std::map<uint16_t, std::unique_ptr<threadfunc::timer_template<TPeerRespMsg>>> responseTimers;
    // Commands whose response is awaited.
    std::map<uint16_t, bool> waiting;
    // Commands whose newer content was held back while a response was awaited.
    std::map<uint16_t, bool> heldBack;
  };

  static constexpr uint32_t kTickMs = 50;
  static constexpr uint32_t kResponseTimeoutMs = 1000;
  static constexpr int32_t kStopPeer = -1000;

  explicit ProprietarySocketMessageInterface(const std::string& name, bool ownClock = true);
  ProprietarySocketMessageInterface(const ProprietarySocketMessageInterface&) = delete;
  ProprietarySocketMessageInterface& operator=(const ProprietarySocketMessageInterface&) = delete;
  virtual ~ProprietarySocketMessageInterface();

  void peerConnected(uint32_t peer);
  void peerDisconnected(uint32_t peer);

  // Makes the command cyclic (the first call fixes the period, in whole ticks, at least one),
  // or replaces the packet of a cyclic command.
  void addCyclic(const TPacket& packet, uint32_t periodMs);
  // Sends to every interested peer when the content differs from the last packet of its command.
  void sendOnChange(const TPacket& packet);
  // The peer acknowledged the command. When a newer content was held back meanwhile, the peer
  // gets it now, so an acknowledgement of old content never leaves the peer behind.
  void responseReceived(uint32_t peer, uint16_t command);
  // peer -1 means every registered peer that wants the command.
  void send(int32_t peer, const TPacket& packet, bool await);

  // One tick of the cyclic clock: sends every cyclic message whose period divides the count.
  void tick();
  // A response wait ran out: the latest content goes to the peer again, awaiting a response.
  void responseTimedOut(int32_t peer, uint16_t command);

  uint32_t tickCount();

protected:
  virtual bool isMessageAllowed(uint32_t peer, uint16_t command) = 0;
  virtual void sendToPeer(uint32_t peer, const TPacket& packet) = 0;
  // Ends both threads; the deriving class calls it first in its destructor, so that no thread
  // calls its two operations while it is being destroyed. Calling it again does nothing.
  void stopMessageInterface();

private:
  struct TCyclic {
    uint32_t periodTicks = 0;
    TPacket packet;
  };

  static void* txCyclicThread(void* self);
  static void* respToutThread(void* self);
  // Under m_lock: starts the wait, or tells that one is running (the packet is then held back).
  bool beginWaitLocked(TPeerData& peer, uint16_t command);
  // Under m_lock: the own clock ticks only while a tick can send something, that is while a peer
  // is registered and a message is cyclic; a paused clock keeps its count.
  void updateClockLocked();

  const bool m_ownClock;
  threadfunc::mutex m_lock;
  threadfunc::queue_template<TxCyclicTokens> m_tickQueue;
  threadfunc::timer_template<TxCyclicTokens> m_tickTimer;
  threadfunc::TThreadHandle m_cyclicThread = 0;
  threadfunc::queue_template<TPeerRespMsg> m_timeoutQueue;
  threadfunc::TThreadHandle m_timeoutThread = 0;
  std::map<uint32_t, TPeerData> m_peers;
  uint32_t m_tickCount = 0;
  std::map<uint16_t, TCyclic> m_cyclic;
  std::map<uint16_t, TPacket> m_onChange;
  bool m_stopped = false;
  bool m_clockRunning = false;
};
