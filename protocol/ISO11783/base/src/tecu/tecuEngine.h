// The tractor-ECU data as a state machine: sender tables per speed kind, the choice of the speed
// source, hold and simulation, distance integration, PTO records and the maintain-power
// message. It owns no threads, timers or locks: the module around it (tecudata) feeds it
// received messages, timer expiries and the clock, and carries out what it asks of its hooks.
#pragma once

#include <cstdint>

namespace tecu {

// Speed sources: the numbers that the application stores and requests.
enum SpeedSource : uint8_t {
  SrcGroundBased = 0,
  SrcWheelBased = 1,
  SrcNavigationBased = 2,
  SrcNmea2000 = 3,
  SrcExternal = 4,
  SrcHold = 5,
  SrcSimulated = 6,
  SrcAutomatic = 7,  // only requested, never active
  SrcMachineSelected = 8,
  SrcNone = 9,  // only active, never requested
};

constexpr uint16_t kEcuNone = 0xFFFE;
constexpr uint8_t kTableCount = 5;
constexpr uint8_t kEntryCount = 9;
constexpr uint8_t kNoEntry = 9;
constexpr uint32_t kPgnGroundBasedSpeed = 65097;
constexpr uint32_t kPgnWheelBasedSpeed = 65096;
constexpr uint32_t kPgnVehicleDirectionSpeed = 65256;
constexpr uint32_t kPgnMachineSelectedSpeed = 61474;
constexpr uint32_t kPgnNmeaCogSogRapid = 129026;
constexpr uint32_t kPgnPrimaryPto = 65091;
constexpr uint32_t kPgnSecondaryPto = 65092;
constexpr uint32_t kPgnMaintainPower = 65095;
constexpr int32_t kMaintainFirstMs = 10;
constexpr int32_t kMaintainRepeatMs = 1500;
constexpr uint32_t kDistanceJumpMm = 40000;

// ISO 11783-7 validity: a speed or distance whose high byte is above 250 is not available.
inline bool isSpeedValid(uint16_t speed) { return (speed >> 8) <= 250; }
inline bool isDistanceValid(uint32_t distance) { return (distance >> 24) <= 250; }

struct TecuSpeedRecord {
  uint16_t speed;
  uint32_t distance;
  uint8_t direction;  // 0 reverse, 1 forward, 2 error, 3 not available
};

struct TecuSenderEntry {
  uint16_t sender = kEcuNone;
  bool secondary = false;
  uint16_t speed = 0;
  uint32_t distance = 0xFFFFFFFFu;
  uint8_t direction = 3;
};

struct TecuSenderTable {
  uint8_t selected = kNoEntry;
  bool selectedSecondary = false;
  TecuSenderEntry entries[kEntryCount];
};

struct TecuPtoRecord {
  uint16_t shaftSpeed = 0xFFFF;
  uint16_t value34 = 0xFFFF;
  uint8_t byte5 = 0xFF;
};

// What the engine asks of its surroundings. Events are named by kind; the module maps them to
// the program's event numbers and posts them once its lock is released.
class TTecuHooks {
public:
  enum Event { EventPowerOffState, EventVehicleSpeedAlarm };
  virtual ~TTecuHooks() = default;
  // (Re)starts the one-shot time-out of a sender entry; on expiry call onTimeout(table, entry).
  virtual void restartTimeout(uint8_t table, uint8_t entry, int32_t ms) = 0;
  // (Re)starts the maintain-power timer; on expiry call onMaintainTrigger.
  virtual void startMaintainTimer(int32_t ms) = 0;
  virtual void postEvent(Event event, uint32_t parameter) = 0;
  // Sends the 8-byte Maintain Power message globally from the local control function.
  virtual void sendMaintainPower(uint16_t cfIndex, const uint8_t (&data)[8]) = 0;
};

class TTecuEngine {
public:
  explicit TTecuEngine(TTecuHooks& hooks);

  // A received parameter group of the tractor queue; missing bytes read as 0xFF (not available).
  void onMessage(uint32_t pgn, uint16_t source, const uint8_t* data, uint32_t length);
  void onTimeout(uint8_t table, uint8_t entry);
  // One cycle of the speed thread at the millisecond clock now.
  void speedCycle(int64_t nowMs);
  void onMaintainTrigger();

  // Current speed.
  uint16_t getSpeed(bool* reverse) const;
  bool isDirectionValid(bool* reverse) const;
  uint32_t getDistance() const { return m_current.distance; }
  uint8_t getActiveSpeedSource() const { return m_active; }
  uint8_t getRequestedSpeedSource() const { return m_requested; }
  bool isSimulationActive() const;
  uint16_t getAutoSpeed() const;
  bool isVehicleSpeedAlarm() const { return m_alarm; }

  // Settings.
  bool setSpeedSource(int source);
  void setSpeedLossDelay(uint16_t seconds) { m_lossDelayMs = static_cast<int64_t>(seconds) * 1000; }
  void setExternalSpeed(uint16_t speed, uint32_t distance, uint8_t direction);
  void setSimulatedSpeed(uint16_t speed, bool reverse);
  void setSimulation(bool on, uint16_t limit);
  void excludeSpeedSource(uint8_t n);
  void includeSpeedSource(uint8_t n);

  // By source.
  uint16_t getSourceSpeed(uint8_t source) const;
  uint32_t getSourceDistance(uint8_t source) const;
  uint8_t getSourceDirection(uint8_t source) const;
  bool isSourceDirectionValid(uint8_t source, bool* reverse) const;
  uint16_t getSourceSender(uint8_t source) const;
  uint16_t getSourceSenderAt(uint8_t source, uint16_t index) const;
  bool selectSourceSender(uint8_t source, uint16_t ecuId);
  bool addSecondarySender(uint16_t ecuId);

  // Tractor data.
  uint16_t getPtoSpeed() const;
  uint8_t getMaxPowerTime() const { return m_maxPowerTime; }
  uint8_t getKeySwitchState() const { return m_keySwitch; }

  // Maintain power.
  void maintainEcuPower(uint16_t cfIndex, bool on);
  void maintainActuatorPower(uint16_t cfIndex, bool on);
  bool isMaintainStarted() const { return m_maintainStarted; }

  const TecuSenderTable& table(uint8_t index) const { return m_tables[index]; }

private:
  static int tableOfSource(uint8_t source);
  const TecuSpeedRecord* recordOfSource(uint8_t source) const;
  const TecuSenderEntry* selectedEntry(uint8_t source) const;
  void handleTableMessage(uint8_t table, uint16_t source, const uint8_t (&bytes)[8]);
  void select(uint8_t table, uint8_t entry);
  void reselect(uint8_t table);
  const TecuSenderEntry* best(uint8_t table);
  void raiseAlarm();
  void clearAlarm();
  void addTime(uint64_t& remainder, uint16_t speed, int64_t elapsedMs, uint32_t& distance);
  bool isExcluded(uint8_t n) const { return (m_exclusion >> n) & 1u; }

  TTecuHooks& m_hooks;
  TecuSpeedRecord m_current{0, 0, 3};
  TecuSpeedRecord m_external{0xFFFF, 0xFFFFFFFFu, 3};
  TecuSpeedRecord m_simulated{0, 0, 1};
  TecuSpeedRecord m_integration{0xFFFF, 0xFFFFFFFFu, 3};
  TecuSenderTable m_tables[kTableCount];
  uint8_t m_requested = SrcAutomatic;
  uint8_t m_active = SrcNone;
  uint32_t m_exclusion = 0;
  int64_t m_lossDelayMs = 4000;
  bool m_simulation = false;
  uint16_t m_simulationLimit = 0;
  bool m_alarm = false;
  uint16_t m_secondary[kEntryCount];
  uint16_t m_tractorEcu = kEcuNone;
  TecuPtoRecord m_pto[2];
  uint8_t m_maxPowerTime = 0xFF;
  uint8_t m_keySwitch = 3;
  bool m_ecuPowerRequest = false;
  bool m_actuatorPowerRequest = false;
  uint16_t m_maintainCf = 0;
  bool m_maintainStarted = false;

  // Speed thread.
  bool m_hasPrevious = false;
  int64_t m_previousMs = 0;
  uint32_t m_previousSourceDistance = 0xFFFFFFFFu;
  int64_t m_holdDeadline = 0;
  uint64_t m_sharedRemainder = 0;
  uint64_t m_extrapolationRemainder = 0;
};

}  // namespace tecu
