// glenrick's multiplexer server: the TCP server of the multiplexer protocol (commands 1000 to
// 1013). Each client registers one control function by its NAME with network management, or
// becomes a mirror of the client that already speaks for that NAME; parameter groups flow both
// ways as 1003, every address-table change reaches every client as 1004, and the address each
// NAME held last is kept in the cache folder ("PersistentInitialAdr_<NAME>") for its next claim.
//
// Lock order: the server's mutex, then a record's mutex, then network management's lock. The
// socket layer calls clientDisconnected with the slot's mutex held, so a record is never joined
// there: it is handed to the reaper thread, which ends its forwarding thread without any lock.
//
// Safe forms: a mirror must come from loopback and from the same local user as its main client;
// 1011 is taken only from a registered client; a 1003 is checked against its payload and a
// ceiling before anything is allocated; 1012s that arrive before the registration are kept and
// applied after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "protocol/ISO11783/base/src/netman/netman.h"
#include "protocol/ISO11783/base/src/server/muxClientRecord.h"
#include "protocol/ISO11783/base/src/server/peerCredentials.h"

namespace DorezuDezez {

class IsobusMuxServer : public ProprietarySocketServer {
public:
  struct Options {
    std::string cacheFolder;           // where the initial addresses persist
    // The largest data length a client may send in one 1003 (besides the protocol's limits:
    // 1785 bytes to all, 117440505 to one destination).
    uint32_t maxMessageLength = 117440505u;
    // How long a 1003 waits for message-pool room before it is dropped.
    int32_t allocationWaitMs = 2000;
  };

  IsobusMuxServer(int port, int slotCount, TNetman& netman, const Options& options);
  ~IsobusMuxServer() override;

  void handleRxPacket(int index, TPacket*& packet) override;
  void clientConnected(int index) override;
  void clientDisconnected(int index) override;

  // Counters for tests and the shutdown line.
  uint32_t droppedMessages() const { return m_droppedMessages; }

  TNetman& netman() { return m_netman; }

  // For the records: the own accepted list of another client's record.
  bool mirrorAccepts(int mirror, uint32_t pgn);
  void sendToClient(int index, TPacket* packet);

private:
  using Record = std::shared_ptr<ServerPrivate::ClientData>;

  void registerCF(int index, const TPacket& packet);
  void handleMessage(int index, const TPacket& packet);
  void handleCfCommand(int index, const TPacket& packet);
  void tableCallback(const Isobus::AdrTableEntry& entry);
  // With the server mutex held.
  void disconnectLocked(int index);
  void destroyLocked(int index);
  void rebuildMergedLocked(const Record& record);
  Record recordOf(int index);
  void reaper();

  TNetman& m_netman;
  const Options m_options;
  const int m_slots;
  bool m_started = false;

  std::mutex m_mutex;  // the records, registration and disconnection
  std::vector<Record> m_records;
  std::vector<TPeerIdentity> m_peers;
  std::vector<std::vector<uint16_t>> m_earlyManufacturers;  // 1012s before a registration

  std::mutex m_reaperLock;
  std::condition_variable m_reaperWake;
  std::deque<Record> m_retired;
  bool m_reaperStop = false;
  std::thread m_reaperThread;

  std::atomic<uint32_t> m_droppedMessages{0};
};

}  // namespace DorezuDezez
