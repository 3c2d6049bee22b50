// Listening side of the socket message layer: accept thread, client slots and their reader threads.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"

// A program derives from the server, gives it a port and a fixed number of client slots and starts
// it on the loopback interface, or on all interfaces with global access. Each connected slot has
// its own connection threads and a reader thread, which answers pings, reports connects and
// disconnects and hands every other packet to handleRxPacket (index, packet). Every new connection
// makes the server send its application information (command 2) to all connected clients.
//
// Port 0 binds an ephemeral port; getPort tells which one after startServer.
//
// What a derived class must do: call stopServer() first in its own destructor, so that no accept
// or reader thread calls one of its hooks while it is being destroyed. A derived server still
// running when this base is destroyed is reported by threadfunc::reportLateStop (the test build
// aborts), then stopped. A plain ProprietarySocketServer stops itself.
//
// The application information a new connection receives comes from setApplicationInfo (the
// program hands in its version once at start-up) or, per server, setAppInfo; without either, the
// process name and version "0.00a" with an empty label.
class ProprietarySocketServer : public ProprietarySocketCommon {
public:
  struct TClientSlot {
    TClientSlot(int index, ProprietarySocketServer* owner);

    const int32_t index;
    std::atomic<bool> connected{false};
    // A reserved slot is not given to new connections.
    std::atomic<bool> reserved{false};
    TConnection connection;
    sockaddr_storage peerAddress{};
    socklen_t peerAddressLength = 0;
    ProprietarySocketServer* const owner;
    TPacketQueue rxQueue;
    TPacketQueue txQueue;
    TThreadHandle readerThread{};
    // Guards connected, the connection and the use of the queues for sending.
    threadfunc::mutex mutex;
    // Set while the transmit queue overflowed: packets for the slot are then dropped at once
    // instead of making every sender wait for a client that does not read.
    bool txOverrun = false;
    // Counts the connections the slot has held, so that a sender that waited without the mutex
    // never hands its packet to the next client of the slot.
    uint32_t generation = 0;
  };

  ProprietarySocketServer(int port, int slotCount);
  virtual ~ProprietarySocketServer();

  // Binds, listens and starts the accept thread. A port that cannot be bound ends the process with
  // status 1, as a service without its port cannot do its job.
  virtual bool startServer(bool globalAccess);
  // Stops accepting, ends every connection and joins every thread of the server. Idempotent.
  void stopServer();

  // Application receive hook, on the slot's reader thread. Keep the packet by setting the pointer to
  // null; whatever is left is deleted afterwards. The base version does nothing.
  virtual void handleRxPacket(int index, TPacket*& packet);
  // On the accept thread, for every new connection before it takes a slot: false closes the
  // connection at once (a server that admits only some peers). The base admits every peer.
  virtual bool acceptPeer(int fd, const sockaddr_storage& peer, socklen_t length);
  // On the slot's reader thread, after the client has been counted.
  virtual void clientConnected(int index);
  // On the slot's reader thread with the slot mutex held: it must not send to its own slot or to all.
  virtual void clientDisconnected(int index);

  // Queues the packet for one client, or for every connected client with index -1 (the first
  // connected slot gets the packet itself, the others copies). Ownership passes in every case; the
  // caller's pointer is set to null. Returns whether any client took it.
  bool sendPacket(int index, TPacket*& packet);
  // Sends copies; the caller keeps its packet. A client whose transmit side is idle gets the frame
  // written at once from the packet itself, without a copy.
  bool sendPacket(int index, const TPacket& packet);
  // What became of a packet handed to sendPacketNow.
  enum class TSendNow {
    Done,  // written, or a copy queued (or dropped with a connection that just failed)
    Busy,  // the client's transmit queue is full: nothing was done, sendPacket would have waited
    Gone,  // no client is connected in that slot: nothing was done
  };
  // sendPacket (index, const TPacket&) for one client without ever waiting, for a sender that has
  // a waiting path of its own: Busy instead of waiting for room in the client's queue.
  TSendNow sendPacketNow(int index, const TPacket& packet);
  bool sendPacket(TPacket*& packet) { return sendPacket(-1, packet); }
  bool sendPacket(const TPacket& packet) { return sendPacket(-1, packet); }
  // A packet of the command with the 16-bit value, least significant byte first.
  bool sendU16(int index, uint16_t command, uint16_t value);
  bool sendValue(int index, uint16_t command, uint16_t value) { return sendU16(index, command, value); }
  // Acknowledgement (command 100) when both values are set; otherwise nothing.
  bool sendCommand100(int index, const libbase::TParam<unsigned short>& command,
                      const libbase::TParam<unsigned short>& result);

  void setSlotReserved(int index, bool reserved);
  bool isClientConnected(int index) const;
  int getPort() const { return port_; }
  int getSlotCount() const { return slotCount_; }
  int getClientCount() const { return clientCount_; }
  // Senders waiting at this moment for room in a client's full transmit queue (they wait without
  // holding any lock of the server).
  int waitingSenders() const { return waitingSenders_; }

  // The application-information packet (command 2): process id (u32 little-endian), then name,
  // version and label as counted texts of at most 250 bytes each.
  static TPacket* makeAppInfoPacket(uint32_t processId, const std::string& name, const std::string& version,
                                    const std::string& label);

  // What every server of the process announces: an empty name means the process name, an empty
  // version "0.00a".
  static void setApplicationInfo(const std::string& name, const std::string& version, const std::string& label);
  // The same for this server only (it then ignores the process-wide information).
  void setAppInfo(const std::string& name, const std::string& version, const std::string& label);

protected:
  // The descriptor of a slot's current connection (-1 when idle), for derived servers that check
  // who is connected; stable while the slot's reader thread runs (clientConnected, handleRxPacket).
  int slotFd(int index) const;

  void waitForClient();
  void receive(int index);
  void sendAppInfo();
  // Consumes pings: a request is answered on the same slot, anything else under command 1 dropped.
  bool handleLayerPacket(int index, TPacket*& packet);

private:
  static void* acceptThread(void* self);
  static void* readerThread(void* slot);
  // Queues one packet for the slot's client (taking the slot mutex itself); deletes it when it
  // cannot be queued.
  bool pushToSlot(TClientSlot& slot, TPacket* packet);
  // Under the slot mutex, after a packet was taken: clears the overrun mark once the queue has
  // drained below half.
  void noteTaken(TClientSlot& slot);
  void acceptInto(TClientSlot& slot, int fd);

  TThreadHandle acceptThread_{};
  std::atomic<int32_t> listenFd_{-1};
  int32_t port_;
  const int32_t slotCount_;
  std::vector<std::unique_ptr<TClientSlot>> slots_;
  std::atomic<int32_t> clientCount_{0};
  std::atomic<int32_t> waitingSenders_{0};
  bool globalAccess_ = false;
  std::atomic<bool> started_{false};
  std::atomic<bool> stopping_{false};
  // Set by startServer when the object is of a derived class, whose hooks the threads call.
  bool derived_ = false;
  std::string className_;
  std::mutex appInfoLock_;
  bool ownAppInfo_ = false;
  std::string appName_;
  std::string appVersion_;
  std::string appLabel_;
};
