// Time/Date with local-time offsets and the shortcut-button state machine.
#include "protocol/ISO11783/base/src/sysdata/isoSysDataEngine.h"

namespace isosysdata {

namespace {

int daysInMonth(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return year % 4 == 0 ? 29 : 28;
    default: return 31;
  }
}

}  // namespace

void localTimeOf(const TIsoTimeDate& value, TRtkTime& time, TRtkDate& date) {
  int m = value.localMinuteOffset;
  int h = value.localHourOffset;
  if (m < -59 || m > 59) m = 0;
  if (h < -24 || h > 23) h = 0;
  int minute = value.minute;
  int hour = value.hour;
  int day = value.day;
  int month = value.month;
  int year = value.year;
  if (m != 0) {
    minute += m;
    if (minute < 0) {
      minute += 60;
      --h;
    } else if (minute > 59) {
      minute -= 60;
      ++h;
    }
  }
  if (h != 0) {
    hour += h;
    // A carried minute can take the hour offset one past its range: loop rather than test once.
    while (hour < 0) {
      hour += 24;
      if (--day < 1) {
        if (--month < 1) {
          month = 12;
          --year;
        }
        day = daysInMonth(month, year);
      }
    }
    while (hour > 23) {
      hour -= 24;
      if (++day > daysInMonth(month, year)) {
        day = 1;
        if (++month > 12) {
          month = 1;
          ++year;
        }
      }
    }
  }
  time.hour = static_cast<uint8_t>(hour);
  time.minute = static_cast<uint8_t>(minute);
  time.second = value.second;
  date.day = static_cast<uint8_t>(day);
  date.month = static_cast<uint8_t>(month);
  date.year = static_cast<uint16_t>(year);
  date.weekday = 0;
  date.spare = 0;
}

TSysDataEngine::TSysDataEngine(TSysDataHooks& hooks) : m_hooks(hooks) {
  for (uint16_t& source : m_timeSources) source = kEcuNone;
}

void TSysDataEngine::onMessage(uint32_t pgn, uint16_t source, const uint8_t* data, uint32_t length) {
  // Both messages are 8 bytes; a shorter one cannot be read and is dropped.
  if (data == nullptr || length < 8) return;
  if (pgn == kPgnShortcutButton) {
    handleButton(source, data);
    return;
  }
  if (pgn != kPgnTimeDate) return;
  uint16_t slot = kNoSlot;
  for (uint16_t i = 0; i < kSlotCount; ++i) {
    if (m_timeSources[i] == source || m_timeSources[i] == kEcuNone) {
      slot = i;
      break;
    }
  }
  if (slot == kNoSlot) return;
  if (m_timeSources[slot] == kEcuNone) {
    m_timeSources[slot] = source;
    if (slot < m_selected) m_selected = slot;
  }
  TIsoTimeDate& t = m_times[slot];
  t.second = static_cast<uint8_t>(data[0] / 4);
  t.minute = data[1];
  t.hour = data[2];
  t.month = data[3];
  t.day = static_cast<uint8_t>((data[4] + 3) / 4);
  t.year = static_cast<uint16_t>(data[5] + 1985);
  t.localMinuteOffset = static_cast<int8_t>(static_cast<int>(data[6]) - 125);
  t.localHourOffset = static_cast<int8_t>(static_cast<int>(data[7]) - 125);
}

void TSysDataEngine::handleButton(uint16_t source, const uint8_t* data) {
  uint8_t slot = kNoSlot;
  for (uint8_t i = 0; i < kSlotCount; ++i) {
    if (m_buttons[i].source == source || m_buttons[i].source == kEcuNone) {
      slot = i;
      break;
    }
  }
  if (slot == kNoSlot) return;
  TButtonSlot& button = m_buttons[slot];
  button.source = source;
  m_hooks.restartButtonTimer(slot, kButtonTimeoutMs);
  button.state = data[7] & 0x3u;
  const uint8_t transition = data[6];
  switch (button.state) {
    case 0:
      if (m_implState != ImplStopped) {
        m_implState = ImplStopped;
        m_hooks.postEvent(TSysDataHooks::EventImplOperations, ImplStopped);
      }
      break;
    case 2:
      m_hooks.postEvent(TSysDataHooks::EventIsbError, 0);
      break;
    default:
      if (button.transition != transition && m_implState == ImplStopped) {
        // A new press while stopped confirms the stop to the application.
        m_hooks.postEvent(TSysDataHooks::EventImplOperations, ImplStopped);
      } else if (m_implState == ImplStopped && allPermit()) {
        m_implState = ImplPermitted;
        m_hooks.postEvent(TSysDataHooks::EventImplOperations, ImplPermitted);
      }
      break;
  }
  button.transition = transition;
}

// Operations are permitted when no known sender reports stop. (All eight slots taken with none
// stopping permits too.)
bool TSysDataEngine::allPermit() const {
  for (const TButtonSlot& button : m_buttons)
    if (button.source != kEcuNone && button.state == 0) return false;
  return true;
}

void TSysDataEngine::onButtonTimeout(uint8_t slot) {
  if (slot >= kSlotCount) return;
  m_buttons[slot].transition = 255;
  m_buttons[slot].state = 255;
  if (m_implState == ImplStopped && allPermit()) {
    m_implState = ImplPermitted;
    m_hooks.postEvent(TSysDataHooks::EventImplOperations, ImplPermitted);
  }
}

bool TSysDataEngine::getLocalTime(TRtkTime* time, TRtkDate* date) const {
  if (m_selected >= kSlotCount) return false;
  TRtkTime t{};
  TRtkDate d{};
  localTimeOf(m_times[m_selected], t, d);
  if (time != nullptr) *time = t;
  if (date != nullptr) *date = d;
  return true;
}

bool TSysDataEngine::getTimeDate(uint16_t workingSet, TIsoTimeDate* out) const {
  if (workingSet != 0 || m_selected >= kSlotCount) return false;
  if (out != nullptr) *out = m_times[m_selected];
  return true;
}

uint16_t TSysDataEngine::getTimeSource(uint16_t workingSet) const {
  if (workingSet != 0 || m_selected >= kSlotCount) return kEcuNone;
  return m_timeSources[m_selected];
}

uint16_t TSysDataEngine::getTimeSourceSlot(uint16_t workingSet, uint16_t slot) const {
  if (workingSet != 0 || slot >= kSlotCount) return kEcuNone;
  return m_timeSources[slot];
}

uint8_t TSysDataEngine::selectTimeSource(uint16_t workingSet, uint16_t ecuId) {
  if (workingSet == 0 && ecuId != kEcuNone) {
    for (uint16_t i = 0; i < kSlotCount; ++i) {
      if (m_timeSources[i] == ecuId) {
        m_selected = i;
        break;
      }
    }
  }
  return 254;
}

}  // namespace isosysdata
