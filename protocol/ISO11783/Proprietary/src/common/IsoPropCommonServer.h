// The server end of the proprietary protocol: clients connect with their NAME (207), are
// supervised by alive messages (208, 1100 ms), and the server announces itself (202) while it
// has room for a client.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "protocol/ISO11783/Proprietary/src/common/IsoPropCommon.h"

namespace IsoProp {

class CommonServer : public Common {
public:
  static constexpr int32_t kAliveTimeoutMs = 1100;
  static constexpr uint16_t kAnnouncePeriodMs = 200;

  CommonServer(Isobus::IsobusHost* host, const std::string& name, uint32_t maxClients);
  ~CommonServer() override;

  bool isRequestable(uint8_t msgId, uint8_t type, uint16_t interval) override;
  void receiveMsg(const TIsoPg& pg) override;
  void generalResponseMsg(uint16_t handle, uint8_t msgId, uint8_t code) override;
  void sendRequestedMsg(const TTxMsg& msg) override;
  bool isKnownPeer(uint16_t handle, const TIsoName& name) override;
  bool acceptMsg(const TIsoPg& pg, const TIsoName& sourceName) override;
  virtual void onClientConnected(uint16_t handle) = 0;
  virtual void onClientDisconnected(uint16_t handle, bool byClient) = 0;

  bool isClientConnected(uint16_t handle);
  void updateAnnouncement();
  bool sendServerName(uint16_t handle);
  bool isAnnouncing();

protected:
  // The caller holds the server mutex.
  unsigned connectedClientCount() const;
  // Stops everything that calls into the subclass: from here on received messages are ignored,
  // the layer's threads and the time-out thread are joined and the alive timers deleted. The
  // destructor calls it; a subclass calls it first in its own destructor.
  void stopServer();
  // The count of alive-timer starts of a client, and an expiry as its timer would post it: for
  // tests of an expiry that arrives late.
  uint32_t aliveStart(uint16_t handle);
  void postAliveExpiry(uint16_t handle, uint32_t start) { m_toutQueue.push(TAliveExpiry{handle, start}); }

private:
  // An alive expiry names the timer start it belongs to, so that one that was already queued
  // when the client renewed or reconnected does nothing.
  struct TAliveExpiry {
    uint16_t handle = 0xFFFE;
    uint32_t start = 0;
  };
  struct TClient {
    uint16_t handle = 0xFFFE;
    bool connected = false;
    uint32_t start = 0;
    std::unique_ptr<threadfunc::timer_template<TAliveExpiry>> aliveTimer;
  };

  static void* toutThreadEntry(void* self);
  void toutThread();
  void handleConnect(const TIsoPg& pg);
  void handleAlive(const TIsoPg& pg);
  void startAliveTimer(TClient& client);

  std::string m_serverName;
  uint32_t m_maxClients;
  std::map<uint16_t, TClient> m_clients;
  threadfunc::queue_template<TAliveExpiry> m_toutQueue;
  threadfunc::mutex m_serverLock;  // client table and announcing flag
  threadfunc::TThreadHandle m_toutThread = 0;
  bool m_announcing = false;
  std::atomic<bool> m_stopping{false};
  std::mutex m_stopLock;
  bool m_stopped = false;
};

}  // namespace IsoProp
