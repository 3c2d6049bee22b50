// Records of the nozzle-driver modules and solenoid drivers of a boom, as the controller reports them.
//
// Source addresses are held as int16 (-1 for none): a CAN address above 127 does not fit the
// signed byte the records travel in, and a negative address would break the driver positions,
// which are differences of addresses. On the wire the address stays one byte (see the catalogue).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pulsara {

class TModuleInfo {
public:
  TModuleInfo(uint16_t id = 0, const std::string& bootVersion = std::string(),
              const std::string& applVersion = std::string(), uint32_t versionExtra = 0, uint32_t status = 0,
              uint8_t network = 0, uint16_t number = 0, int16_t sourceAddress = -1);
  virtual ~TModuleInfo() = default;
  TModuleInfo(const TModuleInfo&) = default;
  TModuleInfo& operator=(const TModuleInfo&) = default;

  uint16_t getId() const { return m_id; }
  const std::string& getBootVersion() const { return m_bootVersion; }
  const std::string& getApplVersion() const { return m_applVersion; }
  uint32_t getVersionExtra() const { return m_versionExtra; }
  uint32_t getStatus() const { return m_status; }
  uint8_t getNetwork() const { return m_network; }
  uint16_t getNumber() const { return m_number; }
  int16_t getSourceAddress() const { return m_sourceAddress; }
  // The number of driver positions, cut to 8 bits as the records carry it.
  uint8_t getDriverCount() const { return static_cast<uint8_t>(m_drivers.size()); }
  // The driver id at a position from 1; 65535 for 0 and beyond the list.
  uint16_t getDriverId(uint32_t position) const;
  const std::vector<uint16_t>& getDrivers() const { return m_drivers; }

  void setId(uint16_t id) { m_id = id; }
  void setBootVersion(const std::string& version) { m_bootVersion = version; }
  void setApplVersion(const std::string& version) { m_applVersion = version; }
  void setVersionExtra(uint32_t value) { m_versionExtra = value; }
  void setStatus(uint32_t status) { m_status = status; }
  void setNetwork(uint8_t network) { m_network = network; }
  void setNumber(uint16_t number) { m_number = number; }
  void setSourceAddress(int16_t address) { m_sourceAddress = address; }
  // Grows the list with 0 entries to at least `position` entries, then sets that position (from 1).
  void setDriverId(uint32_t position, uint16_t id);

  bool operator==(const TModuleInfo& other) const;
  bool operator!=(const TModuleInfo& other) const { return !(*this == other); }

private:
  uint16_t m_id;
  std::string m_bootVersion;
  std::string m_applVersion;
  uint32_t m_versionExtra;
  uint32_t m_status;
  uint8_t m_network;
  uint16_t m_number;
  int16_t m_sourceAddress;
  std::vector<uint16_t> m_drivers;
};

class TDriverInfo {
public:
  TDriverInfo(uint16_t id = 0, uint16_t moduleId = 0, uint16_t location = 0, uint16_t locationInModule = 0,
              uint8_t letter = 0, int16_t sourceAddress = -1)
      : m_id(id),
        m_moduleId(moduleId),
        m_location(location),
        m_locationInModule(locationInModule),
        m_letter(letter),
        m_sourceAddress(sourceAddress) {}
  virtual ~TDriverInfo() = default;
  TDriverInfo(const TDriverInfo&) = default;
  TDriverInfo& operator=(const TDriverInfo&) = default;

  uint16_t getId() const { return m_id; }
  uint16_t getModuleId() const { return m_moduleId; }
  uint16_t getLocation() const { return m_location; }
  uint16_t getLocationInModule() const { return m_locationInModule; }
  // 1..26 for the solenoid letters "A".."Z", 0 for none.
  uint8_t getLetter() const { return m_letter; }
  // The letter as a character; a blank for none.
  char getLetterChar() const { return m_letter >= 1 && m_letter <= 26 ? static_cast<char>('A' + m_letter - 1) : ' '; }
  int16_t getSourceAddress() const { return m_sourceAddress; }

  void setId(uint16_t id) { m_id = id; }
  void setModuleId(uint16_t id) { m_moduleId = id; }
  void setLocation(uint16_t location) { m_location = location; }
  void setLocationInModule(uint16_t location) { m_locationInModule = location; }
  void setLetter(uint8_t letter) { m_letter = letter; }
  void setSourceAddress(int16_t address) { m_sourceAddress = address; }

  bool operator==(const TDriverInfo& other) const {
    return m_id == other.m_id && m_moduleId == other.m_moduleId && m_location == other.m_location &&
           m_locationInModule == other.m_locationInModule && m_letter == other.m_letter &&
           m_sourceAddress == other.m_sourceAddress;
  }
  bool operator!=(const TDriverInfo& other) const { return !(*this == other); }

private:
  uint16_t m_id;
  uint16_t m_moduleId;
  uint16_t m_location;
  uint16_t m_locationInModule;
  uint8_t m_letter;
  int16_t m_sourceAddress;
};

}  // namespace Pulsara
