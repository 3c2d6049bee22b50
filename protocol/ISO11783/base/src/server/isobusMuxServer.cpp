// The multiplexer server: registration and mirrors, the control-function commands, messages
// from clients to network management, address-table reports and the records' lifetime.
#include "protocol/ISO11783/base/src/server/isobusMuxServer.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "base/src/version/suiteVersion.h"
#include "platform/linux/base/src/util/timeHelpers.h"
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace DorezuDezez {

using ServerPrivate::ClientData;
namespace Mux = Isobus::Mux;

namespace {
// The most a BAM carries: a message to all cannot be longer.
constexpr uint32_t kMaxGlobalLength = 1785;
constexpr uint32_t kMaxDestinationLength = 117440505u;

double timeOfDay() { return timeToHhmmss(timeGetTimeOfDay()); }

void line(std::ostream& out, const std::string& text) {
  out << text;
  out.flush();
}
}  // namespace

IsobusMuxServer::IsobusMuxServer(int port, int slotCount, TNetman& netman, const Options& options)
    : ProprietarySocketServer(port, slotCount),
      m_netman(netman),
      m_options(options),
      m_slots(slotCount),
      m_records(static_cast<size_t>(slotCount)),
      m_peers(static_cast<size_t>(slotCount)),
      m_earlyManufacturers(static_cast<size_t>(slotCount)) {
  m_reaperThread = std::thread([this] {
    threadfunc::setThreadName("mux_reaper");
    reaper();
  });
}

IsobusMuxServer::~IsobusMuxServer() {
  // Network management outlives the server: its notifier must be done with the callback, which
  // sends through this server, before any part of the server goes.
  m_netman.detachCallback();
  stopServer();
  std::vector<Record> left;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (int i = 0; i < m_slots; ++i) {
      if (m_records[static_cast<size_t>(i)]) {
        m_netman.releaseCF(static_cast<uint16_t>(i));
        left.push_back(std::move(m_records[static_cast<size_t>(i)]));
      }
    }
  }
  {
    std::lock_guard<std::mutex> guard(m_reaperLock);
    for (Record& r : left) {
      r->stop();
      m_retired.push_back(std::move(r));
    }
    m_reaperStop = true;
  }
  m_reaperWake.notify_all();
  m_reaperThread.join();
}

void IsobusMuxServer::reaper() {
  std::unique_lock<std::mutex> lock(m_reaperLock);
  for (;;) {
    m_reaperWake.wait(lock, [this] { return m_reaperStop || !m_retired.empty(); });
    while (!m_retired.empty()) {
      Record record = std::move(m_retired.front());
      m_retired.pop_front();
      lock.unlock();
      record->join();
      record.reset();
      lock.lock();
    }
    if (m_reaperStop) return;
  }
}

IsobusMuxServer::Record IsobusMuxServer::recordOf(int index) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (index < 0 || index >= m_slots) return nullptr;
  return m_records[static_cast<size_t>(index)];
}

bool IsobusMuxServer::mirrorAccepts(int mirror, uint32_t pgn) {
  const Record r = recordOf(mirror);
  return r && r->ownAccepts(pgn);
}

void IsobusMuxServer::sendToClient(int index, TPacket* packet) { sendPacket(index, packet); }

void IsobusMuxServer::clientConnected(int index) {
  ProprietarySocketServer::clientConnected(index);
  const TPeerIdentity peer = peerIdentity(slotFd(index));
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_peers[static_cast<size_t>(index)] = peer;
    m_earlyManufacturers[static_cast<size_t>(index)].clear();
    if (!m_started) {
      m_started = true;
      m_netman.init([this](const Isobus::AdrTableEntry& entry) { tableCallback(entry); });
    }
  }
  m_netman.requestTableReport();
}

void IsobusMuxServer::clientDisconnected(int index) {
  std::lock_guard<std::mutex> guard(m_mutex);
  disconnectLocked(index);
  if (index >= 0 && index < m_slots) m_earlyManufacturers[static_cast<size_t>(index)].clear();
}

void IsobusMuxServer::destroyLocked(int index) {
  Record record = std::move(m_records[static_cast<size_t>(index)]);
  if (!record) return;
  record->stop();
  const int main = record->mirrorOf();
  if (main >= 0 && main < m_slots) {
    if (const Record& k = m_records[static_cast<size_t>(main)]) {
      k->removeMirror(index);
      setSlotReserved(main, k->hasMirrors());
      rebuildMergedLocked(k);
    }
  }
  {
    std::lock_guard<std::mutex> guard(m_reaperLock);
    m_retired.push_back(std::move(record));
  }
  m_reaperWake.notify_all();
}

void IsobusMuxServer::disconnectLocked(int index) {
  if (index < 0 || index >= m_slots) return;
  const Record record = m_records[static_cast<size_t>(index)];
  if (!record) return;
  if (record->hasMirrors()) {
    line(std::cout, "IsobusMuxServer::clientDisconnected() Client " + std::to_string(index) +
                        " is now a disconnected main-client\n");
    return;
  }
  const int main = record->mirrorOf();
  if (main < 0) m_netman.releaseCF(static_cast<uint16_t>(index));
  destroyLocked(index);
  line(std::cout, "IsobusMuxServer::clientDisconnected() Client " + std::to_string(index) +
                      " is now disconnected and destroyed\n");
  if (main >= 0 && main < m_slots) {
    const Record k = m_records[static_cast<size_t>(main)];
    if (k && !k->hasMirrors() && !isClientConnected(main)) {
      m_netman.releaseCF(static_cast<uint16_t>(main));
      destroyLocked(main);
      line(std::cout, "IsobusMuxServer::clientDisconnected() Client " + std::to_string(main) +
                          " is now disconnected and destroyed\n");
    }
  }
}

void IsobusMuxServer::rebuildMergedLocked(const Record& record) {
  std::vector<std::vector<uint32_t>> lists;
  for (int m : record->mirrors()) {
    if (m >= 0 && m < m_slots && m_records[static_cast<size_t>(m)]) lists.push_back(m_records[static_cast<size_t>(m)]->ownList());
  }
  record->rebuildMerged(lists);
}

// ---------------------------------------------------------------------------------------------

void IsobusMuxServer::handleRxPacket(int index, TPacket*& packet) {
  if (packet == nullptr || index < 0 || index >= m_slots) return;
  switch (packet->command()) {
    case Mux::CmdRegisterCF: registerCF(index, *packet); break;
    case Mux::CmdMessage: handleMessage(index, *packet); break;
    case Mux::CmdAcceptPGN:
    case Mux::CmdSetEcuIdNumber:
    case Mux::CmdAddSoftwareId:
    case Mux::CmdSetCertification:
    case Mux::CmdSetEcuId:
    case Mux::CmdSetProductId:
    case Mux::CmdSetFunctionalities:
    case Mux::CmdSetScanMode:
    case Mux::CmdAcceptManufacturer:
    case Mux::CmdSetDiagnosticProtocol: handleCfCommand(index, *packet); break;
    default: break;  // 1001, 1004 and unknown commands
  }
}

void IsobusMuxServer::registerCF(int i, const TPacket& packet) {
  Mux::RegisterCF reg;
  if (!Mux::decode(packet, reg)) return;
  uint16_t reply = Mux::kHandleNone;
  const std::string port = std::to_string(getPort());
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    const Record previous = m_records[static_cast<size_t>(i)];
    // A main client that keeps mirrors and registers its own NAME again stays their main client;
    // with another NAME it would have to leave the record its mirrors still use: refused.
    const bool keptMain = previous && previous->mirrorOf() < 0 && previous->hasMirrors();
    if (keptMain) {
      if (previous->name() == reg.name) {
        reply = static_cast<uint16_t>(i);
      } else {
        line(std::cerr, "IsobusMuxServer::handleRxPacket() Port: " + port + " CmdRegisterCF reports: Client " +
                            std::to_string(i) + " still serves its mirrors under another NAME\n");
      }
    } else {
      disconnectLocked(i);
      uint16_t h = m_netman.findCfByName(reg.name);
      const Isobus::AdrTableEntry found = m_netman.getEntry(h);
      const bool local = h < m_slots && found.getState() != Isobus::AdrTableEntry::StateFree;
      const bool offline = found.getState() == Isobus::AdrTableEntry::StateOffline;
      const TPeerIdentity& me = m_peers[static_cast<size_t>(i)];
      if (h == Mux::kHandleNone || (local && offline)) {
        Record record = std::make_shared<ClientData>(*this, i, reg.name, m_options.cacheFolder);
        const uint8_t preferred = record->initialAddress() <= 253 ? static_cast<uint8_t>(record->initialAddress())
                                                                   : reg.preferredAddress;
        const bool started = record->startForwarding();
        if (!started) line(std::cerr, "IsobusMuxServer: no forwarding for client " + std::to_string(i) + "\n");
        std::shared_ptr<TNetmanClient> sink;
        if (!reg.sendOnly) sink = record;
        if (m_netman.registerCF(static_cast<uint16_t>(i), preferred, reg.name, sink)) {
          m_records[static_cast<size_t>(i)] = record;
          reply = static_cast<uint16_t>(i);
          for (uint16_t code : m_earlyManufacturers[static_cast<size_t>(i)]) {
            m_netman.withTable([&](TNetmanTable& t) { return t.addManufacturer(static_cast<uint16_t>(i), code); });
          }
          line(std::cout, "IsobusMuxServer::handleRxPacket() Port: " + port + " CmdRegisterCF: Client " +
                              std::to_string(i) + " is now connected\n");
        } else {
          record->stop();
        }
      } else if (local && m_records[h] && m_records[h]->mirrorOf() < 0) {
        const TPeerIdentity& owner = m_peers[h];
        // Only a process of the main client's own user on this host may speak for its control
        // function; anyone else is refused as a NAME in use.
        const bool sameUser = me.loopback && owner.loopback && me.uidKnown && owner.uidKnown && me.uid == owner.uid;
        if (sameUser) {
          Record record = std::make_shared<ClientData>(*this, i, reg.name, m_options.cacheFolder);
          record->setMirrorOf(h);
          record->startForwarding();
          m_records[static_cast<size_t>(i)] = record;
          m_records[h]->addMirror(i);
          setSlotReserved(h, true);
          rebuildMergedLocked(m_records[h]);
          reply = h;
          line(std::cout, "IsobusMuxServer::handleRxPacket() Port: " + port + " CmdRegisterCF: Client " +
                              std::to_string(i) + " is now a mirror of " + std::to_string(h) + "\n");
        } else {
          line(std::cerr, "IsobusMuxServer::handleRxPacket() Port: " + port + " CmdRegisterCF reports: Client " +
                              std::to_string(i) + " may not mirror client " + std::to_string(h) +
                              " (another user or host)\n");
        }
      } else {
        char words[40];
        std::snprintf(words, sizeof words, "%08lx:%08lx", static_cast<unsigned long>(reg.name.getWord(1)),
                      static_cast<unsigned long>(reg.name.getWord(0)));
        line(std::cerr, "IsobusMuxServer::handleRxPacket() Port: " + port + " CmdRegisterCF reports: Client " +
                            std::to_string(i) + " NAME is already in use by another CF: " + std::to_string(h) + " " +
                            words + (local ? " Local" : " -") + (offline ? " offline" : " -") +
                            " TableSize: " + std::to_string(m_netman.tableSize()) + "\n");
        for (uint16_t handle : {static_cast<uint16_t>(i), h}) {
          const Isobus::AdrTableEntry e = m_netman.getEntry(handle);
          std::printf("%6.3f AdrTableInformation( %i, %s, %i, %08lX %08lX ) state: %u, owner: %p\n", timeOfDay(),
                      static_cast<int>(handle), e.isValid() ? "OK" : "NA", static_cast<int>(e.getAddress()),
                      static_cast<unsigned long>(e.getName().getWord(0)),
                      static_cast<unsigned long>(e.getName().getWord(1)), static_cast<unsigned>(e.getState()),
                      static_cast<void*>(this));
        }
        std::fflush(stdout);
      }
    }
  }
  sendValue(i, Mux::CmdRegisterCFReply, reply);
  m_netman.requestTableReport();
}

void IsobusMuxServer::handleMessage(int i, const TPacket& packet) {
  Mux::MessageHeader h;
  if (!Mux::decode(packet, h)) return;
  const Record record = recordOf(i);
  const uint16_t own = record ? record->cfHandle() : Mux::kHandleNone;
  if (h.sourceHandle != own && h.sourceHandle != Mux::kHandleNone) return;
  const uint32_t ceiling = std::min(h.destinationHandle == Mux::kHandleAll ? kMaxGlobalLength : kMaxDestinationLength,
                                    m_options.maxMessageLength);
  if (h.length > ceiling) {
    ++m_droppedMessages;
    line(std::cerr, "IsobusMuxServer::handleRxPacket() Port: " + std::to_string(getPort()) + " Client " +
                        std::to_string(i) + " CmdMessage of " + std::to_string(h.length) + " bytes for PGN " +
                        std::to_string(h.pgn) + " dropped: more than " + std::to_string(ceiling) + "\n");
    return;
  }
  // Room in the message pool is waited for a bounded time: a client must not hold its receive
  // thread for ever on a message the pool cannot take.
  IsoMsgHandle message = isoMsgAllocEx(h.length, 0, false);
  const int64_t begin = rtkTimeMs64();
  while (message == nullptr && rtkTimeMs64() - begin < m_options.allocationWaitMs) {
    rtkDelay(5);
    message = isoMsgAllocEx(h.length, 0, false);
  }
  if (message == nullptr) {
    ++m_droppedMessages;
    line(std::cerr, "IsobusMuxServer::handleRxPacket() Client " + std::to_string(i) + " CmdMessage of " +
                        std::to_string(h.length) + " bytes dropped: no room in the message pool\n");
    return;
  }
  IsoMsg* m = isoMsg(message);
  m->pgn = h.pgn;
  m->destinationHandle = h.destinationHandle;
  m->sourceHandle = h.sourceHandle;
  m->source = h.sourceAddress;
  m->destination = h.destinationAddress;
  m->priority = static_cast<uint8_t>(h.priority & 7);
  m->status = h.status;
  if (h.length > 0) std::memcpy(isoMsgData(message), packet.data() + Mux::kMessageHeaderSize, h.length);
  // Network management waits for room only while its sending thread moves: a client's receive
  // thread is not held for ever by a bus that takes no frames (it logs the give-up).
  if (!m_netman.sendMessage(message, true)) ++m_droppedMessages;
}

void IsobusMuxServer::handleCfCommand(int i, const TPacket& packet) {
  const Record record = recordOf(i);
  const uint8_t* p = packet.data();
  const size_t n = packet.size();
  if (!record) {
    // Kept until the registration, as the client cannot know when its handle comes.
    Mux::AcceptManufacturer code;
    if (packet.command() == Mux::CmdAcceptManufacturer && Mux::decode(p, n, code)) {
      std::lock_guard<std::mutex> guard(m_mutex);
      std::vector<uint16_t>& early = m_earlyManufacturers[static_cast<size_t>(i)];
      if (early.size() < NETMAN_MANUFACTURER_CAP && std::find(early.begin(), early.end(), code.code) == early.end()) {
        early.push_back(code.code);
      }
    }
    return;
  }
  const uint16_t handle = record->cfHandle();
  switch (packet.command()) {
    case Mux::CmdAcceptPGN: {
      Mux::AcceptPGN m;
      if (!Mux::decode(p, n, m)) return;
      std::lock_guard<std::mutex> guard(m_mutex);
      record->acceptPgn(m.pgn);
      // A mirror's list reaches its main client's filter at once.
      const int main = record->mirrorOf();
      if (main >= 0 && main < m_slots && m_records[static_cast<size_t>(main)]) rebuildMergedLocked(m_records[static_cast<size_t>(main)]);
      return;
    }
    case Mux::CmdSetEcuIdNumber: {
      Mux::SetEcuIdNumber m;
      if (!Mux::decode(p, n, m)) return;
      m_netman.withTable([&](TNetmanTable& t) {
        return t.setEcuId(handle, m.partNumber.c_str(), m.serialNumber, " ", " ", m.manufacturer.c_str(), " ");
      });
      return;
    }
    case Mux::CmdAddSoftwareId: {
      Mux::AddSoftwareId m;
      if (!Mux::decode(p, n, m)) return;
      ClientData& owner = record->mirrorOf() >= 0 && recordOf(record->mirrorOf()) ? *recordOf(record->mirrorOf()) : *record;
      if (m.text1.empty() && m.text2.empty()) {
        owner.softwareIdSet = false;
        m_netman.withTable([&](TNetmanTable& t) { return t.setSoftwareId(handle, true, std::string()); });
        return;
      }
      const bool first = !owner.softwareIdSet;
      owner.softwareIdSet = true;
      const std::string field = m.text1.empty() ? m.text2 : m.text1 + " " + m.text2;
      const std::string label = suiteVersionLabel();
      m_netman.withTable([&](TNetmanTable& t) {
        t.setSoftwareId(handle, false, field);
        if (first && label != field) t.setSoftwareId(handle, false, label);
        return 0;
      });
      return;
    }
    case Mux::CmdSetCertification: {
      Mux::SetCertification m;
      if (!Mux::decode(p, n, m)) return;
      TNetmanCertification c;
      c.year = m.year;
      c.revision = m.revision;
      c.laboratoryType = m.laboratoryType;
      c.laboratoryId = m.laboratoryId;
      c.certificationBits = m.certificationBits;
      c.referenceNumber = m.referenceNumber;
      m_netman.withTable([&](TNetmanTable& t) { return t.setCertification(handle, &c); });
      return;
    }
    case Mux::CmdSetEcuId: {
      Mux::SetEcuId m;
      if (!Mux::decode(p, n, m)) return;
      m_netman.withTable([&](TNetmanTable& t) {
        if (m.hasSerialText) {
          return t.setEcuIdText(handle, m.partNumber.c_str(), m.serialText.c_str(), m.location.c_str(), m.type.c_str(),
                                m.manufacturer.c_str(), m.hardwareId.c_str());
        }
        return t.setEcuId(handle, m.partNumber.c_str(), m.serialNumber, m.location.c_str(), m.type.c_str(),
                          m.manufacturer.c_str(), m.hardwareId.c_str());
      });
      return;
    }
    case Mux::CmdSetProductId: {
      Mux::SetProductId m;
      if (!Mux::decode(p, n, m)) return;
      m_netman.withTable(
          [&](TNetmanTable& t) { return t.setProductId(handle, m.code.c_str(), m.brand.c_str(), m.model.c_str()); });
      return;
    }
    case Mux::CmdSetFunctionalities: {
      if (n == 0 || n > 0xFFFF) return;
      m_netman.withTable([&](TNetmanTable& t) { return t.setFunctionalities(handle, p, static_cast<uint16_t>(n)); });
      return;
    }
    case Mux::CmdSetScanMode: {
      Mux::SetScanMode m;
      if (!Mux::decode(p, n, m)) return;
      if (m.identification <= 1) m_netman.setIdentificationRequests(m.identification == 1);
      if (m.refresh <= 2) m_netman.setRefresh(m.refresh, m.refresh == 2 ? m.periodSeconds : 10);
      return;
    }
    case Mux::CmdAcceptManufacturer: {
      Mux::AcceptManufacturer m;
      if (!Mux::decode(p, n, m)) return;
      m_netman.withTable([&](TNetmanTable& t) { return t.addManufacturer(handle, m.code); });
      return;
    }
    case Mux::CmdSetDiagnosticProtocol: {
      Mux::SetDiagnosticProtocol m;
      if (!Mux::decode(p, n, m)) return;
      m_netman.withTable([&](TNetmanTable& t) { return t.setDiagnosticProtocol(handle, m.value); });
      return;
    }
    default: return;
  }
}

void IsobusMuxServer::tableCallback(const Isobus::AdrTableEntry& entry) {
  const uint16_t h = entry.getHandle();
  if (entry.isValid() && h < m_slots) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const Record& r = m_records[h];
    if (r && r->mirrorOf() < 0 && entry.getAddress() < 254 && r->name() == entry.getName()) {
      r->setInitialAddress(entry.getAddress());
    }
  }
  Mux::AdrTableInformation info;
  info.handle = h;
  if (entry.isValid()) {
    info.address = static_cast<uint8_t>(entry.getAddress());
    info.name = entry.getName();
    info.state = 3;
    const Isobus::AdrTableEntry::Text ecu = entry.getEcuIdentification();
    const Isobus::AdrTableEntry::Text sw = entry.getSoftwareIdentification(false);
    const Isobus::AdrTableEntry::Text product = entry.getProductIdentification();
    if (ecu.data != nullptr) info.ecuIdentification.assign(ecu.data, ecu.length);
    if (sw.data != nullptr) info.softwareIdentification.assign(sw.data, sw.length);
    if (product.data != nullptr) info.productIdentification.assign(product.data, product.length);
  }
  TPacket* packet = Mux::makePacket(info);
  sendPacket(-1, packet);
}

}  // namespace DorezuDezez
