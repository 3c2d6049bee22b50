// The ISO system data as a state machine: Time/Date of up to eight senders with the local time
// of the selected one, and the shortcut-button states of up to eight senders folded into one
// implement-operations state. No threads, timers or locks: the module around it (IsoSysData)
// feeds it messages and timer expiries and carries out what it asks of its hooks.
#pragma once

#include <cstdint>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace isosysdata {

constexpr uint16_t kEcuNone = 0xFFFE;
constexpr uint8_t kSlotCount = 8;
constexpr uint8_t kNoSlot = 8;
constexpr uint32_t kPgnTimeDate = 65254;
constexpr uint32_t kPgnShortcutButton = 64770;
constexpr int32_t kButtonTimeoutMs = 3000;

// Implement-operations state.
enum ImplState : uint32_t { ImplUnknown = 0, ImplPermitted = 1, ImplStopped = 2 };

// The time and date of one sender as received (UTC fields and the local offsets).
struct TIsoTimeDate {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t unused = 0;
  uint8_t day = 0;
  uint8_t month = 0;
  uint16_t year = 0;
  uint8_t zero[2] = {0, 0};
  int8_t localMinuteOffset = 0;
  int8_t localHourOffset = 0;
};
static_assert(sizeof(TIsoTimeDate) == 12, "the time-and-date value is 12 bytes");

class TSysDataHooks {
public:
  enum Event { EventImplOperations, EventIsbError };
  virtual ~TSysDataHooks() = default;
  // (Re)starts the one-shot timer of a shortcut-button slot; on expiry call onButtonTimeout(slot).
  virtual void restartButtonTimer(uint8_t slot, int32_t ms) = 0;
  virtual void postEvent(Event event, uint32_t parameter) = 0;
};

// Local time of a received value: the offsets applied with carries into hour, day, month, year.
// Offsets outside -59..59 minutes and -24..23 hours count as 0.
void localTimeOf(const TIsoTimeDate& value, TRtkTime& time, TRtkDate& date);

class TSysDataEngine {
public:
  explicit TSysDataEngine(TSysDataHooks& hooks);

  // A received Time/Date or shortcut-button message; others, and short ones, are ignored.
  void onMessage(uint32_t pgn, uint16_t source, const uint8_t* data, uint32_t length);
  void onButtonTimeout(uint8_t slot);

  bool getLocalTime(TRtkTime* time, TRtkDate* date) const;
  bool getTimeDate(uint16_t workingSet, TIsoTimeDate* out) const;
  uint16_t getTimeSource(uint16_t workingSet) const;
  uint16_t getTimeSourceSlot(uint16_t workingSet, uint16_t slot) const;
  uint8_t selectTimeSource(uint16_t workingSet, uint16_t ecuId);
  uint32_t getImplState() const { return m_implState; }

private:
  struct TButtonSlot {
    uint16_t source = kEcuNone;
    uint8_t transition = 255;
    uint8_t state = 255;
  };
  bool allPermit() const;
  void handleButton(uint16_t source, const uint8_t* data);

  TSysDataHooks& m_hooks;
  uint16_t m_selected = kNoSlot;
  uint16_t m_timeSources[kSlotCount];
  TIsoTimeDate m_times[kSlotCount];
  TButtonSlot m_buttons[kSlotCount];
  uint32_t m_implState = ImplUnknown;
};

}  // namespace isosysdata
