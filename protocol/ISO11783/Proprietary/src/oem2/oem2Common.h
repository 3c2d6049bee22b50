// The OEM2 transport: proprietary-A messages (PGN 0xEF00, byte 0 the message id) received from
// accepted peers on a receive thread, sent through the bridge's own control function, and sent
// periodically by destination through a transmit thread fed by timers.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/host/isobusHost.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace IsoFriendly {

class Common {
public:
  // A transmit order: which message to build for which destination handle. {0xFFFE, 0} is the
  // empty order that wakes the transmit thread.
  struct TTxMsg {
    uint16_t destination = 0xFFFE;
    uint8_t messageId = 0;
  };

  static constexpr uint32_t kPgn = 0xEF00;
  static constexpr uint8_t kPriority = 6;
  static constexpr uint32_t kReceiveQueueSize = 100;
  static constexpr uint32_t kTransmitQueueSize = 100000;
  // Request types of handleRequest.
  static constexpr uint32_t kRequestOff = 0;
  static constexpr uint32_t kRequestPeriodic = 3;

  // Registers for the messages, which wait in the receive queue until start().
  Common(const std::string& name, Isobus::IsobusHost* host);
  Common(const Common&) = delete;
  Common& operator=(const Common&) = delete;
  virtual ~Common();

  // A message accepted from a peer (receive thread). The base only logs it.
  virtual void receiveMsg(const TIsoPg& pg);
  // Builds and sends the ordered message (transmit thread or a requester). The base only logs it.
  virtual bool transmitMsg(const TTxMsg& order);
  // Whether a destination, respectively the source of a message addressed to us, is accepted
  // although its NAME does not carry the maker's manufacturer code.
  virtual bool validateDestination(uint16_t handle, const TIsoName& name);
  virtual bool validateSource(uint16_t handle, const TIsoName& name);

  // Sends one message now on the calling thread; false when the destination is not accepted or
  // the host could not queue it.
  bool sendMessage(uint16_t destination, const std::vector<uint8_t>& data);
  // Interval above 0: the message at once and then every interval; 0 cancels it (nothing sent).
  void requestPeriodic(uint16_t destination, uint8_t messageId, uint16_t interval);
  bool handleRequest(uint16_t destination, uint8_t messageId, uint32_t type, uint16_t interval);

  // Starts the receive and transmit threads. The owner calls it once the whole object, its
  // subclasses included, is built: the threads call the subclass's operations. Calling it again,
  // or after shutdown(), does nothing.
  void start();

  // Stops the receive and transmit threads and every periodic timer. The destructor calls it; a
  // subclass whose transmit and receive operations use its own members calls it first in its own
  // destructor, so that no thread runs them on a half-destroyed object. Calling it again does
  // nothing.
  void shutdown();

  const std::string& name() const { return m_name; }
  Isobus::IsobusHost* host() const { return m_host; }
  // Periodic entries of an id, for diagnostics and tests: the destinations and whether each has
  // a running timer.
  std::vector<uint16_t> periodicDestinations(uint8_t messageId);
  bool isPeriodic(uint16_t destination, uint8_t messageId);

protected:
  // The peer check: the NAME carries the maker's manufacturer code.
  static bool isMakerName(const TIsoName& name);
  bool isValidDestination(uint16_t destination);
  bool isValidSource(const TIsoPg& pg);

private:
  struct TRequest {
    uint16_t destination = 0xFFFE;
    std::unique_ptr<threadfunc::timer_template<TTxMsg>> timer;
  };

  static void* receiveThreadEntry(void* self);
  static void* transmitThreadEntry(void* self);
  void receiveThread();
  void transmitThread();
  void addRequest(uint16_t destination, uint8_t messageId, uint16_t interval);
  bool removeRequest(uint16_t destination, uint8_t messageId);
  void checkOwnName();

  Isobus::IsobusHost* m_host;
  Isobus::TPgnList m_pgns;
  threadfunc::queue_template<TIsoPg> m_rxQueue;
  threadfunc::TThreadHandle m_rxThread = 0;
  threadfunc::TThreadHandle m_txThread = 0;
  std::atomic<bool> m_running{false};
  // Before the request map: no timer may outlive the queue it pushes into.
  threadfunc::queue_template<TTxMsg> m_txQueue;
  threadfunc::mutex m_requestLock;  // the request map; never held while sending
  std::map<uint8_t, std::list<TRequest>> m_requests;
  std::string m_name;
  bool m_registered = false;
  bool m_started = false;  // start() ran, or shutdown() did (guarded by the shutdown lock)
  std::mutex m_shutdownLock;
};

}  // namespace IsoFriendly
