// The stored text of a persistent mounting orientation: its number in decimal digits.
#pragma once

#include <sstream>
#include <string>

#include "base/src/settings/persistentValue.h"
#include "implment/pulsara/src/records/pulsaraOrientation.h"

// Read back as an unsigned number and taken as the orientation as it stands; whoever uses the
// value maps numbers outside 0..7 (the reports send them as 0).
template <>
inline std::string PersistentValue<Pulsara::Orientation>::toText(const Pulsara::Orientation& value) const {
  return std::to_string(static_cast<uint32_t>(value));
}

template <>
inline bool PersistentValue<Pulsara::Orientation>::readText(const std::string& text, Pulsara::Orientation& value) const {
  unsigned int number = 0;
  if (!persistentvalue::readWhole(text, number)) return false;
  value = static_cast<Pulsara::Orientation>(number);
  return true;
}
