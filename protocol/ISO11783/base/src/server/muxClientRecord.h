// One multiplexer client's record in glenrick (DorezuDezez::ServerPrivate::ClientData): its
// receive mailbox and forwarding thread, its mirrors, its accepted PGNs (own and merged with its
// mirrors'), and the persisted initial address of its NAME.
//
// Network management holds the record by reference count (TNetmanClient) and delivers into its
// mailbox; the forwarding thread turns each message into a 1003 for the client and its mirrors.
// A delivery that finds nothing waiting and the client's socket free is forwarded at once by the
// delivering thread, as the socket layer writes a frame itself when nothing is queued: it saves
// the forwarding thread's wake-up on nearly every frame, and order is kept because the quick way
// is taken only while no message waits or is being forwarded. Stopping never waits on the thread
// from a socket-layer lock: stop() only marks the record, and the server's reaper joins the
// thread afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/sockets/proprietarySocketPacket.h"
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/claim/netmanTable.h"
#include "protocol/ISO11783/base/src/netman/msgRing.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace DorezuDezez {

class IsobusMuxServer;

namespace ServerPrivate {

class ClientData : public TNetmanClient {
public:
  ClientData(IsobusMuxServer& server, int index, const TIsoName& name, const std::string& cacheFolder);
  ~ClientData() override;
  ClientData(const ClientData&) = delete;
  ClientData& operator=(const ClientData&) = delete;

  int index() const { return m_index; }
  const TIsoName& name() const { return m_name; }
  int mirrorOf() const { return m_mirrorOf; }
  void setMirrorOf(int index) { m_mirrorOf = index; }
  // The handle the client speaks for: the main client's for a mirror, else its own.
  uint16_t cfHandle() const {
    const int main = m_mirrorOf;
    return static_cast<uint16_t>(main >= 0 ? main : m_index);
  }

  // Mailbox and forwarding thread; false when either cannot be made.
  bool startForwarding();
  // Marks the record stopped: deliveries are freed from now on and the thread ends at its next
  // message. Never waits.
  void stop();
  // Ends and joins the forwarding thread and frees what is left (the reaper, no lock held).
  void join();

  // TNetmanClient: the merged list decides; deliveries wait for room while the record runs.
  bool acceptsPgn(uint32_t pgn) override;
  void deliver(void* message) override;

  // Own list: true when the PGN was new. Rebuilds the merged list.
  bool acceptPgn(uint32_t pgn);
  bool ownAccepts(uint32_t pgn);
  void addMirror(int index);
  void removeMirror(int index);
  bool hasMirrors();
  std::vector<int> mirrors();
  // The merged list from the own lists of the given mirror records (called by the server).
  void rebuildMerged(const std::vector<std::vector<uint32_t>>& mirrorLists);
  std::vector<uint32_t> ownList();

  bool softwareIdSet = false;

  // The address this NAME held last (254 none), written behind.
  uint16_t initialAddress() const { return m_initialAddress; }
  void setInitialAddress(uint16_t address);

private:
  static void* forwardThread(void* self);
  void forward();
  // With m_forwarding held: the message as a 1003 in m_packet; its PGN.
  uint32_t encode(IsoMsgHandle message);
  // With m_forwarding held, on the forwarding thread: one message from the mailbox.
  void forwardOne(IsoMsgHandle message);
  // With m_forwarding held, on the forwarding thread: m_packet to that client, waiting for room.
  void sendEncoded(int index);
  // With m_forwarding held, on a delivering thread: forwards the message when that needs no wait
  // (true; the message is gone), else leaves it as it was (false).
  bool forwardNow(IsoMsgHandle message);

  IsobusMuxServer& m_server;
  const int m_index;
  const TIsoName m_name;
  std::atomic<int> m_mirrorOf{-1};
  std::unique_ptr<TMsgRing> m_mailbox;
  threadfunc::TThreadHandle m_thread = 0;
  std::atomic<bool> m_stopped{false};
  // Messages put into the mailbox and not yet forwarded: the quick way is closed while any is.
  std::atomic<uint32_t> m_pending{0};
  // Held while a message is forwarded, by the forwarding thread or a delivering thread; guards
  // m_packet. Delivering threads only try it, so no one ever waits here for a lower priority.
  std::mutex m_forwarding;
  // The 1003 being sent, reused for every message: its buffer is allocated once.
  ProprietarySocketPacket m_packet;

  threadfunc::mutex m_lock;  // guards the lists
  std::atomic<bool> m_anyMirror{false};  // m_mirrors is not empty: read without the lock per message
  std::vector<int> m_mirrors;
  std::vector<uint32_t> m_merged;
  std::vector<uint32_t> m_own;

  PersistentObjectPath m_persistent;
  uint16_t m_initialAddress = 254;
};

}  // namespace ServerPrivate
}  // namespace DorezuDezez
