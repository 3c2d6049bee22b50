// The spot-spraying camera's side of the service: the six hooks of the camera server, the zone
// profile built from the camera's per-location PWM values, and the start of the camera server.
#include <iostream>

#include "base/src/debuglog/cdebug.h"
#include "controller/service/src/service/ardmoor.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

namespace Ardmoor {

namespace {
constexpr uint8_t kZones = 15;
}

// ---- Hooks ----

void Ardmoor::onTcpLocationStatus() {
  m_spotSprayChanged = true;
  handleSectionStateChange();
}

void Ardmoor::onTcpNozzleSpacing() {
  const double spacing = static_cast<double>(m_tcpServer->getNozzleSpacing()) * 0.1;
  updateNozzleSpacing(static_cast<uint32_t>(spacing));
}

void Ardmoor::onTcpPwmValues() {
  createTcpPwmProfile();
  m_spotSprayChanged = true;
  handleSectionStateChange();
}

void Ardmoor::onTcpClientConnected() {
  std::cout << "  TCP client Connected" << std::endl;
  restartTimer(TaskEthernetLed, 500, true);
  broadcastMessage(Dunmere::Msg::CameraConnection);
}

void Ardmoor::onTcpClientDisconnected() {
  std::cout << "  ALARM - TCP client disconnected" << std::endl;
  setBackgroundSpray(getBackgroundSprayValue(), getBackgroundSprayActive());
  {
    Guard lock(m_mutex);
    m_tcpPwmProfile.clear();
  }
  sendAlarm(20);
  broadcastMessage(Dunmere::Msg::CameraConnection);
  if (m_tcpServer->getClientCount() <= 0) {
    stopTimer(TaskEthernetLed);
    m_ethernetLed = false;
    setEthernet1LED(false);
  }
}

void Ardmoor::onTcpClientCapabilities() {
  std::cout << "  TCP client Capabilities Received" << std::endl;
  broadcastMessage(Dunmere::Msg::CameraTxCapabilities);
  broadcastMessage(Dunmere::Msg::CameraRxCapabilities);
  broadcastMessage(Dunmere::Msg::CameraValueLocks);
}

// ---- Zone profile ----

std::map<uint8_t, uint16_t> Ardmoor::zonesFor(uint16_t count) {
  std::map<uint8_t, uint16_t> zones;
  const uint16_t q = count / kZones;
  int r = count % kZones;
  for (uint8_t zone = 1; zone <= kZones; ++zone) zones[zone] = q;
  if (r == 0) return zones;
  int j = 0;
  if (r % 2 != 0) {
    zones[8] = static_cast<uint16_t>(q + 1);
    r -= 1;
    j = 1;
  }
  for (; r > 0 && j < 7; ++j) {
    zones[static_cast<uint8_t>(7 - j)] = static_cast<uint16_t>(q + 1);
    zones[static_cast<uint8_t>(9 + j)] = static_cast<uint16_t>(q + 1);
    r -= 2;
  }
  return zones;
}

void Ardmoor::buildZoneSegments(const std::map<uint8_t, uint16_t>& zones, Pulsara::TPwmRangeProfile& profile) {
  for (const auto& zone : zones) {
    const uint16_t first = static_cast<uint16_t>(profile.getLastNozzle() + 1);
    const uint16_t last = static_cast<uint16_t>(first + zone.second - 1);
    if (zone.second > 0) profile.appendSegment(Pulsara::TPwmRangeSegment(first, last, 0, 0));
  }
}

void Ardmoor::createTcpPwmProfile() {
  uint16_t n;
  Pulsara::TPwmRangeProfile profile;
  BitArray states;
  {
    Guard lock(m_mutex);
    n = locationCountLocked(0);
    profile = m_tcpPwmProfile;
    states = m_spotSprayStates;
    // Zones laid out for another location count would leave locations out or point past the
    // values: they follow the count.
    if (m_zones.empty() || m_zonesBuiltFor != n) {
      m_zones = zonesFor(n);
      m_zonesBuiltFor = n;
      profile.clear();
    }
    if (!profile.hasSegments()) buildZoneSegments(m_zones, profile);
  }
  const std::vector<uint16_t> values = m_tcpServer->getPwmValues();
  if (values.size() == n) {
    Pulsara::TPwmRangeProfile rebuilt;
    for (const Pulsara::TPwmRangeSegment& segment : profile.segments()) {
      double sum = 0.0;
      uint32_t used = 0;
      for (uint32_t k = segment.getFirst(); k <= segment.getLast() && k >= 1 && k <= values.size(); ++k) {
        const uint16_t v = values[k - 1];
        states.set(k - 1, v != 0);
        if (v != 0) {
          sum += v;
          ++used;
        }
      }
      const double mean = used == 0 ? 0.0 : sum / used;
      const uint16_t pwm = mean >= 65535.0 ? 65535 : static_cast<uint16_t>(mean);
      rebuilt.appendSegment(Pulsara::TPwmRangeSegment(segment.getFirst(), segment.getLast(), pwm, pwm));
    }
    profile = rebuilt;
  } else {
    const char* text = "Number of received PWM values from TCP client does not match the number of nozzle locations!";
    Cdebug& log = Cdebug::getInstance();
    if (log.isEnabled("cLocStat", LEV_WARNING))
      log.log(LEV_WARNING, "cLocStat", __LINE__, "Ardmoor", "createTcpPwmProfile", text);
    std::cout << text << std::endl;
    Guard lock(m_mutex);
    states = m_spotSprayStates;
    profile = m_tcpPwmProfile;
  }
  Guard lock(m_mutex);
  m_tcpPwmProfile = profile;
  m_spotSprayStates = states;
}

Pulsara::TPwmRangeProfile Ardmoor::tcpPwmProfile() {
  Guard lock(m_mutex);
  return m_tcpPwmProfile;
}

// ---- Server start ----

void Ardmoor::startTcpServer() {
  if (m_tcpServerStarted) return;
  uint16_t count;
  bool advanced;
  {
    Guard lock(m_mutex);
    if (!m_ready && !m_readyWithErrors) return;
    if (!m_capLocStat) return;
    count = locationCountLocked(0);
    advanced = m_capAdvTc;
  }
  // The worker (readiness) and a receive thread (capabilities) may both get here: one starts it.
  if (m_tcpStartClaimed.exchange(true)) return;
  if (!m_tcpServer->startServer(false)) {
    std::cerr << "Ardmoor::startTcpServer() the spot-spray server could not listen on port "
              << m_tcpServer->getPort() << std::endl;
    m_tcpStartClaimed = false;
    return;
  }
  m_tcpServer->locationStatesSignal.connect(&m_hookLocationStatus);
  m_tcpServer->nozzleSpacingSignal.connect(&m_hookNozzleSpacing);
  m_tcpServer->pwmValuesSignal.connect(&m_hookPwmValues);
  m_tcpServer->connectedSignal.connect(&m_hookClientConnected);
  m_tcpServer->disconnectedSignal.connect(&m_hookClientDisconnected);
  m_tcpServer->capabilitiesSignal.connect(&m_hookClientCapabilities);
  m_tcpServer->setNumberOfLocations(count);
  m_tcpServer->setPwmValuesAccepted(advanced);
  m_tcpServerStarted = true;
  std::cout << "Pulsara TCP Server started" << std::endl;
}

}  // namespace Ardmoor
