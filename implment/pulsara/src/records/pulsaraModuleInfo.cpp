// Records of the nozzle-driver modules and solenoid drivers of a boom, as the controller reports them.
#include "implment/pulsara/src/records/pulsaraModuleInfo.h"

namespace Pulsara {

TModuleInfo::TModuleInfo(uint16_t id, const std::string& bootVersion, const std::string& applVersion,
                         uint32_t versionExtra, uint32_t status, uint8_t network, uint16_t number,
                         int16_t sourceAddress)
    : m_id(id),
      m_bootVersion(bootVersion),
      m_applVersion(applVersion),
      m_versionExtra(versionExtra),
      m_status(status),
      m_network(network),
      m_number(number),
      m_sourceAddress(sourceAddress) {}

uint16_t TModuleInfo::getDriverId(uint32_t position) const {
  if (position == 0 || position > m_drivers.size()) return 65535;
  return m_drivers[position - 1];
}

void TModuleInfo::setDriverId(uint32_t position, uint16_t id) {
  if (position == 0) return;
  if (m_drivers.size() < position) m_drivers.resize(position, 0);
  m_drivers[position - 1] = id;
}

bool TModuleInfo::operator==(const TModuleInfo& other) const {
  return m_id == other.m_id && m_bootVersion == other.m_bootVersion && m_applVersion == other.m_applVersion &&
         m_versionExtra == other.m_versionExtra && m_status == other.m_status && m_network == other.m_network &&
         m_number == other.m_number && m_sourceAddress == other.m_sourceAddress && m_drivers == other.m_drivers;
}

}  // namespace Pulsara
