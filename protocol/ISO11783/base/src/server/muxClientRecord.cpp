// A client record: delivery into its mailbox, the forwarding thread, PGN lists and mirrors, and
// its persisted initial address.
#include "protocol/ISO11783/base/src/server/muxClientRecord.h"

#include <algorithm>
#include <cstdlib>

#include "base/src/settings/persistentValue.h"
#include "platform/linux/base/src/util/logSeam.h"

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"
#include "protocol/ISO11783/base/src/server/isobusMuxServer.h"

namespace DorezuDezez {
namespace ServerPrivate {

ClientData::ClientData(IsobusMuxServer& server, int index, const TIsoName& name, const std::string& cacheFolder)
    : m_server(server),
      m_index(index),
      m_name(name),
      m_persistent("InitialAdr_" + nameToHex(name), cacheFolder, 100, 10000,
                   persistentvalue::maximumTextBytes<unsigned short>()) {
  // Only a whole address (or 254, none) is taken; any other stored text is named in the log and
  // replaced by the address in force, so that a damaged file cannot steer the claim.
  const std::string& stored = m_persistent.getData();
  const uint64_t size = m_persistent.refusedBytes() != 0 ? m_persistent.refusedBytes() : stored.size();
  if (size == 0) return;
  unsigned short value = 0;
  if (m_persistent.refusedBytes() == 0 && persistentvalue::readWhole(stored, value) && value <= 254) {
    m_initialAddress = value;
    return;
  }
  LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                     "could not read an address from " << m_persistent.filePath() << " (" << size
                                                       << " bytes); writing it again with " << m_initialAddress);
  m_persistent.setData(std::to_string(m_initialAddress));
}

ClientData::~ClientData() {
  stop();
  join();
}

void ClientData::setInitialAddress(uint16_t address) {
  if (address == m_initialAddress) return;
  m_initialAddress = address;
  m_persistent.setData(std::to_string(address));
}

bool ClientData::startForwarding() {
  if (m_mailbox) return true;
  m_mailbox.reset(new TMsgRing(100));
  m_thread = threadfunc::ThreadCreate(23, &ClientData::forwardThread, this, 0, __FILE__, __LINE__,
                                      "mux_forward_" + std::to_string(m_index));
  return m_thread != 0;
}

void ClientData::stop() { m_stopped = true; }

void ClientData::join() {
  if (m_thread != 0) {
    // The thread wakes on a null handle; a full mailbox means it is not waiting and sees the mark.
    while (!m_mailbox->tryPut(nullptr)) {
      IsoMsgHandle dropped = nullptr;
      if (m_mailbox->tryGet(&dropped)) isoMsgFree(dropped);
    }
    threadfunc::threadJoin(m_thread);
    m_thread = 0;
  }
  // The mailbox itself stays until the record goes: network management may still hold the
  // record and deliver into it; what comes now is freed here or by the destructor.
  if (m_mailbox) {
    for (IsoMsgHandle left = nullptr; m_mailbox->tryGet(&left);) isoMsgFree(left);
  }
}

void* ClientData::forwardThread(void* self) {
  static_cast<ClientData*>(self)->forward();
  return nullptr;
}

bool ClientData::acceptsPgn(uint32_t pgn) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return std::binary_search(m_merged.begin(), m_merged.end(), pgn);
}

void ClientData::deliver(void* message) {
  if (!m_mailbox || m_stopped) {
    isoMsgFree(message);
    return;
  }
  if (m_pending.load(std::memory_order_acquire) == 0 && m_forwarding.try_lock()) {
    const bool done = m_pending.load(std::memory_order_acquire) == 0 && forwardNow(message);
    m_forwarding.unlock();
    if (done) return;
  }
  // A full mailbox holds network management back until the forwarding thread makes room; a
  // record that is being taken down frees the message instead.
  m_pending.fetch_add(1, std::memory_order_acq_rel);
  while (!m_mailbox->tryPut(message)) {
    if (m_stopped) {
      m_pending.fetch_sub(1, std::memory_order_acq_rel);
      isoMsgFree(message);
      return;
    }
    rtkDelay(1);
  }
}

uint32_t ClientData::encode(IsoMsgHandle message) {
  const IsoMsg* m = isoMsg(message);
  Isobus::Mux::MessageHeader h;
  h.pgn = m->pgn;
  h.length = m->length;
  h.sourceHandle = m->sourceHandle;
  h.destinationHandle = m->destinationHandle;
  h.sourceAddress = m->source;
  h.destinationAddress = m->destination;
  h.priority = m->priority;
  h.status = m->status;
  m_packet.setCommand(Isobus::Mux::CmdMessage);
  m_packet.payload().clear();
  Isobus::Mux::encode(h, isoMsgData(message), m_packet.payload());
  return m->pgn;
}

void ClientData::sendEncoded(int index) {
  if (m_server.sendPacketNow(index, m_packet) != IsobusMuxServer::TSendNow::Busy) return;
  // The client's queue is full: a copy waits for room the way every sender of the server does.
  m_server.sendToClient(index, new ProprietarySocketPacket(m_packet));
}

bool ClientData::forwardNow(IsoMsgHandle message) {
  // Mirrors and probes go the forwarding thread's way; so does a message for a client whose queue
  // is full, as only that thread may wait for room.
  if (m_stopped || m_anyMirror.load(std::memory_order_acquire) || isoMsgIsProbe(2, message)) return false;
  encode(message);
  if (m_server.sendPacketNow(m_index, m_packet) == IsobusMuxServer::TSendNow::Busy) return false;
  isoMsgFree(message);
  return true;
}

void ClientData::forward() {
  for (;;) {
    IsoMsgHandle message = m_mailbox->get();
    if (message == nullptr) return;
    {
      std::lock_guard<std::mutex> guard(m_forwarding);
      forwardOne(message);
    }
    m_pending.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void ClientData::forwardOne(IsoMsgHandle message) {
  if (m_stopped) {
    isoMsgFree(message);
    return;
  }
  if (isoMsgTurnProbe(2, message)) {
    m_server.netman().sendMessage(message, true);
    return;
  }
  const uint32_t pgn = encode(message);
  isoMsgFree(message);
  // Without mirrors (nearly always) no lock is taken per message.
  if (!m_anyMirror.load(std::memory_order_acquire)) {
    sendEncoded(m_index);
    return;
  }
  const std::vector<int> copy = mirrors();
  for (int mirror : copy) {
    if (m_server.mirrorAccepts(mirror, pgn)) sendEncoded(mirror);
  }
  if (copy.empty() || ownAccepts(pgn)) sendEncoded(m_index);
}

bool ClientData::acceptPgn(uint32_t pgn) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  auto at = std::lower_bound(m_own.begin(), m_own.end(), pgn);
  if (at != m_own.end() && *at == pgn) return false;
  m_own.insert(at, pgn);
  auto merged = std::lower_bound(m_merged.begin(), m_merged.end(), pgn);
  if (merged == m_merged.end() || *merged != pgn) m_merged.insert(merged, pgn);
  return true;
}

bool ClientData::ownAccepts(uint32_t pgn) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return std::binary_search(m_own.begin(), m_own.end(), pgn);
}

std::vector<uint32_t> ClientData::ownList() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_own;
}

void ClientData::rebuildMerged(const std::vector<std::vector<uint32_t>>& mirrorLists) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_merged = m_own;
  for (const auto& list : mirrorLists) m_merged.insert(m_merged.end(), list.begin(), list.end());
  std::sort(m_merged.begin(), m_merged.end());
  m_merged.erase(std::unique(m_merged.begin(), m_merged.end()), m_merged.end());
}

void ClientData::addMirror(int index) {
  if (index == m_index) return;
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  auto at = std::lower_bound(m_mirrors.begin(), m_mirrors.end(), index);
  if (at == m_mirrors.end() || *at != index) m_mirrors.insert(at, index);
  m_anyMirror.store(true, std::memory_order_release);
}

void ClientData::removeMirror(int index) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_mirrors.erase(std::remove(m_mirrors.begin(), m_mirrors.end(), index), m_mirrors.end());
  m_anyMirror.store(!m_mirrors.empty(), std::memory_order_release);
}

bool ClientData::hasMirrors() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return !m_mirrors.empty();
}

std::vector<int> ClientData::mirrors() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_mirrors;
}

}  // namespace ServerPrivate
}  // namespace DorezuDezez
