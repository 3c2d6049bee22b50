// The scripted senders of the tractor peer: ground-, wheel-based, machine selected and
// navigation-based speed, NMEA 2000 speed over ground, Time/Date and the shortcut button, each
// with its period and each stoppable, and the frames they put on the bus at a given time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simtractor {

struct TFrame {
  uint32_t id;  // 29-bit identifier
  uint8_t data[8];
};

enum SenderKind { Ground, Wheel, Machine, Navigation, Gnss, TimeDate, Shortcut, SenderCount };

// Names used on the command line and in commands: "ground", "wheel", "machine", "nav", "gnss",
// "time", "isb".
const char* senderName(int kind);
int senderByName(const std::string& name);  // -1 when unknown

class TTractorSenders {
public:
  explicit TTractorSenders(uint8_t address);

  uint8_t address() const { return m_address; }
  void setEnabled(int kind, bool on);
  bool enabled(int kind) const { return m_senders[kind].enabled; }
  void setPeriod(int kind, uint32_t ms);
  uint32_t period(int kind) const { return m_senders[kind].periodMs; }
  void setSpeed(uint16_t mmPerSecond) { m_speed = mmPerSecond; }
  void setReverse(bool reverse) { m_reverse = reverse; }
  void setKeyOn(bool on) { m_keyOn = on; }
  // 0 stop, 1 permit, 2 error; a new state counts one transition.
  void setShortcut(uint8_t state);
  // Local offsets of the Time/Date message.
  void setLocalOffset(int minutes, int hours) {
    m_minuteOffset = minutes;
    m_hourOffset = hours;
  }

  // Frames due at now (ms), in sender order; the schedule of each sender advances.
  void due(int64_t nowMs, std::vector<TFrame>& out);
  // The earliest time at which a sender is due, or -1 when none is enabled.
  int64_t nextDue() const;

  // Address claim with the peer's NAME.
  TFrame addressClaim(uint64_t name) const;

private:
  struct TSender {
    bool enabled = true;
    uint32_t periodMs = 100;
    int64_t next = 0;
  };
  TFrame build(int kind);
  uint32_t id(uint8_t priority, uint32_t pgn) const;

  uint8_t m_address;
  TSender m_senders[SenderCount];
  uint16_t m_speed = 0;
  bool m_reverse = false;
  bool m_keyOn = true;
  uint8_t m_shortcut = 1;
  uint8_t m_transition = 0;
  int m_minuteOffset = 0;
  int m_hourOffset = 0;
  int64_t m_lastDistanceMs = -1;
  uint64_t m_distanceUm = 0;  // travelled, micrometres
  uint8_t m_sequence = 0;
};

}  // namespace simtractor
