// The test VT's answers: status every second, properties, language, command responses and Delete Object Pool.
#include "sim/vt/simVtNode.h"

#include <chrono>
#include <cstdio>

using namespace DorezuDezez;

namespace {

constexpr uint32_t kPgnVtToEcu = 0xE600;
constexpr uint32_t kPgnEcuToVt = 0xE700;
constexpr uint32_t kPgnRequest = 0xEA00;
constexpr uint32_t kPgnLanguage = 0xFE0F;

// Microseconds: a response delay of a few milliseconds must not be rounded to whole ones.
int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool isPaced(uint8_t code) { return code == 0x92 || (code >= 0xA0 && code <= 0xB4) || code == 0xB6 || code == 0xB7; }

}  // namespace

TSimVtNode::TSimVtNode(int port, const char* host, const TSimVtBehaviour& behaviour)
    : IsobusMuxClient(port, host), behaviour_(behaviour) {}

TSimVtNode::~TSimVtNode() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  closeSocket(false);
}

TIsoName TSimVtNode::vtName(uint32_t identity) {
  // Self-configurable, industry group 2, function 29 (virtual terminal), the system's manufacturer.
  return TIsoName(0xA0001D00u, static_cast<uint32_t>(isoOwnManufacturerCode()) << 21 | (identity & 0x1FFFFFu));
}

void TSimVtNode::start() { worker_ = std::thread([this] { run(); }); }

void TSimVtNode::run() {
  int64_t nextStatus = nowUs();
  std::unique_lock<std::mutex> lock(lock_);
  while (!stop_) {
    const int64_t now = nowUs();
    if (now >= nextStatus) {
      lock.unlock();
      if (!silent_ && isRegistered()) sendStatus();
      lock.lock();
      nextStatus += 1000000;
      continue;
    }
    while (!pending_.empty() && pending_.front().dueUs <= now) {
      TPending p = pending_.front();
      pending_.pop_front();
      lock.unlock();
      if (!silent_) send(5, p.destination, kPgnVtToEcu, static_cast<uint32_t>(p.data.size()), p.data.data(), 0, false);
      lock.lock();
    }
    int64_t until = nextStatus;
    if (!pending_.empty() && pending_.front().dueUs < until) until = pending_.front().dueUs;
    const int64_t wait = until - nowUs();
    wake_.wait_for(lock, std::chrono::microseconds(wait > 0 ? wait : 0));
  }
}

void TSimVtNode::sendStatus() {
  const uint16_t ws = activeWs_;
  const uint16_t mask = dataMask_;
  const uint8_t address = ws == IsoHandle::kNone ? 0xFF : getAddress(ws);
  const uint8_t data[8] = {0xFE, address, static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8), 0xFF, 0xFF, 0,
                           0xFF};
  send(6, IsoHandle::kGlobal, kPgnVtToEcu, 8, data, 0, true);
}

void TSimVtNode::toEcu(uint16_t destination, std::vector<uint8_t> data, uint32_t delayMs) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    TPending p{nowUs() + static_cast<int64_t>(delayMs) * 1000, destination, std::move(data)};
    auto it = pending_.begin();
    while (it != pending_.end() && it->dueUs <= p.dueUs) ++it;
    pending_.insert(it, p);
  }
  wake_.notify_all();
}

void TSimVtNode::sendSoftKey(uint16_t objectId, uint8_t activation) {
  const uint16_t ws = activeWs_;
  if (ws == IsoHandle::kNone) return;
  toEcu(ws, {0x00, activation, static_cast<uint8_t>(objectId), static_cast<uint8_t>(objectId >> 8), 0xFF, 0xFF, 1,
             0xFF});
}

void TSimVtNode::sendNumericValue(uint16_t objectId, uint32_t value) {
  const uint16_t ws = activeWs_;
  if (ws == IsoHandle::kNone) return;
  toEcu(ws, {0x05, static_cast<uint8_t>(objectId), static_cast<uint8_t>(objectId >> 8), 0xFF,
             static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
             static_cast<uint8_t>(value >> 24)});
}

void TSimVtNode::answerCommand(uint16_t source, const uint8_t* data, uint32_t length) {
  const uint8_t code = data[0];
  const TSimVtBehaviour b = behaviour_;
  switch (code) {
    case 0xFF:  // working-set maintenance: this working set is the one shown
      if (activeWs_ == IsoHandle::kNone) {
        activeWs_ = source;
        dataMask_ = 0x1000;
      }
      return;
    case 0xC0:
      toEcu(source, {0xC0, b.vtVersion, static_cast<uint8_t>(b.lowMemory ? 1 : 0), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
      return;
    case 0xC2:
      toEcu(source, {0xC2, 0xFF, 0xFF, 0xFF, 60, 32, 64, 6});
      return;
    case 0xC3:
      toEcu(source, {0xC3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x03});
      return;
    case 0xC7:
      toEcu(source, {0xC7, 0xFF, 2, 0x0F, static_cast<uint8_t>(b.maskSize), static_cast<uint8_t>(b.maskSize >> 8),
                     static_cast<uint8_t>(b.maskSize), static_cast<uint8_t>(b.maskSize >> 8)});
      return;
    case 0xB2:  // Delete Object Pool: nothing stored, so nothing to delete
      toEcu(source, {0xB2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, b.responseDelayMs);
      if (activeWs_ == source) activeWs_ = IsoHandle::kNone;
      return;
    default:
      break;
  }
  if (!isPaced(code) || b.noResponse) return;
  std::vector<uint8_t> response(8, 0xFF);
  response[0] = b.wrongCode ? static_cast<uint8_t>(code == 0xA0 ? 0xA1 : 0xA0) : code;
  // Object id as the command carries it, error code 0.
  if (length >= 3) {
    response[1] = data[1];
    response[2] = data[2];
  }
  response[3] = 0;
  toEcu(source, response, b.responseDelayMs);
}

bool TSimVtNode::handleMessage(const TMuxPacket* packet) {
  uint16_t source = 0;
  uint32_t pgn = 0, length = 0;
  const uint8_t* data = nullptr;
  uint8_t status = 0;
  if (!muxDecodeRxMessage(packet, &source, nullptr, &pgn, &length, &data, &status) || status != 0) return true;
  if (pgn == kPgnEcuToVt && length >= 1) {
    answerCommand(source, data, length);
    return true;
  }
  if (pgn == kPgnRequest && length >= 3 && data[0] == 0x0F && data[1] == 0xFE && data[2] == 0x00) {
    // Language command (to everyone, as the parameter group has no destination): English,
    // comma as decimal point, metric throughout.
    const uint8_t lang[8] = {'e', 'n', 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    send(6, IsoHandle::kGlobal, kPgnLanguage, 8, lang, 0, false);
    return true;
  }
  return true;
}
