// The nozzle-type record that the application hands to the nozzle server (server message 2).
#pragma once

#include <cstdint>
#include <string>

struct TNozzleTypeData {
  uint16_t id = 0;  // the server keys and sends its low byte
  uint16_t minPressure = 0;
  uint16_t maxPressure = 0;
  uint16_t refPressure = 0;
  uint32_t flowAtMinPressure = 0;
  uint32_t flowAtMaxPressure = 0;
  uint32_t refFlow = 0;
  uint16_t classPressures[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::string name;

  bool operator==(const TNozzleTypeData& other) const {
    for (int i = 0; i < 8; ++i)
      if (classPressures[i] != other.classPressures[i]) return false;
    return id == other.id && minPressure == other.minPressure && maxPressure == other.maxPressure &&
           refPressure == other.refPressure && flowAtMinPressure == other.flowAtMinPressure &&
           flowAtMaxPressure == other.flowAtMaxPressure && refFlow == other.refFlow && name == other.name;
  }
  bool operator!=(const TNozzleTypeData& other) const { return !(*this == other); }
  // A record equal to a default one carries nothing and is never sent.
  bool isEmpty() const { return *this == TNozzleTypeData(); }
};
