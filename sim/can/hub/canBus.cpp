// The simulated bus: frames taken from participants, arbitrated by identifier, paced at the bit
// rate, delivered in one global order, with the faults the control socket asks for.
#include "sim/can/hub/canBus.h"

#include <errno.h>
#include <linux/can/error.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSimWire.h"

namespace simcan {

namespace {

constexpr int64_t kSecondNs = 1000000000;
// When the hub itself ran late, the bus may catch up on at most this much of its own timeline;
// beyond it the time was lost (as if the bus had been idle).
constexpr int64_t kMaxCatchUpNs = 10000000;
// Consecutive missing acknowledges after which a transmitter is error passive (16 x 8 = 128).
constexpr uint32_t kAckFailuresToPassive = 16;
constexpr int64_t kDefaultRestartNs = 100000000;

// The order arbitration gives: the identifier bits as they go onto the wire, a dominant 0 winning.
// A standard frame beats an extended one with the same first 11 bits (its IDE bit is dominant),
// a data frame beats a remote frame of the same identifier.
uint64_t arbitrationKey(const can_frame& frame) {
  const uint64_t remote = (frame.can_id & CAN_RTR_FLAG) != 0 ? 1 : 0;
  if ((frame.can_id & CAN_EFF_FLAG) != 0) {
    const uint64_t id = frame.can_id & CAN_EFF_MASK;
    return ((id >> 18) << 21) | (1ull << 20) | (1ull << 19) | ((id & 0x3FFFFull) << 1) | remote;
  }
  const uint64_t id = frame.can_id & CAN_SFF_MASK;
  return (id << 21) | (remote << 20);
}

bool parseNumber(const std::string& text, uint64_t limit, uint64_t* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0' || parsed > limit) return false;
  *value = parsed;
  return true;
}

// "<n> [match <id>/<mask>] [skip <k>]"
bool parsePlan(const std::vector<std::string>& words, TFaultPlan* plan, std::string* error) {
  uint64_t value = 0;
  if (words.size() < 2 || !parseNumber(words[1], 1000000, &value)) {
    *error = "expected a frame count (0 to 1000000)";
    return false;
  }
  TFaultPlan parsed;
  parsed.count = static_cast<uint32_t>(value);
  for (size_t i = 2; i < words.size(); i += 2) {
    if (i + 1 >= words.size()) {
      *error = "'" + words[i] + "' needs a value";
      return false;
    }
    if (words[i] == "skip") {
      if (!parseNumber(words[i + 1], 1000000, &value)) {
        *error = "bad skip count '" + words[i + 1] + "'";
        return false;
      }
      parsed.skip = static_cast<uint32_t>(value);
    } else if (words[i] == "match") {
      const std::string& match = words[i + 1];
      const size_t slash = match.find('/');
      uint64_t id = 0;
      uint64_t mask = 0;
      if (slash == std::string::npos || !parseNumber(match.substr(0, slash), 0xFFFFFFFFu, &id) ||
          !parseNumber(match.substr(slash + 1), 0xFFFFFFFFu, &mask)) {
        *error = "bad match '" + match + "' (expected <id>/<mask>)";
        return false;
      }
      parsed.match = true;
      parsed.id = static_cast<canid_t>(id);
      parsed.mask = static_cast<canid_t>(mask);
    } else {
      *error = "unknown word '" + words[i] + "'";
      return false;
    }
  }
  *plan = parsed;
  return true;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

}  // namespace

bool TFaultPlan::applies(const can_frame& frame) {
  if (count == 0) return false;
  if (match && (frame.can_id & mask) != (id & mask)) return false;
  if (skip > 0) {
    --skip;
    return false;
  }
  --count;
  return true;
}

TCanBus::TCanBus(std::string name, TBusOptions options) : m_name(std::move(name)), m_options(options) {}

TCanBus::~TCanBus() {
  for (const auto& p : m_participants) ::close(p->fd);
}

TParticipant& TCanBus::add(int fd, pid_t pid) {
  auto p = std::make_unique<TParticipant>();
  p->fd = fd;
  p->pid = pid;
  p->number = m_nextNumber++;
  m_participants.push_back(std::move(p));
  return *m_participants.back();
}

bool TCanBus::wantsInput(const TParticipant& p) const {
  return !p.ended && !p.busOff && p.tx.size() < m_options.txQueue;
}

void TCanBus::readInput(TParticipant& p, int64_t now) {
  unsigned char buffer[libbase::kSimCanMaxControl + 16];
  while (wantsInput(p)) {
    const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      takeDatagram(p, buffer, static_cast<size_t>(n), now);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A peer that closed with frames of the bus still unread reports the reset first, once; the
    // frames it wrote before that are still there to read (a sender that writes and closes at
    // once lost its frame).
    if (n < 0 && errno == ECONNRESET && !p.resetSeen) {
      p.resetSeen = true;
      continue;
    }
    // End of input (0) or a broken connection.
    p.ended = true;
    p.hungUp = true;
    p.rx.clear();
    return;
  }
}

void TCanBus::takeDatagram(TParticipant& p, const unsigned char* data, size_t length, int64_t now) {
  if (length == sizeof(can_frame)) {
    can_frame frame;
    std::memcpy(&frame, data, sizeof frame);
    // Only what a raw socket would accept for sending: no error frames, at most 8 data bytes.
    if (frame.len > CAN_MAX_DLEN || (frame.can_id & CAN_ERR_FLAG) != 0) {
      ++m_invalid;
      return;
    }
    if ((frame.can_id & CAN_EFF_FLAG) == 0) frame.can_id &= CAN_SFF_MASK | CAN_RTR_FLAG;
    if ((frame.can_id & CAN_RTR_FLAG) != 0) std::memset(frame.data, 0, sizeof frame.data);
    p.tx.push_back({frame, now});
    return;
  }
  libbase::SimCanControlHeader header;
  if (length < sizeof header) {
    ++m_invalid;
    return;
  }
  std::memcpy(&header, data, sizeof header);
  const size_t extra = length - sizeof header;
  if (header.magic != libbase::kSimCanControlMagic) {
    ++m_invalid;
    return;
  }
  switch (header.type) {
    case libbase::kSimCanSetFilters:
      if (header.value > libbase::kSimCanMaxFilters || extra != header.value * sizeof(can_filter)) {
        ++m_invalid;
        return;
      }
      p.filters.resize(header.value);
      if (header.value > 0) std::memcpy(p.filters.data(), data + sizeof header, extra);
      return;
    case libbase::kSimCanSetErrorMask:
      if (extra != 0) break;
      p.errorMask = header.value & CAN_ERR_MASK;
      return;
    case libbase::kSimCanSetRecvOwn:
      if (extra != 0) break;
      p.receiveOwn = header.value != 0;
      return;
    default:
      break;
  }
  ++m_invalid;
}

void TCanBus::flushOutput(TParticipant& p) {
  while (!p.rx.empty() && !p.hungUp) {
    const ssize_t n = ::send(p.fd, &p.rx.front(), sizeof(can_frame), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(sizeof(can_frame))) {
      p.rx.pop_front();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The reader has gone; what it has written is still read until the end of its input.
    p.hungUp = true;
    p.rx.clear();
  }
}

void TCanBus::reap() {
  for (auto it = m_participants.begin(); it != m_participants.end();) {
    TParticipant& p = **it;
    const bool inFlight = m_transmitting && m_inFlight.sender == &p;
    if (p.ended && (p.tx.empty() || p.busOff) && !inFlight) {
      m_overruns += p.overruns;
      ::close(p.fd);
      it = m_participants.erase(it);
    } else {
      ++it;
    }
  }
}

bool TCanBus::passesFilter(const TParticipant& p, const can_frame& frame) const {
  for (const can_filter& f : p.filters) {
    const bool inverted = (f.can_id & CAN_INV_FILTER) != 0;
    const bool match = (frame.can_id & f.can_mask) == (f.can_id & ~CAN_INV_FILTER & f.can_mask);
    if (match != inverted) return true;
  }
  return false;
}

void TCanBus::deliver(TParticipant& to, const can_frame& frame) {
  if (to.ended || to.hungUp || to.busOff) return;
  if (to.rx.size() >= m_options.rxQueue) {
    ++to.overruns;
    return;
  }
  to.rx.push_back(frame);
  ++to.received;
  flushOutput(to);
}

void TCanBus::sendErrorFrame(TParticipant& to, canid_t errorClass, uint8_t controller, uint8_t txCounter,
                             uint8_t rxCounter) {
  ++m_errorFrames;
  if ((to.errorMask & errorClass) == 0) return;
  can_frame frame{};
  frame.can_id = CAN_ERR_FLAG | errorClass;
  frame.len = CAN_ERR_DLC;
  frame.data[1] = controller;
  frame.data[6] = txCounter;
  frame.data[7] = rxCounter;
  deliver(to, frame);
}

void TCanBus::noteBusy(int64_t start, int64_t end, uint32_t bits) {
  m_bits += bits;
  m_busyNs += end - start;
  if (end > start) m_busy.emplace_back(start, end);
  while (!m_busy.empty() && m_busy.front().second < end - kSecondNs) m_busy.pop_front();
}

double TCanBus::load(int64_t now) const {
  const int64_t from = now - kSecondNs;
  int64_t busy = 0;
  for (const auto& interval : m_busy) {
    const int64_t a = std::max(interval.first, from);
    const int64_t b = std::min(interval.second, now);
    if (b > a) busy += b - a;
  }
  return static_cast<double>(busy) / static_cast<double>(kSecondNs);
}

void TCanBus::enterBusOff(TParticipant& p, int64_t now, int64_t restartNs) {
  if (m_transmitting && m_inFlight.sender == &p) {
    // The frame on the wire is cut short: the bus was occupied until now.
    noteBusy(m_inFlight.start, std::max(m_inFlight.start, now), 0);
    m_transmitting = false;
    m_busFreeAt = now;
  }
  p.flushed += p.tx.size();
  p.tx.clear();
  sendErrorFrame(p, CAN_ERR_BUSOFF, 0, 255, 0);
  p.busOff = true;
  p.restartAt = now + restartNs;
}

void TCanBus::finishFrame() {
  m_transmitting = false;
  TParticipant& sender = *m_inFlight.sender;
  noteBusy(m_inFlight.start, m_inFlight.end, m_inFlight.bits);
  m_busFreeAt = m_inFlight.end;
  if (sender.tx.empty()) return;
  if (m_silent) {
    // Nobody acknowledges: the frame stays at the head of the queue and is sent again.
    ++m_ackErrors;
    if (++sender.ackFailures == kAckFailuresToPassive && !sender.passive) {
      sender.passive = true;
      sendErrorFrame(sender, CAN_ERR_ACK | CAN_ERR_CRTL | CAN_ERR_CNT, CAN_ERR_CRTL_TX_PASSIVE, 128, 0);
    }
    return;
  }
  const can_frame frame = sender.tx.front().frame;
  sender.tx.pop_front();
  ++sender.sent;
  ++m_frames;
  if (sender.receiveOwn) deliver(sender, frame);
  if (m_drop.applies(frame)) {
    ++m_dropped;
    return;
  }
  can_frame seen = frame;
  if (m_corrupt.applies(frame)) {
    ++m_corrupted;
    if (seen.len == 0 || (seen.can_id & CAN_RTR_FLAG) != 0) {
      seen.can_id ^= 1u;
    } else {
      for (unsigned i = 0; i < seen.len; ++i) seen.data[i] = static_cast<uint8_t>(~seen.data[i]);
    }
  }
  for (const auto& p : m_participants) {
    if (p.get() != &sender && passesFilter(*p, seen)) deliver(*p, seen);
  }
}

int64_t TCanBus::advance(int64_t now) {
  for (;;) {
    if (m_transmitting) {
      if (now < m_inFlight.end) return m_inFlight.end;
      finishFrame();
      continue;
    }
    int64_t nextRestart = -1;
    for (const auto& p : m_participants) {
      if (!p->busOff) continue;
      if (p->restartAt <= now) {
        p->busOff = false;
        sendErrorFrame(*p, CAN_ERR_RESTARTED, 0, 0, 0);
      } else if (nextRestart < 0 || p->restartAt < nextRestart) {
        nextRestart = p->restartAt;
      }
    }
    if (m_paused) return nextRestart;

    int64_t earliest = -1;
    for (const auto& p : m_participants) {
      if (p->busOff || p->tx.empty()) continue;
      const int64_t arrival = p->tx.front().arrival;
      if (earliest < 0 || arrival < earliest) earliest = arrival;
    }
    if (earliest < 0) return nextRestart;
    const int64_t start = std::max({m_busFreeAt, earliest, now - kMaxCatchUpNs});
    TParticipant* winner = nullptr;
    uint64_t winnerKey = 0;
    for (const auto& p : m_participants) {
      if (p->busOff || p->tx.empty()) continue;
      const TParticipant::Queued& head = p->tx.front();
      if (head.arrival > start) continue;
      const uint64_t key = arbitrationKey(head.frame);
      // Equal identifiers: the frame that waited longer (a real bus would see a bit error).
      if (winner == nullptr || key < winnerKey ||
          (key == winnerKey && head.arrival < winner->tx.front().arrival)) {
        winner = p.get();
        winnerKey = key;
      }
    }
    if (winner == nullptr) return nextRestart;  // cannot happen: the earliest head qualifies
    const uint32_t bits = libbase::canFrameBits(winner->tx.front().frame);
    m_inFlight.sender = winner;
    m_inFlight.start = start;
    m_inFlight.end = start + (m_options.pacing ? libbase::canBitsToNs(bits, m_options.bitrate) : 0);
    m_inFlight.bits = bits;
    m_transmitting = true;
  }
}

std::vector<TParticipant*> TCanBus::targets(const std::vector<std::string>& words, size_t from,
                                             std::string* error) {
  std::vector<TParticipant*> chosen;
  uint64_t pid = 0;
  bool byPid = false;
  for (size_t i = from; i + 1 < words.size(); i += 2) {
    if (words[i] == "pid") {
      if (!parseNumber(words[i + 1], 0x7FFFFFFF, &pid)) {
        *error = "bad pid '" + words[i + 1] + "'";
        return chosen;
      }
      byPid = true;
    }
  }
  for (const auto& p : m_participants) {
    if (p->ended) continue;
    if (!byPid || static_cast<uint64_t>(p->pid) == pid) chosen.push_back(p.get());
  }
  if (chosen.empty()) *error = byPid ? "no participant with pid " + words.back() : "no participant on the bus";
  return chosen;
}

std::string TCanBus::command(const std::vector<std::string>& words, int64_t now) {
  if (words.empty()) return "error missing command";
  const std::string& verb = words[0];
  std::string error;
  if (verb == "status") return "ok\n" + status(now);
  if (verb == "pause" || verb == "resume") {
    m_paused = verb == "pause";
    if (!m_paused) m_busFreeAt = std::max(m_busFreeAt, now);
    return "ok";
  }
  if (verb == "silent") {
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) return "error usage: silent on|off";
    const bool silent = words[1] == "on";
    if (m_silent && !silent) {
      for (const auto& p : m_participants) {
        if (p->passive) sendErrorFrame(*p, CAN_ERR_CRTL, CAN_ERR_CRTL_ACTIVE, 0, 0);
        p->passive = false;
        p->ackFailures = 0;
      }
    }
    m_silent = silent;
    return "ok";
  }
  if (verb == "drop" || verb == "corrupt") {
    TFaultPlan plan;
    if (!parsePlan(words, &plan, &error)) return "error " + error;
    (verb == "drop" ? m_drop : m_corrupt) = plan;
    return "ok";
  }
  if (verb == "error") {
    if (words.size() < 2) return "error usage: error passive|warning|active [pid <pid>]";
    uint8_t controller = 0;
    uint8_t counter = 0;
    if (words[1] == "passive") {
      controller = CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE;
      counter = 128;
    } else if (words[1] == "warning") {
      controller = CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING;
      counter = 96;
    } else if (words[1] == "active") {
      controller = CAN_ERR_CRTL_ACTIVE;
    } else {
      return "error unknown error state '" + words[1] + "' (passive, warning, active)";
    }
    const std::vector<TParticipant*> chosen = targets(words, 2, &error);
    if (!error.empty()) return "error " + error;
    for (TParticipant* p : chosen) sendErrorFrame(*p, CAN_ERR_CRTL | CAN_ERR_CNT, controller, counter, counter);
    return format("ok %zu", chosen.size());
  }
  if (verb == "busoff") {
    int64_t restartNs = kDefaultRestartNs;
    for (size_t i = 1; i + 1 < words.size(); i += 2) {
      uint64_t ms = 0;
      if (words[i] == "restart") {
        if (!parseNumber(words[i + 1], 3600000, &ms)) return "error bad restart time '" + words[i + 1] + "'";
        restartNs = static_cast<int64_t>(ms) * 1000000;
      } else if (words[i] != "pid") {
        return "error unknown word '" + words[i] + "'";
      }
    }
    const std::vector<TParticipant*> chosen = targets(words, 1, &error);
    if (!error.empty()) return "error " + error;
    for (TParticipant* p : chosen) enterBusOff(*p, now, restartNs);
    return format("ok %zu", chosen.size());
  }
  return "error unknown command '" + verb + "'";
}

std::string TCanBus::status(int64_t now) const {
  uint64_t overruns = m_overruns;
  size_t queued = 0;
  for (const auto& p : m_participants) {
    overruns += p->overruns;
    queued += p->tx.size();
  }
  std::string text = format(
      "bus=%s bitrate=%" PRIu32 " pacing=%d paused=%d silent=%d participants=%zu frames=%" PRIu64 " bits=%" PRIu64
      " busy_us=%" PRId64 " load=%.4f dropped=%" PRIu64 " corrupted=%" PRIu64 " error_frames=%" PRIu64
      " ack_errors=%" PRIu64 " overruns=%" PRIu64 " invalid=%" PRIu64 " queued=%zu drop_pending=%" PRIu32
      " corrupt_pending=%" PRIu32 "\n",
      m_name.c_str(), m_options.bitrate, m_options.pacing ? 1 : 0, m_paused ? 1 : 0, m_silent ? 1 : 0,
      m_participants.size(), m_frames, m_bits, m_busyNs / 1000, load(now), m_dropped, m_corrupted, m_errorFrames,
      m_ackErrors, overruns, m_invalid, queued, m_drop.count, m_corrupt.count);
  for (const auto& p : m_participants) {
    text += format("participant=%" PRIu32 " pid=%d sent=%" PRIu64 " received=%" PRIu64 " overruns=%" PRIu64
                   " flushed=%" PRIu64 " rx_queued=%zu tx_queued=%zu error_mask=0x%X own=%d state=%s\n",
                   p->number, static_cast<int>(p->pid), p->sent, p->received, p->overruns, p->flushed, p->rx.size(),
                   p->tx.size(), static_cast<unsigned>(p->errorMask), p->receiveOwn ? 1 : 0,
                   p->busOff ? "bus-off" : (p->passive ? "passive" : "active"));
  }
  return text;
}

}  // namespace simcan
