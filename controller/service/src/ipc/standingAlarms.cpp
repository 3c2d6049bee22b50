// The record of the controller service's standing alarms.
#include "controller/service/src/ipc/standingAlarms.h"

#include <algorithm>
#include <iostream>

namespace Dunmere {

void TStandingAlarms::note(uint8_t boom, uint16_t code, uint8_t state, uint16_t id, uint32_t value) {
  const bool stands = (state & 3u) == 3u;
  std::lock_guard<std::mutex> guard(m_lock);
  const auto same = [&](const TAlarm& alarm) { return alarm.boom == boom && alarm.code == code && alarm.id == id; };
  const auto at = std::find_if(m_alarms.begin(), m_alarms.end(), same);
  if (!stands) {
    if (at != m_alarms.end()) m_alarms.erase(at);
    return;
  }
  if (at != m_alarms.end()) {
    at->value = value;
    return;
  }
  if (m_alarms.size() >= kMaxAlarms) {
    // The clients connected now have heard it; a later one is told the first ones only.
    if (!m_fullSaid)
      std::cerr << "DunmereServer: more than " << kMaxAlarms << " alarms stand; alarm " << code << " id " << id
                << " and later ones are not kept for clients that connect later" << std::endl;
    m_fullSaid = true;
    return;
  }
  m_alarms.push_back(TAlarm{boom, code, id, value});
}

void TStandingAlarms::forget(std::initializer_list<uint16_t> codes) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto listed = [&](const TAlarm& alarm) {
    return std::find(codes.begin(), codes.end(), alarm.code) != codes.end();
  };
  m_alarms.erase(std::remove_if(m_alarms.begin(), m_alarms.end(), listed), m_alarms.end());
  m_fullSaid = false;
}

void TStandingAlarms::forgetAll() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_alarms.clear();
  m_fullSaid = false;
}

std::vector<TStandingAlarms::TAlarm> TStandingAlarms::list() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_alarms;
}

}  // namespace Dunmere
