// Common base of the socket client and server: layer commands, connection threads and packet tracing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "sw_drv/RTkernel/linux/src/libbaseParam.h"
#include "platform/linux/base/src/sockets/libbaseData.h"
#include "platform/linux/base/src/sockets/proprietarySocketAppInfo.h"
#include "platform/linux/base/src/sockets/proprietarySocketPacket.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

// A TCP connection carries frames: total length (u32), command (u16), header length (u16), all
// big-endian, then the payload. Commands 1 (ping), 2 (application information) and 100
// (acknowledgement) belong to the layer; application protocols use 1000 and up.
//
// Each connection has a receive thread that reads frames into packets for a receive queue and a
// transmit thread that writes the packets of a transmit queue; the owner (client or server slot)
// runs a third, reader thread that takes packets from the receive queue.
class ProprietarySocketCommon {
public:
  using TPacket = ProprietarySocketPacket;
  using TAppInfo = ::TAppInfo;
  using TPacketQueue = threadfunc::queue_template<TPacket*>;
  using TThreadHandle = threadfunc::TThreadHandle;
  // (object, port, client index, text, command if any, payload)
  using TTraceCallback = std::function<void(const ProprietarySocketCommon&, int, int, const std::string&,
                                            const libbase::TParam<unsigned short>&, const libbase::TData&)>;

  enum : uint16_t { CmdPing = 1, CmdAppInfo = 2, CmdAck = 100, CmdFirstApplication = 1000 };

  static constexpr uint32_t kQueueSize = 100;
  static constexpr uint32_t kThreadPriority = 20;
  // Stacks of the layer's threads: the reader threads run the application's receive handlers.
  static constexpr uint32_t kConnectionStackSize = 64u * 1024u;
  static constexpr uint32_t kReaderStackSize = 256u * 1024u;
  // A peer that takes none of our bytes for this long is cut off, so that it cannot hold the
  // sender's queue (and with it every thread that sends to it) for ever.
  static constexpr uint32_t kDefaultSendTimeoutMs = 10000;

  // State shared by the threads and the senders of one connection (defined with the threads).
  struct TLink;

  // One connected socket: its two threads and the descriptor (-1 when idle).
  struct TConnection {
    TThreadHandle rxThread{};
    TThreadHandle txThread{};
    int32_t fd = -1;
    std::shared_ptr<TLink> link;
  };

  // What became of a packet offered to a connection.
  enum class TOffer {
    Sent,    // written at once by the calling thread; deleted
    Queued,  // in the transmit queue; belongs to the transmit thread
    Full,    // the transmit queue is full; the caller keeps the packet
    Closed,  // the connection has ended or failed; deleted
  };

  explicit ProprietarySocketCommon(int port);
  virtual ~ProprietarySocketCommon();
  ProprietarySocketCommon(const ProprietarySocketCommon&) = delete;
  ProprietarySocketCommon& operator=(const ProprietarySocketCommon&) = delete;

  // "port_" and the port given at construction; every thread of the object carries it.
  const std::string& getName() const { return name_; }

  // Installs the built-in tracer (replacing the previous one): one line per traced packet on
  // `stream`, with up to maxBytes payload bytes.
  void setTrace(uint32_t maxBytes, std::ostream& stream);
  uint32_t addTraceCallback(TTraceCallback callback);
  void removeTraceCallback(uint32_t id);
  // Calls every callback in ascending id order, outside the lock.
  void callTraceCallbacks(int port, int client, const std::string& text, const libbase::TParam<unsigned short>& command,
                          const libbase::TData& payload) const;
  static void tracePacket(const ProprietarySocketCommon& object, int port, int client, const std::string& text,
                          const libbase::TParam<unsigned short>& command, const libbase::TData& payload);

  // Largest payload accepted from the peer; a larger announced frame ends that connection.
  // Applies to connections started afterwards.
  void setMaxPayload(uint32_t bytes) { maxPayload_ = bytes; }
  uint32_t maxPayload() const { return maxPayload_; }
  // How long a send may make no progress before the connection is ended (0: wait for ever).
  // Applies to connections started afterwards.
  void setSendTimeout(uint32_t ms) { sendTimeoutMs_ = ms; }
  uint32_t sendTimeout() const { return sendTimeoutMs_; }

  // Starts the receive and transmit threads of a connected socket. The queues belong to the caller.
  TConnection startConnection(int fd, TPacketQueue& rxQueue, TPacketQueue& txQueue);
  // Ends a connection and waits for its two threads; the descriptor is closed. Must not run on
  // those threads. A record with descriptor -1 is left alone.
  void closeConnection(TConnection& connection);
  // Hands a packet to a connection without ever waiting. When nothing is queued or being written,
  // the frame is written at once from the calling thread as far as the socket takes it without
  // waiting (the transmit thread finishes the rest); otherwise it joins the transmit queue.
  // Frames leave in the order they were offered.
  static TOffer offerPacket(TConnection& connection, TPacket*& packet) { return offerPacket(connection.link, packet); }
  static TOffer offerPacket(const std::shared_ptr<TLink>& link, TPacket*& packet);
  // The same for a packet the caller keeps: written from the packet itself where it can be, a heap
  // copy only when it has to join the transmit queue. Full leaves nothing behind.
  static TOffer offerCopy(const std::shared_ptr<TLink>& link, const TPacket& packet);

  static size_t receiveChunk(int fd, void* buffer, size_t n);

  // Deletes every packet waiting in a queue.
  static void flushQueue(TPacketQueue& queue);

protected:
  static void* processRx(void* start);
  // The common step of offerPacket and offerCopy: owned is the heap packet itself (consumed unless
  // the result is Full) or null (a copy is queued when one is needed).
  static TOffer offer(TLink* link, const TPacket& packet, TPacket* owned);
  static void* processTx(void* start);

private:
  uint32_t maxTraceBytes_ = 0;
  uint32_t lastCallbackId_ = 0;
  std::map<uint32_t, TTraceCallback> traceCallbacks_;
  std::ostream* traceStream_;
  uint32_t tracerId_ = 0;
  const std::string name_;
  mutable std::mutex traceLock_;
  std::atomic<bool> tracing_{false};
  std::atomic<uint32_t> maxPayload_{ProprietarySocketPacket::kDefaultMaxPayload};
  std::atomic<uint32_t> sendTimeoutMs_{kDefaultSendTimeoutMs};
};
