// Connecting side of the socket message layer: one server connection, its queues and reader thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/base/src/util/timeHelpers.h"
#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"

// A program derives from the client, connects to one server port, sends packets through a bounded
// transmit queue and receives, on the reader thread, every packet that the layer does not consume
// itself (ping replies and the server's application information) through handleRxPacket.
//
// Each connectSocket makes one attempt; retrying and reconnecting are the derived class's (or its
// owner's): after a lost connection a further connectSocket is all it takes. A derived class that
// overrides handleRxPacket calls closeSocket in its own destructor, so that the reader thread has
// ended before the derived part is gone; the base destructor closes a connection left open too.
class ProprietarySocketClient : public ProprietarySocketCommon {
public:
  // Connection flags and ping round-trip figures (seconds).
  struct TStatistics {
    uint8_t connected = 0;
    uint8_t closing = 0;
    uint8_t receiveRunning = 0;
    uint8_t aliveRunning = 0;
    double maxRoundTrip = 0;
    double sumRoundTrip = 0;
    uint32_t replyCount = 0;

    TStatistics() = default;
    // Field-wise difference a - b of the figures; the flags are cleared.
    TStatistics(const TStatistics& a, const TStatistics& b);
    void reset();
  };
  using TConnectionLostHook = void (*)(ProprietarySocketClient*);

  static constexpr uint32_t kAliveQueueSize = 10;
  static constexpr uint32_t kAlivePeriodMs = 1000;

  // A null host means "127.0.0.1".
  explicit ProprietarySocketClient(int port, const char* host = nullptr);
  virtual ~ProprietarySocketClient();

  // One connection attempt; returns whether the client is connected (true at once when it was).
  // After a lost connection the attempt first lets the ended connection go (as closeSocket(true)),
  // so a caller may simply try again until the server is back. False without a new attempt while
  // closing, after closeSocket(false), while a keep-alive routine still runs, while the ended
  // connection's reader thread is still in its connection-lost handling, and on that thread
  // itself. A failed address look-up is logged and gives false.
  virtual bool connectSocket();
  // Ends the connection and the reader thread and drops queued packets; with reopen false the
  // client refuses further connectSocket calls. Must not be called on the reader thread.
  void closeSocket(bool reopen);
  // Receive hook, on the reader thread. Keep the packet by setting the pointer to null; whatever is
  // left is deleted afterwards. The base version deletes the packet.
  virtual void handleRxPacket(TPacket*& packet);

  // Queues the packet; ownership passes in every case. A queued packet belongs to the transmit
  // thread; one that is not queued is deleted. The caller's pointer is set to null either way.
  // Blocking (tryOnly false) waits while the queue is full, but never on a connection that has
  // ended: without a connection the packet is dropped and false returned.
  bool sendPacket(TPacket*& packet, bool tryOnly = false);
  bool sendPacket(const TPacket& packet, bool tryOnly = false);
  // Acknowledgement (command 100): the answered command and a result code, both little-endian.
  // Sends nothing unless both values are set.
  bool sendCommand100(const libbase::TParam<unsigned short>& command, const libbase::TParam<unsigned short>& result);

  void setConnectionLostHook(TConnectionLostHook hook) { connectionLostHook_ = hook; }
  // Copies the state record into out (nothing for null or the record itself); reset clears the
  // round-trip figures afterwards.
  void copyStatistics(TStatistics* out, bool reset);
  bool isConnected() const { return connected_; }
  // Packets received from servers so far, the layer's own (ping replies, application
  // information) included: a client that watches whether its server still answers compares it.
  uint32_t receivedPackets() const { return receivedPackets_; }
  int getPort() const { return port_; }
  const std::string& getHost() const { return host_; }

  // The application information the server announced (empty until it arrived).
  TAppInfo serverInfo() const;
  std::string serverVersion() const;
  std::string serverVersionLabel() const;

  // The application information of every server that a client of this process is connected to.
  static std::list<TAppInfo>& connectionList();
  static threadfunc::mutex& connectionListMutex();
  static void copyConnectionList(std::list<TAppInfo>& out);
  static void printConnectionList();

  // Deletes every packet waiting in the receive and transmit queues.
  void flushQueues();
  // Waits in steps of 1 ms until the transmit queue is empty or ms (at least 1) passed.
  bool waitTxEmpty(int ms);
  // Packets waiting in the transmit queue (0: a send is written at once or queued without waiting).
  int32_t txQueueCount() { return txQueue_.count(); }

  // Whether the calling thread is this client's reader thread.
  bool onReaderThread() const;

  // Keep-alive: pings the server every second while connected and counts missing replies (it never
  // drops the connection for them). Runs on the calling thread until the connection ends; a derived
  // class that wants it runs it on a thread of its own.
  void sendAlive();

protected:
  // Called on the reader thread when a connection has ended, after the connected flag went down
  // and before the connection-lost hook: a derived class forgets there what only the ended
  // connection's server knew. Not called once closeSocket(false) was (the object may be on its
  // way out). It must not call closeSocket (it runs on the reader thread).
  virtual void onConnectionLost() {}
  // Reader thread body.
  void receive();
  // Consumes the layer's own commands (ping reply, application information).
  bool handleLayerPacket(TPacket*& packet);
  void handlePingReply();
  void handleAppInfo(const TPacket& packet);

private:
  static void* receiveThread(void* self);

  std::shared_ptr<TLink> currentLink();

  std::atomic<int32_t> fd_{-1};
  // Written by connectSocket and closeSocket only; senders take the link under linkLock_.
  TConnection connection_;
  std::mutex linkLock_;
  TThreadHandle receiveThread_{};
  const std::string host_;
  const int32_t port_;
  TPacketQueue rxQueue_;
  TPacketQueue txQueue_;
  TConnectionLostHook connectionLostHook_ = nullptr;
  threadfunc::queue_template<int> aliveQueue_;

  std::atomic<bool> connected_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> closedForGood_{false};  // closeSocket(false) was called
  std::atomic<bool> readerDone_{false};     // the reader thread has nothing left to do
  std::atomic<bool> receiveRunning_{false};
  std::atomic<bool> aliveRunning_{false};
  std::atomic<uint32_t> receivedPackets_{0};
  double maxRoundTrip_ = 0;
  double sumRoundTrip_ = 0;
  uint32_t replyCount_ = 0;
  threadfunc::mutex clientMutex_;
  // Serialises whole connection attempts, the release of an ended connection included.
  std::mutex connectLock_;

  TStopWatch roundTrip_;
  std::atomic<bool> pingOutstanding_{false};
  uint32_t missedPings_ = 0;
  std::atomic<bool> txOverrunReported_{false};

  TAppInfo server_;
  mutable threadfunc::mutex infoMutex_;
};
