// The devices' error records and their hand-out-once list.
#include "controller/hardware/src/notify/pulsaraError.h"

bool PulsaraError::operator==(const PulsaraError& other) const {
  return code == other.code && reported == other.reported && source == other.source && kind == other.kind &&
         module == other.module && driver == other.driver && detail1 == other.detail1 && detail2 == other.detail2 &&
         value == other.value && spare1 == other.spare1 && spare2 == other.spare2;
}

bool PulsaraErrorList::add(const PulsaraError& error) {
  if (error.isEmpty() || contains(error.code)) return false;
  m_errors.push_back(error);
  return true;
}

PulsaraError PulsaraErrorList::popUnreported() {
  for (PulsaraError& error : m_errors) {
    if (error.reported != 0) continue;
    error.reported = 1;
    PulsaraError copy = error;
    copy.reported = 0;
    return copy;
  }
  return PulsaraError();
}

bool PulsaraErrorList::contains(uint32_t code) const {
  for (const PulsaraError& error : m_errors) {
    if (error.code == code) return true;
  }
  return false;
}
