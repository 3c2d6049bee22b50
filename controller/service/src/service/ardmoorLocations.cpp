// Location states: which nozzle locations of each boom are open, from the operation mode, the
// sections, the spot-spraying camera and the usable mask, and the background-spray switching.
#include <iostream>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/base/src/logging/debugLog.h"
#include "controller/service/src/service/ardmoor.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

namespace Ardmoor {

uint16_t Ardmoor::locationCountLocked(uint8_t boom) const {
  const auto it = m_locationsPerBoom.find(boom);
  return it == m_locationsPerBoom.end() ? 0 : it->second;
}

void Ardmoor::updateLocationCount(uint8_t boom) {
  if (boom >= m_settings.locationsPerSection.size()) return;
  uint16_t sum = 0;
  for (unsigned short count : m_settings.locationsPerSection.at(boom)) sum = static_cast<uint16_t>(sum + count);
  m_locationsPerBoom[boom] = sum;
  if (boom == 0) m_turnCompensation.setNumberOfLocations(sum);
}

BitArray Ardmoor::locationStates() {
  Guard lock(m_mutex);
  return m_locationStates;
}

BitArray Ardmoor::spotSprayLocationStates() {
  Guard lock(m_mutex);
  return m_spotSprayStates;
}

void Ardmoor::handleSectionStateChange() {
  for (size_t i = 0; i < m_booms.size(); ++i) {
    ServiceBoom& boom = *m_booms[i];
    const uint8_t index = static_cast<uint8_t>(i);
    uint16_t n;
    uint32_t mode;
    bool withModule;
    {
      Guard lock(m_mutex);
      n = locationCountLocked(index);
      mode = m_operationMode;
      withModule = m_boomInterfaceModulePresent;
    }
    BitArray result;
    BitArray background;

    if (mode == 4 || mode == 5) {
      Guard lock(m_mutex);
      m_locationStates = BitArray();
      m_locationStates.setRange(0, n, true);
      m_locationStates.setSize(n);
      result = m_locationStates;
    } else if (!withModule) {
      Guard lock(m_mutex);
      m_locationStates = m_sectionStates;
      result = m_locationStates;
    } else {
      std::vector<unsigned short> counts;
      {
        Guard lock(m_mutex);
        counts = m_settings.locationsPerSection.at(index);
      }
      const std::vector<bool> sections = boom.getSectionStates();
      if (counts.size() == sections.size()) {
        uint32_t next = 0;
        for (size_t s = 0; s < counts.size(); ++s) {
          if (counts[s] > 0) result.setRange(next, counts[s], sections[s]);
          next += counts[s];
        }
        result.setSize(next);
        Cdebug& log = Cdebug::getInstance();
        if (log.isEnabled("cLocStat", LEV_DEBUG)) {
          std::ostringstream text;
          text << "Locations found " << result.size() << ", active " << result.count(true) << " => "
               << result.toBinaryString();
          log.log(LEV_DEBUG, "cLocStat", __LINE__, "Ardmoor", "handleSectionStateChange", text.str());
        }
        Guard lock(m_mutex);
        m_locationStates = result;
      } else if (!boom.isStarting()) {
        std::cerr << "Ardmoor::handleSectionStateChange() reports: Section count mismatch! ( " << counts.size()
                  << " != " << sections.size() << " )" << std::endl;
      }
    }

    PulsaraTcpSocket::PulsaraServer& camera = *m_tcpServer;
    const bool controlling = camera.hasControllingClient();
    if (!controlling && camera.hasTxCapability1()) {
      const BitArray sent = camera.getLocationStates();
      bool switchedOn = false;
      bool backgroundOn;
      {
        Guard lock(m_mutex);
        backgroundOn = m_backgroundSprayEnabled;
        if (!backgroundOn) {
          m_locationStates = m_locationStates & sent & m_usableMask;
          m_locationStates.setSize(n);
          result = m_locationStates;
        } else {
          m_spotSprayStates = sent & m_usableMask;
          m_spotSprayStates.setSize(n);
          switchedOn = !m_backgroundSprayActive;
          background = m_spotSprayStates;
          m_backgroundSprayActive = m_backgroundSprayEnabled;
        }
      }
      if (backgroundOn) {
        if (switchedOn) std::cout << "Ardmoor - Background spray is Activated!" << std::endl;
        boom.setSpotSprayLocationStatus(background);
      }
    } else if (controlling) {
      Guard lock(m_mutex);
      m_locationStates = m_locationStates & m_spotSprayStates & m_usableMask;
      m_locationStates.setSize(n);
      result = m_locationStates;
    }

    bool switchOff = false;
    bool backgroundOn;
    BitArray cleared;
    {
      Guard lock(m_mutex);
      backgroundOn = m_backgroundSprayEnabled;
      if (!m_backgroundSprayEnabled && m_backgroundSprayActive) {
        const uint32_t size = m_spotSprayStates.size();
        m_spotSprayStates.setAll(false);
        m_spotSprayStates.setSize(size);
        m_backgroundSprayActive = false;
        cleared = m_spotSprayStates;
        switchOff = true;
      }
    }
    if (switchOff) {
      std::cout << "Ardmoor - Background spray is Deactivated!" << std::endl;
      boom.setSpotSprayLocationStatus(cleared);
    }

    boom.setLocationStatus(result);
    if (i == 0) {
      m_regulation->setSectionStates(result);
      if (backgroundOn) {
        BitArray both = result & background;
        both.setSize(result.size());
        camera.sendLocationStates(both, n);
      } else {
        camera.sendLocationStates(result, n);
      }
    }
    if (result.count(true) == 0) ardmoor::DebugLog::instance().flush();
  }
  broadcastMessage(Dunmere::Msg::SectionStatus, -1);
}

}  // namespace Ardmoor
