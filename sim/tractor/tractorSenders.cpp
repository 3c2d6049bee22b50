// Frames of the tractor peer's senders: ISO 11783-7 speeds, NMEA 2000 COG/SOG, Time/Date, ISB.
#include "sim/tractor/tractorSenders.h"

#include <cstring>
#include <ctime>

namespace simtractor {

namespace {

struct TKindInfo {
  const char* name;
  uint32_t pgn;
  uint8_t priority;
  uint32_t periodMs;
};
const TKindInfo kKinds[SenderCount] = {
    {"ground", 65097, 3, 100}, {"wheel", 65096, 3, 100}, {"machine", 61474, 3, 100}, {"nav", 65256, 3, 100},
    {"gnss", 129026, 2, 250},  {"time", 65254, 6, 1000}, {"isb", 64770, 3, 1000},
};

void put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
  put16(at, value & 0xFFFF);
  put16(at + 2, value >> 16);
}

}  // namespace

const char* senderName(int kind) { return kind >= 0 && kind < SenderCount ? kKinds[kind].name : "?"; }

int senderByName(const std::string& name) {
  for (int k = 0; k < SenderCount; ++k)
    if (name == kKinds[k].name) return k;
  return -1;
}

TTractorSenders::TTractorSenders(uint8_t address) : m_address(address) {
  for (int k = 0; k < SenderCount; ++k) m_senders[k].periodMs = kKinds[k].periodMs;
}

void TTractorSenders::setEnabled(int kind, bool on) {
  if (kind >= 0 && kind < SenderCount) m_senders[kind].enabled = on;
}

void TTractorSenders::setPeriod(int kind, uint32_t ms) {
  if (kind >= 0 && kind < SenderCount && ms > 0) m_senders[kind].periodMs = ms;
}

void TTractorSenders::setShortcut(uint8_t state) {
  if (state != m_shortcut) ++m_transition;
  m_shortcut = state & 0x3;
}

uint32_t TTractorSenders::id(uint8_t priority, uint32_t pgn) const {
  // Every PGN sent here is PDU2 (broadcast): the PGN fills bits 8 to 25 as it is.
  return (static_cast<uint32_t>(priority & 7) << 26) | ((pgn & 0x3FFFF) << 8) | m_address;
}

TFrame TTractorSenders::addressClaim(uint64_t name) const {
  TFrame frame{};
  frame.id = (6u << 26) | (0xEEFFu << 8) | m_address;
  for (int k = 0; k < 8; ++k) frame.data[k] = static_cast<uint8_t>(name >> (8 * k));
  return frame;
}

TFrame TTractorSenders::build(int kind) {
  TFrame frame{};
  frame.id = id(kKinds[kind].priority, kKinds[kind].pgn);
  std::memset(frame.data, 0xFF, sizeof frame.data);
  const uint8_t direction = m_reverse ? 0 : 1;
  switch (kind) {
    case Ground:
    case Wheel:
    case Machine:
      put16(frame.data, m_speed);
      put32(frame.data + 2, static_cast<uint32_t>(m_distanceUm / 1000));
      if (kind == Wheel) {
        frame.data[6] = 5;  // maximum time of tractor power, minutes
        frame.data[7] = static_cast<uint8_t>(0xF0 | ((m_keyOn ? 1 : 0) << 2) | direction);
      } else {
        frame.data[7] = static_cast<uint8_t>(0xFC | direction);
      }
      break;
    case Navigation:
      put16(frame.data + 2, static_cast<uint32_t>(m_speed) * 9216u / 10000u);
      break;
    case Gnss:
      frame.data[0] = m_sequence++;
      frame.data[1] = 0xFC;  // true course
      put16(frame.data + 2, 0);
      put16(frame.data + 4, m_speed / 10u);
      break;
    case TimeDate: {
      const std::time_t seconds = std::time(nullptr);
      std::tm utc{};
      gmtime_r(&seconds, &utc);
      frame.data[0] = static_cast<uint8_t>(utc.tm_sec * 4);
      frame.data[1] = static_cast<uint8_t>(utc.tm_min);
      frame.data[2] = static_cast<uint8_t>(utc.tm_hour);
      frame.data[3] = static_cast<uint8_t>(utc.tm_mon + 1);
      frame.data[4] = static_cast<uint8_t>(utc.tm_mday * 4);
      frame.data[5] = static_cast<uint8_t>(utc.tm_year + 1900 - 1985);
      frame.data[6] = static_cast<uint8_t>(m_minuteOffset + 125);
      frame.data[7] = static_cast<uint8_t>(m_hourOffset + 125);
      break;
    }
    case Shortcut:
      frame.data[6] = m_transition;
      frame.data[7] = static_cast<uint8_t>(0xFC | m_shortcut);
      break;
    default:
      break;
  }
  return frame;
}

void TTractorSenders::due(int64_t nowMs, std::vector<TFrame>& out) {
  if (m_lastDistanceMs >= 0 && nowMs > m_lastDistanceMs)
    m_distanceUm += static_cast<uint64_t>(m_speed) * static_cast<uint64_t>(nowMs - m_lastDistanceMs);
  m_lastDistanceMs = nowMs;
  for (int k = 0; k < SenderCount; ++k) {
    TSender& s = m_senders[k];
    if (!s.enabled || nowMs < s.next) continue;
    out.push_back(build(k));
    // A late sender does not send a burst to catch up.
    s.next = s.next + s.periodMs > nowMs ? s.next + s.periodMs : nowMs + s.periodMs;
  }
}

int64_t TTractorSenders::nextDue() const {
  int64_t next = -1;
  for (const TSender& s : m_senders)
    if (s.enabled && (next < 0 || s.next < next)) next = s.next;
  return next;
}

}  // namespace simtractor
