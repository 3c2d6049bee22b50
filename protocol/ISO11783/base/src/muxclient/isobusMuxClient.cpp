// Multiplexer client: registration sequence, accepted PGNs, control-function commands, sending and the receive path.
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/util/timeHelpers.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

namespace DorezuDezez {

namespace {

constexpr uint32_t kPgnRequest = 0xEA00;
constexpr uint32_t kPgnAck = 0xE800;
constexpr uint32_t kPgnWsMaster = 0xFE0D;
constexpr uint32_t kPgnWsMember = 0xFE0C;
constexpr uint32_t kPgnEcuId = 0xFDC5;
constexpr uint32_t kPgnSoftwareId = 0xFEDA;

// A null text is an absent one.
std::string text(const char* t) { return t == nullptr ? std::string() : std::string(t); }

}  // namespace

IsobusMuxClient::IsobusMuxClient(int port, const char* host)
    : ProprietarySocketClient(port, host),
      nameQuerySlot([this](unsigned short index, TIsoName& name) { name = getName(index); }),
      indexQuerySlot([this](const TIsoName& name, unsigned short& index) { index = findIndexByName(name); }) {
  for (uint32_t i = 0; i < kTableSize; ++i) table_[i].setHandle(static_cast<uint16_t>(i));
}

IsobusMuxClient::~IsobusMuxClient() {
  // The reader thread calls into this object: it must end before the members go.
  closeSocket(false);
  std::lock_guard<threadfunc::mutex> lock(heldMutex_);
  for (TMuxPacket* p : heldPackets_) delete p;
  heldPackets_.clear();
}

// ---------------------------------------------------------------- registration and acceptance

bool IsobusMuxClient::registerCf(const TIsoName& name, uint8_t preferredAddress) {
  acceptPgn(kPgnRequest);
  return registerCfSend(name, preferredAddress, false);
}

bool IsobusMuxClient::registerCfSend(const TIsoName& name, uint8_t preferredAddress, bool sendOnly) {
  if (!connectSocket()) return false;
  Isobus::Mux::RegisterCF m;
  m.name = name;
  m.preferredAddress = preferredAddress;
  m.sendOnly = sendOnly;
  TMuxPacket* packet = Isobus::Mux::makePacket(m);
  sendPacket(packet, false);
  return true;
}

bool IsobusMuxClient::acceptPgn(uint32_t pgn) {
  {
    std::lock_guard<threadfunc::mutex> lock(registrationMutex_);
    auto it = std::lower_bound(acceptedPgns_.begin(), acceptedPgns_.end(), pgn);
    if (it != acceptedPgns_.end() && *it == pgn) return true;
    acceptedPgns_.insert(it, pgn);
  }
  return sendAcceptPgn(pgn);
}

bool IsobusMuxClient::sendAcceptPgn(uint32_t pgn) {
  if (!connectSocket()) return false;
  Isobus::Mux::AcceptPGN m;
  m.pgn = pgn;
  TMuxPacket* packet = Isobus::Mux::makePacket(m);
  return sendPacket(packet, false);
}

bool IsobusMuxClient::hasPgn(uint32_t pgn) const {
  std::lock_guard<threadfunc::mutex> lock(registrationMutex_);
  return std::binary_search(acceptedPgns_.begin(), acceptedPgns_.end(), pgn);
}

void IsobusMuxClient::addPgnQueue(uint32_t pgn, const TPgnRegistration& registration) {
  {
    std::lock_guard<threadfunc::mutex> lock(registrationMutex_);
    pgnMap_.emplace(pgn, registration);
  }
  if (isRegistered()) sendAcceptPgn(pgn);
}

void IsobusMuxClient::removePgnQueue(uint32_t pgn, const TPgnRegistration& registration) {
  std::lock_guard<threadfunc::mutex> lock(registrationMutex_);
  auto range = pgnMap_.equal_range(pgn);
  for (auto it = range.first; it != range.second;) {
    if (it->second.packetQueue == registration.packetQueue && it->second.pgQueue == registration.pgQueue) {
      std::cout << "IsobusMuxClient::removePgnQueue() removing pgn " << pgn << std::endl;
      it = pgnMap_.erase(it);
    } else {
      ++it;
    }
  }
}

void IsobusMuxClient::handleRegistrationReply(const TMuxPacket& packet) {
  if (packet.size() < 2) return;
  const uint16_t handle = packet.payload().getU16LE(0);
  cfHandle_ = handle;
  if (handle == IsoHandle::kNone) return;

  for (uint32_t pgn : {kPgnWsMaster, kPgnWsMember, kPgnEcuId, kPgnSoftwareId}) sendAcceptPgn(pgn);
  registered_ = 1;
  onRegistered();

  std::vector<uint32_t> accepted;
  std::vector<uint32_t> mapped;
  {
    std::lock_guard<threadfunc::mutex> lock(registrationMutex_);
    accepted = acceptedPgns_;
    for (const auto& entry : pgnMap_) mapped.push_back(entry.first);
  }
  for (uint32_t pgn : accepted) sendAcceptPgn(pgn);
  for (uint32_t pgn : mapped) sendAcceptPgn(pgn);

  std::lock_guard<threadfunc::mutex> lock(heldMutex_);
  for (TMuxPacket*& held : heldPackets_) sendPacket(held, false);
  heldPackets_.clear();
}

// ---------------------------------------------------------------- control-function information

bool IsobusMuxClient::sendCfCommand(TMuxPacket* packet, bool hold) {
  std::unique_lock<threadfunc::mutex> lock(heldMutex_);
  keepInSessionLocked(*packet);
  // Checked under the lock that the flush takes, so a packet built while the registration
  // answer is being handled is either flushed or sent here, never left behind.
  if (hold && !isRegistered()) {
    heldPackets_.push_back(packet);
    return true;
  }
  lock.unlock();
  return sendPacket(packet, false);
}

void IsobusMuxClient::keepInSessionLocked(const TMuxPacket& packet) {
  const uint16_t command = packet.command();
  auto same = [command](const TMuxPacket& kept) { return kept.command() == command; };
  if (command == CmdAddSoftwareId) {
    Isobus::Mux::AddSoftwareId m;
    // The daemon starts its list again: what came before is no longer its state.
    if (Isobus::Mux::decode(packet.data(), packet.size(), m) && m.text1.empty() && m.text2.empty())
      session_.erase(std::remove_if(session_.begin(), session_.end(), same), session_.end());
  } else if (command == CmdAcceptManufacturer) {
    for (const TMuxPacket& kept : session_)
      if (kept.command() == command && kept.payload().bytes() == packet.payload().bytes()) return;
  } else {
    session_.erase(std::remove_if(session_.begin(), session_.end(), same), session_.end());
  }
  session_.push_back(packet);
}

size_t IsobusMuxClient::sessionCommandCount() const {
  std::lock_guard<threadfunc::mutex> lock(heldMutex_);
  return session_.size();
}

void IsobusMuxClient::onConnectionLost() {
  registered_ = 0;
  cfHandle_ = IsoHandle::kNone;
  {
    std::lock_guard<threadfunc::mutex> lock(heldMutex_);
    for (TMuxPacket* p : heldPackets_) delete p;
    heldPackets_.clear();
    for (const TMuxPacket& kept : session_) heldPackets_.push_back(new TMuxPacket(kept));
  }
  forgetAddressTable();
}

bool IsobusMuxClient::sendCfStrings2(const char* a, const char* b) {
  if (!connectSocket()) return false;
  Isobus::Mux::AddSoftwareId m;
  m.text1 = text(a);
  m.text2 = text(b);
  return sendCfCommand(Isobus::Mux::makePacket(m), true);
}

bool IsobusMuxClient::sendCfRecord(const TCfCertificationRecord* record) {
  if (!connectSocket() || record == nullptr) return false;
  Isobus::Mux::SetCertification m;
  m.year = record->year;
  m.revision = record->revision;
  m.laboratoryType = record->laboratoryType;
  m.laboratoryId = record->laboratoryId;
  m.certificationBits = record->certificationType;
  m.referenceNumber = record->referenceNumber;
  return sendCfCommand(Isobus::Mux::makePacket(m), true);
}

bool IsobusMuxClient::sendCfStrings5(const char* a, const char* f, const char* b, const char* c, const char* d,
                                     const char* e) {
  if (!connectSocket()) return false;
  Isobus::Mux::SetEcuId m;
  m.partNumber = text(a);
  m.manufacturer = text(b);
  m.location = text(c);
  m.type = text(d);
  m.hardwareId = text(e);
  m.hasSerialText = true;
  m.serialText = text(f);
  return sendCfCommand(Isobus::Mux::makePacket(m), true);
}

bool IsobusMuxClient::sendCfStrings5(const char* a, unsigned long f, const char* b, const char* c, const char* d,
                                     const char* e) {
  char serial[32];
  std::snprintf(serial, sizeof serial, "%08lu", f);
  return sendCfStrings5(a, serial, b, c, d, e);
}

bool IsobusMuxClient::sendCfStrings3(const char* a, const char* b, const char* c) {
  if (!connectSocket()) return false;
  Isobus::Mux::SetProductId m;
  m.code = text(a);
  m.brand = text(b);
  m.model = text(c);
  return sendCfCommand(Isobus::Mux::makePacket(m), true);
}

bool IsobusMuxClient::sendCfData(const uint8_t* bytes, uint16_t length) {
  if (!connectSocket()) return false;
  Isobus::Mux::SetFunctionalities m;
  if (bytes != nullptr) m.data.assign(bytes, bytes + length);
  return sendCfCommand(Isobus::Mux::makePacket(m), true);
}

bool IsobusMuxClient::sendCfFlag(uint8_t flag) {
  if (!connectSocket()) return false;
  Isobus::Mux::SetDiagnosticProtocol m;
  m.value = flag;
  return sendCfCommand(Isobus::Mux::makePacket(m), true);
}

bool IsobusMuxClient::sendCfMode(uint32_t mode, uint16_t value) {
  if (!connectSocket()) return false;
  static const uint8_t pairs[6][2] = {{1, 255}, {0, 255}, {255, 1}, {255, 2}, {255, 0}, {1, 2}};
  Isobus::Mux::SetScanMode m;
  m.identification = mode < 6 ? pairs[mode][0] : 0;
  m.refresh = mode < 6 ? pairs[mode][1] : 0;
  m.periodSeconds = value;
  return sendCfCommand(Isobus::Mux::makePacket(m), false);
}

bool IsobusMuxClient::sendCfValue(uint16_t value) {
  if (!connectSocket()) return false;
  Isobus::Mux::AcceptManufacturer m;
  m.code = value;
  // The daemon ignores a 1012 before registration: it is held like the other control-function
  // commands, otherwise the accepted manufacturer would be lost.
  return sendCfCommand(Isobus::Mux::makePacket(m), true);
}

// ---------------------------------------------------------------- sending parameter groups

TMuxPacket* IsobusMuxClient::buildTxPacket(uint8_t priority, uint16_t destination, uint32_t pgn, uint32_t length,
                                           const uint8_t* data, uint8_t status) const {
  Isobus::Mux::MessageHeader h;
  h.pgn = pgn;
  h.length = data == nullptr ? 0 : length;
  h.sourceHandle = getCfHandle();
  h.destinationHandle = destination;
  h.sourceAddress = 254;
  h.destinationAddress = 254;
  h.priority = priority;
  h.status = status;
  auto* packet = new TMuxPacket(CmdMessage);
  Isobus::Mux::encode(h, data, packet->payload());
  return packet;
}

bool IsobusMuxClient::send(uint8_t priority, uint16_t destination, uint32_t pgn, uint32_t length, const uint8_t* data,
                           uint8_t status, bool nonBlocking) {
  TMuxPacket* packet = buildTxPacket(priority, destination, pgn, length, data, status);
  return sendPacket(packet, nonBlocking);
}

bool IsobusMuxClient::send(const TIsoPg& pg, bool nonBlocking) {
  return send(pg.priority, pg.destination, pg.pgn, pg.length(), pg.data.empty() ? nullptr : pg.data.data(), pg.status,
              nonBlocking);
}

bool IsobusMuxClient::send(const TIsoMsgRef& msg, bool nonBlocking) {
  return send(msg.priority, msg.destination, msg.pgn, msg.length, msg.data, msg.status, nonBlocking);
}

bool IsobusMuxClient::sendAck(bool negative, uint16_t destination, uint8_t groupFunction, uint8_t address,
                              uint32_t pgn, bool nonBlocking) {
  if (pgn == kPgnAck) return false;
  const uint8_t data[8] = {static_cast<uint8_t>(negative ? 1 : 0), groupFunction, 0xFF, 0xFF, address,
                           static_cast<uint8_t>(pgn), static_cast<uint8_t>(pgn >> 8), static_cast<uint8_t>(pgn >> 16)};
  return send(6, destination, kPgnAck, 8, data, 0, nonBlocking);
}

bool IsobusMuxClient::sendLocal(uint8_t priority, uint16_t destination, uint32_t pgn, uint32_t length,
                                const uint8_t* data, uint8_t status) {
  if (status == 0) return false;
  TMuxPacket* packet = buildTxPacket(priority, destination, pgn, length, data, status);
  handleRxMessage(packet);
  delete packet;
  return true;
}

// ---------------------------------------------------------------- receive path

void IsobusMuxClient::handleRxPacket(TMuxPacket*& packet) {
  if (packet == nullptr) return;
  switch (packet->command()) {
    case CmdRegisterCF:
      CDEBUG_LOGF(LEV_DEBUG, "cDefault", "IsobusMuxClient::HandleRxPacket( %p ) CmdRegisterCF: Unexpected command",
                  static_cast<void*>(packet));
      break;
    case CmdRegisterCFReply:
      handleRegistrationReply(*packet);
      break;
    case CmdAcceptPGN:
      CDEBUG_LOGF(LEV_WARNING, "cDefault", "IsobusMuxClient::HandleRxPacket( %p ) CmdAcceptPGN: Unexpected command",
                  static_cast<void*>(packet));
      break;
    case CmdMessage:
      handleRxMessage(packet);
      break;
    case CmdAdrTableInformation:
      handleAdrTableInformation(*packet);
      break;
    default:
      break;
  }
}

void IsobusMuxClient::noteRxDrop(const char* where) {
  ++droppedRx_;
  if (!dropReported_.exchange(true))
    CDEBUG_LOGF(LEV_WARNING, "cDefault", "IsobusMuxClient: %s full, received message dropped (%llu so far)", where,
                static_cast<unsigned long long>(droppedRx_.load()));
}

void IsobusMuxClient::handleRxMessage(TMuxPacket*& packet) {
  uint16_t source = 0, destination = 0;
  uint32_t pgn = 0, length = 0;
  const uint8_t* data = nullptr;
  uint8_t status = 0;
  if (!muxDecodeRxMessage(packet, &source, &destination, &pgn, &length, &data, &status)) return;

  if (status == 0) {
    handleWsMessage(source, pgn, length, data);
    // Loop-back test of the proprietary protocol: answered here, never seen by anyone else.
    if (pgn == kPgnProprietaryA && length > 5 && data[0] == 254 && data[1] == 3) {
      std::vector<uint8_t> echo(data, data + length);
      echo[0] = 255;
      send(6, source, kPgnProprietaryA, length, echo.data(), 0, true);
      return;
    }
  }

  if (handleMessage(packet)) return;

  std::vector<TPgnRegistration> receivers;
  {
    std::lock_guard<threadfunc::mutex> lock(registrationMutex_);
    auto range = pgnMap_.equal_range(pgn);
    for (auto it = range.first; it != range.second; ++it) receivers.push_back(it->second);
  }
  TIsoPg pg;
  bool pgDecoded = false;
  TIsoName sender;
  bool senderKnown = false;
  for (const TPgnRegistration& r : receivers) {
    if (r.filterFlags != 0) {
      if (!senderKnown) {
        sender = getName(source);
        senderKnown = true;
      }
      if ((r.filterFlags & TPgnRegistration::FilterManufacturer) && r.manufacturer != sender.getManufacturerCode())
        continue;
      if ((r.filterFlags & TPgnRegistration::FilterFunction) && r.function != ((sender.getWord(1) >> 8) & 0xFFu))
        continue;
      if ((r.filterFlags & TPgnRegistration::FilterFirstByte) && (length == 0 || r.firstByte != data[0])) continue;
    }
    if (r.packetQueue != nullptr) {
      auto* copy = new TMuxPacket(*packet);
      if (!r.packetQueue->tryPush(copy)) {
        delete copy;
        noteRxDrop("packet queue");
      } else {
        dropReported_ = false;
      }
    }
    if (r.pgQueue != nullptr) {
      if (!pgDecoded) {
        muxDecodeRxPg(packet, &pg);
        pgDecoded = true;
      }
      if (!pg.isInvalid()) {
        if (!r.pgQueue->tryPush(pg))
          noteRxDrop("parameter-group queue");
        else
          dropReported_ = false;
      }
    }
  }

  if (status != 0 || hasPgn(pgn)) {
    TMuxPacket* taken = packet;
    packet = nullptr;
    forwardMsgToAppl(taken);
  }
}

void IsobusMuxClient::forwardMsgToAppl(TMuxPacket* packet) {
  uint16_t source = 0, destination = 0;
  uint32_t pgn = 0;
  if (muxDecodeRxMessage(packet, &source, &destination, &pgn, nullptr, nullptr, nullptr)) {
    std::printf("%6.3f IsobusMuxClient::forwardMsgToAppl() PGN %04X, src %u, dst %u\r\n",
                timeToHhmmss(timeGetTimeOfDay()), pgn, source, destination);
    std::printf(
        "     NOTE: IsobusMuxClient::forwardMsgToAppl() should be overridden to handle messages by the application\r");
  }
  delete packet;
}

}  // namespace DorezuDezez
