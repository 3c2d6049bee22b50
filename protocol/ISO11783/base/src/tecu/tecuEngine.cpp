// The tractor-ECU data state machine: sender tables, source choice, distance and maintain power.
#include "protocol/ISO11783/base/src/tecu/tecuEngine.h"

#include <cstring>

namespace tecu {

namespace {

struct TTableKind {
  uint32_t pgn;
  int32_t timeoutMs;
};
constexpr TTableKind kTables[kTableCount] = {
    {kPgnGroundBasedSpeed, 1000},
    {kPgnWheelBasedSpeed, 1000},
    {kPgnVehicleDirectionSpeed, 2000},
    {kPgnMachineSelectedSpeed, 1000},
    {kPgnNmeaCogSogRapid, 1000},
};

// The automatic choice tries these sources in order.
constexpr uint8_t kAutoOrder[] = {SrcMachineSelected, SrcGroundBased, SrcWheelBased, SrcNavigationBased, SrcNmea2000};

// The navigation-based speed is 1/256 km/h per bit; above this raw value it is not available.
constexpr uint32_t kNavigationRawMax = 59217;

uint16_t le16(const uint8_t (&b)[8], int first) {
  return static_cast<uint16_t>(b[first] | (b[first + 1] << 8));
}
uint32_t le32(const uint8_t (&b)[8], int first) {
  return static_cast<uint32_t>(b[first]) | (static_cast<uint32_t>(b[first + 1]) << 8) |
         (static_cast<uint32_t>(b[first + 2]) << 16) | (static_cast<uint32_t>(b[first + 3]) << 24);
}

}  // namespace

TTecuEngine::TTecuEngine(TTecuHooks& hooks) : m_hooks(hooks) {
  for (uint16_t& id : m_secondary) id = kEcuNone;
}

int TTecuEngine::tableOfSource(uint8_t source) {
  switch (source) {
    case SrcGroundBased: return 0;
    case SrcWheelBased: return 1;
    case SrcNavigationBased: return 2;
    case SrcNmea2000: return 4;
    case SrcMachineSelected: return 3;
    default: return -1;
  }
}

void TTecuEngine::onMessage(uint32_t pgn, uint16_t source, const uint8_t* data, uint32_t length) {
  // Bytes a short message lacks read as "not available".
  uint8_t bytes[8];
  std::memset(bytes, 0xFF, sizeof bytes);
  if (data != nullptr) std::memcpy(bytes, data, length < 8 ? length : 8);

  switch (pgn) {
    case kPgnGroundBasedSpeed: handleTableMessage(0, source, bytes); break;
    case kPgnWheelBasedSpeed: handleTableMessage(1, source, bytes); break;
    case kPgnVehicleDirectionSpeed: handleTableMessage(2, source, bytes); break;
    case kPgnMachineSelectedSpeed: handleTableMessage(3, source, bytes); break;
    case kPgnNmeaCogSogRapid: handleTableMessage(4, source, bytes); break;
    case kPgnPrimaryPto:
    case kPgnSecondaryPto: {
      if (m_tractorEcu == kEcuNone) m_tractorEcu = source;
      if (source != m_tractorEcu) break;
      TecuPtoRecord& pto = m_pto[pgn == kPgnPrimaryPto ? 0 : 1];
      pto.shaftSpeed = le16(bytes, 0);
      pto.value34 = le16(bytes, 2);
      pto.byte5 = bytes[4];
      break;
    }
    default:
      break;  // the other tractor messages are forwarded to us but not used
  }
}

void TTecuEngine::handleTableMessage(uint8_t t, uint16_t source, const uint8_t (&bytes)[8]) {
  TecuSenderTable& table = m_tables[t];
  uint8_t index = kNoEntry;
  for (uint8_t i = 0; i < kEntryCount; ++i) {
    if (table.entries[i].sender == source || table.entries[i].sender == kEcuNone) {
      index = i;
      break;
    }
  }
  if (index == kNoEntry) return;  // a tenth sender of this kind is not recorded
  m_hooks.restartTimeout(t, index, kTables[t].timeoutMs);

  TecuSenderEntry& entry = table.entries[index];
  if (entry.sender == kEcuNone) {
    entry.sender = source;
    entry.secondary = false;
    for (const uint16_t id : m_secondary)
      if (id == source) entry.secondary = true;
  }

  if (t == 2) {
    const uint32_t raw = le16(bytes, 2);
    if (raw <= kNavigationRawMax) {
      entry.speed = static_cast<uint16_t>(raw * 10000u / 9216u);
      if (table.selected > 8 || (table.selectedSecondary && !entry.secondary)) select(t, index);
      clearAlarm();
    } else if (!m_alarm) {
      entry.speed = 0xFFFF;
      raiseAlarm();
    }
    return;
  }

  if (t == 4) {
    entry.speed = static_cast<uint16_t>(static_cast<uint32_t>(le16(bytes, 4)) * 10u);
  } else {
    entry.speed = le16(bytes, 0);
    entry.distance = le32(bytes, 2);
    entry.direction = bytes[7] & 0x3u;
  }
  if ((table.selected > 8 || (table.selectedSecondary && !entry.secondary)) && isSpeedValid(entry.speed))
    select(t, index);

  if (t == 1) {
    m_maxPowerTime = bytes[6];
    m_keySwitch = (bytes[7] >> 2) & 0x3u;
    if (m_keySwitch == 0 && (m_ecuPowerRequest || m_actuatorPowerRequest) && !m_maintainStarted) {
      m_maintainStarted = true;
      m_hooks.startMaintainTimer(kMaintainFirstMs);
      m_hooks.postEvent(TTecuHooks::EventPowerOffState, 0);
    }
  }
}

void TTecuEngine::select(uint8_t t, uint8_t index) {
  m_tables[t].selected = index;
  m_tables[t].selectedSecondary = m_tables[t].entries[index].secondary;
}

void TTecuEngine::reselect(uint8_t t) {
  const TecuSenderEntry* entries = m_tables[t].entries;
  for (int pass = 0; pass < 3; ++pass) {
    for (uint8_t i = 0; i < kEntryCount; ++i) {
      const TecuSenderEntry& e = entries[i];
      if (e.sender == kEcuNone || !isSpeedValid(e.speed)) continue;
      if (pass < 2 && !isDistanceValid(e.distance)) continue;
      if (pass == 0 && e.secondary) continue;
      select(t, i);
      return;
    }
  }
}

const TecuSenderEntry* TTecuEngine::best(uint8_t t) {
  TecuSenderTable& table = m_tables[t];
  if (table.selected > 8) return nullptr;
  if (isSpeedValid(table.entries[table.selected].speed)) return &table.entries[table.selected];
  reselect(t);
  const TecuSenderEntry& again = table.entries[table.selected];
  return isSpeedValid(again.speed) ? &again : nullptr;
}

void TTecuEngine::onTimeout(uint8_t t, uint8_t index) {
  if (t >= kTableCount || index >= kEntryCount) return;
  TecuSenderTable& table = m_tables[t];
  TecuSenderEntry& entry = table.entries[index];
  entry.distance = 0xFFFFFFFFu;
  entry.speed = 0xFFFF;
  entry.direction = 3;
  if (table.selected == index) {
    table.selected = kNoEntry;
    reselect(t);
  }
  if (t == 2 && m_active == SrcNavigationBased) raiseAlarm();
}

void TTecuEngine::raiseAlarm() {
  m_alarm = true;
  m_hooks.postEvent(TTecuHooks::EventVehicleSpeedAlarm, 1);
}

void TTecuEngine::clearAlarm() {
  if (!m_alarm) return;
  m_alarm = false;
  m_hooks.postEvent(TTecuHooks::EventVehicleSpeedAlarm, 0);
}

// Speed x time is counted in mm/s x ms; every 1000 of it is one millimetre.
void TTecuEngine::addTime(uint64_t& remainder, uint16_t speed, int64_t elapsedMs, uint32_t& distance) {
  if (elapsedMs > 0) remainder += static_cast<uint64_t>(speed) * static_cast<uint64_t>(elapsedMs);
  distance += static_cast<uint32_t>(remainder / 1000u);
  remainder %= 1000u;
}

void TTecuEngine::speedCycle(int64_t now) {
  const uint8_t activeAtStart = m_active;
  const int64_t elapsed = m_hasPrevious ? now - m_previousMs : 0;
  if (m_simulation && m_hasPrevious && m_simulated.speed != 0)
    addTime(m_sharedRemainder, m_simulated.speed, elapsed, m_simulated.distance);

  bool ok = false;
  uint32_t sourceDistance = 0xFFFFFFFFu;
  switch (m_requested) {
    case SrcGroundBased:
    case SrcWheelBased:
    case SrcMachineSelected: {
      m_active = m_requested;
      if (const TecuSenderEntry* e = best(static_cast<uint8_t>(tableOfSource(m_requested)))) {
        m_current.speed = e->speed;
        m_current.direction = e->direction;
        sourceDistance = e->distance;
        ok = true;
      }
      break;
    }
    case SrcNavigationBased:
    case SrcNmea2000: {
      m_active = m_requested;
      if (const TecuSenderEntry* e = best(static_cast<uint8_t>(tableOfSource(m_requested)))) {
        m_current.speed = e->speed;
        if (!m_simulation && m_hasPrevious)
          addTime(m_sharedRemainder, m_current.speed, elapsed, m_integration.distance);
        sourceDistance = m_integration.distance;
        ok = true;
      }
      break;
    }
    case SrcExternal:
      m_active = SrcExternal;
      if (isSpeedValid(m_external.speed)) {
        m_current.speed = m_external.speed;
        m_current.direction = m_external.direction;
        sourceDistance = m_external.distance;
        ok = true;
      }
      break;
    case SrcHold:
      m_active = SrcHold;
      ok = true;
      break;
    case SrcSimulated:
      m_active = SrcSimulated;
      m_current.speed = m_simulated.speed;
      m_current.direction = m_simulated.direction;
      sourceDistance = m_simulated.distance;
      ok = true;
      break;
    default: {  // automatic
      bool found = false;
      for (const uint8_t source : kAutoOrder) {
        if (isExcluded(source)) continue;
        m_active = source;
        if (const TecuSenderEntry* e = best(static_cast<uint8_t>(tableOfSource(source)))) {
          m_current.speed = e->speed;
          m_current.direction = e->direction;
          sourceDistance = e->distance;
          m_holdDeadline = now + m_lossDelayMs;
          found = true;
          break;
        }
      }
      if (found) {
        ok = true;
      } else if (isSpeedValid(m_external.speed) && !isExcluded(SrcExternal)) {
        m_active = SrcExternal;
        m_current.speed = m_external.speed;
        m_current.direction = m_external.direction;
        sourceDistance = m_external.distance;
        m_holdDeadline = now + m_lossDelayMs;
        ok = true;
      } else if (now >= m_holdDeadline || isExcluded(SrcHold)) {
        m_active = SrcNone;
      } else {
        m_active = SrcHold;
        ok = true;
      }
      break;
    }
  }

  if (!ok) {
    m_current.speed = 0;
    m_current.direction = 1;
    sourceDistance = 0xFFFFFFFFu;
  }

  if (m_simulation) {
    if (m_current.speed <= m_simulationLimit) {
      m_active = SrcSimulated;
      m_current.speed = m_simulated.speed;
      m_current.direction = m_simulated.direction;
      sourceDistance = m_simulated.distance;
    } else {
      m_simulation = false;
    }
  }

  if (m_active != activeAtStart) m_previousSourceDistance = 0xFFFFFFFFu;

  uint32_t step = 0;
  if (isDistanceValid(sourceDistance) && isDistanceValid(m_previousSourceDistance)) {
    step = sourceDistance >= m_previousSourceDistance ? sourceDistance - m_previousSourceDistance : 0;
    m_extrapolationRemainder = 0;
  } else if (m_hasPrevious) {
    addTime(m_extrapolationRemainder, m_current.speed, elapsed, step);
  }
  if (step < kDistanceJumpMm) m_current.distance += step;

  m_previousSourceDistance = sourceDistance;
  m_previousMs = now;
  m_hasPrevious = true;
}

void TTecuEngine::onMaintainTrigger() {
  if (!m_maintainStarted) return;
  uint8_t data[8] = {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (m_ecuPowerRequest || m_actuatorPowerRequest) {
    m_hooks.startMaintainTimer(kMaintainRepeatMs);
    if (m_ecuPowerRequest) data[0] |= 0x40;
    if (m_actuatorPowerRequest) data[0] |= 0x10;
  }
  m_hooks.sendMaintainPower(m_maintainCf, data);
}

void TTecuEngine::maintainEcuPower(uint16_t cfIndex, bool on) {
  m_maintainCf = cfIndex;
  m_ecuPowerRequest = on;
  if (!on) m_hooks.startMaintainTimer(kMaintainFirstMs);
}

void TTecuEngine::maintainActuatorPower(uint16_t cfIndex, bool on) {
  m_maintainCf = cfIndex;
  m_actuatorPowerRequest = on;
  if (!on) m_hooks.startMaintainTimer(kMaintainFirstMs);
}

uint16_t TTecuEngine::getSpeed(bool* reverse) const {
  if (reverse != nullptr) *reverse = m_current.direction == 0;
  return m_current.speed;
}

bool TTecuEngine::isDirectionValid(bool* reverse) const {
  if (reverse != nullptr) *reverse = m_current.direction == 0;
  return m_current.direction <= 1;
}

bool TTecuEngine::isSimulationActive() const {
  return m_active == SrcSimulated || m_requested == SrcSimulated || m_simulation;
}

uint16_t TTecuEngine::getAutoSpeed() const {
  for (const uint8_t source : kAutoOrder) {
    if (isExcluded(source)) continue;
    const TecuSenderEntry* e = selectedEntry(source);
    if (e != nullptr && isSpeedValid(e->speed)) return e->speed;
  }
  if (isSpeedValid(m_external.speed) && !isExcluded(SrcExternal)) return m_external.speed;
  return 0;
}

bool TTecuEngine::setSpeedSource(int source) {
  const bool valid = source >= 0 && source <= 8;
  if (valid) m_requested = static_cast<uint8_t>(source);
  if (source == SrcNavigationBased) raiseAlarm();
  else clearAlarm();
  return valid;
}

void TTecuEngine::setExternalSpeed(uint16_t speed, uint32_t distance, uint8_t direction) {
  m_external = TecuSpeedRecord{speed, distance, direction};
}

void TTecuEngine::setSimulatedSpeed(uint16_t speed, bool reverse) {
  m_simulated.speed = isSpeedValid(speed) ? speed : 0;
  m_simulated.direction = reverse ? 0 : 1;
}

void TTecuEngine::setSimulation(bool on, uint16_t limit) {
  m_simulation = on;
  m_simulationLimit = limit;
}

void TTecuEngine::excludeSpeedSource(uint8_t n) {
  if (n < 32) m_exclusion |= 1u << n;
}

void TTecuEngine::includeSpeedSource(uint8_t n) {
  if (n < 32) m_exclusion &= ~(1u << n);
}

const TecuSenderEntry* TTecuEngine::selectedEntry(uint8_t source) const {
  const int t = tableOfSource(source);
  if (t < 0 || m_tables[t].selected > 8) return nullptr;
  return &m_tables[t].entries[m_tables[t].selected];
}

const TecuSpeedRecord* TTecuEngine::recordOfSource(uint8_t source) const {
  switch (source) {
    case SrcExternal: return &m_external;
    case SrcHold:
    case SrcAutomatic: return &m_current;
    case SrcSimulated: return &m_simulated;
    default: return nullptr;
  }
}

uint16_t TTecuEngine::getSourceSpeed(uint8_t source) const {
  uint16_t speed = 0;
  if (tableOfSource(source) >= 0) {
    const TecuSenderEntry* e = selectedEntry(source);
    speed = e != nullptr ? e->speed : 0;
  } else if (const TecuSpeedRecord* r = recordOfSource(source)) {
    speed = r->speed;
  }
  return isSpeedValid(speed) ? speed : 0;
}

uint32_t TTecuEngine::getSourceDistance(uint8_t source) const {
  uint32_t distance = 0;
  if (tableOfSource(source) >= 0) {
    const TecuSenderEntry* e = selectedEntry(source);
    distance = e != nullptr ? e->distance : 0;
  } else if (const TecuSpeedRecord* r = recordOfSource(source)) {
    distance = r->distance;
  }
  return isDistanceValid(distance) ? distance : 0;
}

uint8_t TTecuEngine::getSourceDirection(uint8_t source) const {
  if (tableOfSource(source) >= 0) {
    const TecuSenderEntry* e = selectedEntry(source);
    return e != nullptr ? e->direction : 3;
  }
  const TecuSpeedRecord* r = recordOfSource(source);
  return r != nullptr ? r->direction : 3;
}

bool TTecuEngine::isSourceDirectionValid(uint8_t source, bool* reverse) const {
  const uint8_t direction = getSourceDirection(source);
  if (reverse != nullptr) *reverse = direction == 0;
  return direction <= 1;
}

uint16_t TTecuEngine::getSourceSender(uint8_t source) const {
  const TecuSenderEntry* e = selectedEntry(source);
  return e != nullptr ? e->sender : kEcuNone;
}

uint16_t TTecuEngine::getSourceSenderAt(uint8_t source, uint16_t index) const {
  const int t = tableOfSource(source);
  if (t < 0 || index >= kEntryCount) return kEcuNone;
  return m_tables[t].entries[index].sender;
}

bool TTecuEngine::selectSourceSender(uint8_t source, uint16_t ecuId) {
  const int t = tableOfSource(source);
  if (t < 0) return false;
  for (uint8_t i = 0; i < kEntryCount; ++i) {
    if (m_tables[t].entries[i].sender == ecuId) {
      select(static_cast<uint8_t>(t), i);
      return true;
    }
  }
  return false;
}

bool TTecuEngine::addSecondarySender(uint16_t ecuId) {
  uint16_t* place = nullptr;
  for (uint16_t& id : m_secondary) {
    if (id == kEcuNone) {
      place = &id;
      break;
    }
  }
  if (place == nullptr) return false;
  *place = ecuId;
  for (TecuSenderTable& table : m_tables) {
    for (uint8_t i = 0; i < kEntryCount; ++i) {
      if (table.entries[i].sender != ecuId) continue;
      table.entries[i].secondary = true;
      if (table.selected == i) table.selectedSecondary = true;
    }
  }
  return true;
}

uint16_t TTecuEngine::getPtoSpeed() const {
  return isSpeedValid(m_pto[0].shaftSpeed) ? m_pto[0].shaftSpeed : 0;
}

}  // namespace tecu
