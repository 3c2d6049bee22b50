// One simulated CAN bus of the hub: its participants, arbitration, pacing, faults and counts.
#pragma once

#include <linux/can.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace simcan {

struct TBusOptions {
  uint32_t bitrate = 250000;  // bit/s; frames occupy the bus for their stuffed bit length
  bool pacing = true;         // false: frames go through as soon as they win arbitration
  size_t rxQueue = 256;       // frames a participant may leave unread before it overruns
  size_t txQueue = 4;         // frames the hub takes from a participant before holding it back
};

// The next n frames (optionally only those matching id/mask, after skipping some) are dropped or
// corrupted.
struct TFaultPlan {
  uint32_t count = 0;
  uint32_t skip = 0;
  bool match = false;
  canid_t id = 0;
  canid_t mask = 0;
  bool applies(const can_frame& frame);  // counts the frame against the plan
};

struct TParticipant {
  int fd = -1;
  pid_t pid = 0;
  uint32_t number = 0;  // 1, 2 ... in order of connection
  std::vector<can_filter> filters{can_filter{0, 0}};
  can_err_mask_t errorMask = 0;
  bool receiveOwn = false;

  struct Queued {
    can_frame frame;
    int64_t arrival;  // ns, when the hub took it
  };
  std::deque<Queued> tx;
  std::deque<can_frame> rx;
  bool hungUp = false;  // the peer closed; its remaining frames are still read and sent
  bool resetSeen = false;  // the peer's close was reported as a reset (once) before its frames
  bool ended = false;   // no more input will come

  bool busOff = false;
  int64_t restartAt = 0;
  uint32_t ackFailures = 0;  // unacknowledged attempts while the bus is silent
  bool passive = false;      // error passive through missing acknowledges

  uint64_t sent = 0;      // own frames that went onto the bus
  uint64_t received = 0;  // frames put into its receive queue
  uint64_t overruns = 0;  // frames lost because it did not read
  uint64_t flushed = 0;   // own frames lost at bus-off
};

class TCanBus {
public:
  TCanBus(std::string name, TBusOptions options);
  ~TCanBus();
  TCanBus(const TCanBus&) = delete;
  TCanBus& operator=(const TCanBus&) = delete;

  const std::string& name() const { return m_name; }
  const std::vector<std::unique_ptr<TParticipant>>& participants() const { return m_participants; }

  TParticipant& add(int fd, pid_t pid);
  // Whether the hub should read the participant's socket now (room in its transmit queue).
  bool wantsInput(const TParticipant& p) const;
  // Reads what the participant's socket holds, up to its transmit queue's room.
  void readInput(TParticipant& p, int64_t now);
  // Writes queued frames to the participant until its socket is full.
  void flushOutput(TParticipant& p);
  // Removes participants whose peer has closed and whose frames have all gone out.
  void reap();

  // Runs the bus up to now. Returns the time at which it needs to run next, or -1 when idle.
  int64_t advance(int64_t now);

  // Control commands (words after the interface name). Returns the reply text: "ok ..." or
  // "error ...".
  std::string command(const std::vector<std::string>& words, int64_t now);
  std::string status(int64_t now) const;

private:
  struct InFlight {
    TParticipant* sender = nullptr;
    int64_t start = 0;
    int64_t end = 0;
    uint32_t bits = 0;
  };

  void takeDatagram(TParticipant& p, const unsigned char* data, size_t length, int64_t now);
  void finishFrame();
  void deliver(TParticipant& to, const can_frame& frame);
  void sendErrorFrame(TParticipant& to, canid_t errorClass, uint8_t controller, uint8_t txCounter,
                      uint8_t rxCounter);
  bool passesFilter(const TParticipant& p, const can_frame& frame) const;
  void enterBusOff(TParticipant& p, int64_t now, int64_t restartNs);
  void noteBusy(int64_t start, int64_t end, uint32_t bits);
  double load(int64_t now) const;
  std::vector<TParticipant*> targets(const std::vector<std::string>& words, size_t from, std::string* error);

  std::string m_name;
  TBusOptions m_options;
  std::vector<std::unique_ptr<TParticipant>> m_participants;
  uint32_t m_nextNumber = 1;
  InFlight m_inFlight;
  bool m_transmitting = false;
  int64_t m_busFreeAt = 0;
  bool m_paused = false;
  bool m_silent = false;
  TFaultPlan m_drop;
  TFaultPlan m_corrupt;
  std::deque<std::pair<int64_t, int64_t>> m_busy;  // bus occupancy of the last second

  uint64_t m_frames = 0;
  uint64_t m_bits = 0;
  int64_t m_busyNs = 0;
  uint64_t m_dropped = 0;
  uint64_t m_corrupted = 0;
  uint64_t m_errorFrames = 0;
  uint64_t m_ackErrors = 0;
  uint64_t m_invalid = 0;
  uint64_t m_overruns = 0;  // of participants that have left as well
};

}  // namespace simcan
