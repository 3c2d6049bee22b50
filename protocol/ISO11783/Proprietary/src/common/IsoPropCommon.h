// The common layer of the proprietary ISOBUS protocol (PGN 0xEF00): the send gate, its own
// segmentation, the receive thread with its acceptance check, requests (200) with subscriptions
// and periodic sending, general responses (201) and the software version (203).
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/base/src/sockets/libbaseData.h"
#include "protocol/ISO11783/Proprietary/src/common/propSegments.h"
#include "protocol/ISO11783/base/src/host/isobusHost.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace IsoProp {

// Request types of message 200.
enum RequestType : uint8_t { RequestStop = 0, RequestOnce = 1, RequestSubscribe = 2, RequestPeriodic = 3 };

class Common {
public:
  // One periodic tick or requested send: the peer's handle and the message id. Handle 0xFFFE
  // is the transmit thread's stop mark.
  struct TTxMsg {
    uint16_t handle = 0xFFFE;
    uint8_t msgId = 0;
  };

  // A peer cannot make us send faster than this, nor keep more periodic entries than this.
  static constexpr uint16_t kMinPeriodMs = 100;
  static constexpr std::size_t kMaxPeriodicPerPeer = 16;

  Common(const std::string& name, Isobus::IsobusHost* host);
  Common(const Common&) = delete;
  Common& operator=(const Common&) = delete;
  virtual ~Common();

  virtual bool isRequestable(uint8_t msgId, uint8_t type, uint16_t interval);
  virtual void receiveMsg(const TIsoPg& pg);
  virtual void generalResponseMsg(uint16_t handle, uint8_t msgId, uint8_t code);
  virtual void sendRequestedMsg(const TTxMsg& msg);
  virtual bool isKnownPeer(uint16_t handle, const TIsoName& name);
  virtual bool acceptMsg(const TIsoPg& pg, const TIsoName& sourceName);

  bool sendMessage(uint16_t handle, const TByteBuffer& payload);
  bool sendGeneralResponse(uint16_t handle, uint8_t msgId, uint8_t code);
  bool sendRequest(uint16_t handle, uint8_t msgId, uint8_t type, uint16_t interval);
  bool handleRequest(uint16_t handle, uint8_t msgId, uint8_t type, uint16_t interval, bool force, bool sendResp);
  bool scheduleMsg(uint16_t handle, uint8_t msgId, uint16_t interval, bool force);
  void sendToSubscribers(uint8_t msgId);
  void setVersion(uint8_t major, uint8_t minor, uint8_t letter);
  bool sendSwVersion(uint16_t handle);
  bool isPrimaryObj(bool release);
  // Stops the receive and transmit threads and every periodic timer; the destructor calls it.
  // A subclass whose handlers use its own members calls it first in its own destructor.
  void shutdown();

  const std::string& getName() const { return m_name; }
  Isobus::IsobusHost* host() const { return m_host; }
  // Entries of the periodic table for a handle (tests and diagnostics).
  std::size_t periodicCount(uint16_t handle);
  bool isPeriodic(uint16_t handle, uint8_t msgId);
  bool isSubscribed(uint16_t handle, uint8_t msgId);

protected:
  bool isSourceAccepted(const TIsoPg& pg);

private:
  struct TRequest {
    uint16_t handle = 0xFFFE;
    std::unique_ptr<threadfunc::timer_template<TTxMsg>> timer;
  };
  using TRequestTable = std::map<uint8_t, std::list<TRequest>>;

  static void* receiveThreadEntry(void* self);
  static void* transmitThreadEntry(void* self);
  void receiveThread();
  void transmitThread();
  void handleSegment(const TIsoPg& pg);
  void addRequest(TRequestTable& table, uint16_t handle, uint8_t msgId, uint16_t interval);
  bool removeRequest(TRequestTable& table, uint16_t handle, uint8_t msgId);
  bool sendFrame(uint16_t handle, const std::vector<uint8_t>& data);

  Isobus::IsobusHost* m_host;
  std::string m_name;
  Isobus::TPgnList m_pgns;
  threadfunc::queue_template<TIsoPg> m_rxQueue;
  threadfunc::queue_template<TTxMsg> m_txQueue;
  threadfunc::TThreadHandle m_rxThread = 0;
  threadfunc::TThreadHandle m_txThread = 0;
  std::atomic<bool> m_txRunning{true};
  bool m_registered = false;
  std::mutex m_shutdownLock;
  threadfunc::mutex m_lock;  // segment counter and version
  TSegmentReassembler m_reassembly;  // receive thread only
  uint8_t m_segmentCounter = 0;
  uint8_t m_version[3] = {0, 0, 0x20};
  bool m_versionValid = false;
  std::mutex m_requestLock;  // the two request tables; never held while sending
  TRequestTable m_subscriptions;
  TRequestTable m_periodic;
  std::atomic<bool> m_manufacturerChecked{false};
};

}  // namespace IsoProp
