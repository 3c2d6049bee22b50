// The error record of the controller's devices and the per-device list that hands each record
// out once (nozzle driver, boom interface and input/output modules, the board's converter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Eleven 32-bit words. A record with code 0 is empty ("no error").
struct PulsaraError {
  uint32_t code = 0;
  uint32_t reported = 0;  // set once popError has handed the record out
  uint32_t source = 0;    // 0 in the nozzle driver's records, 1 in the board converter's
  uint32_t kind = 0;      // device type
  uint32_t module = 0;
  uint32_t driver = 0;
  uint32_t detail1 = 0;
  uint32_t detail2 = 0;
  uint32_t value = 0;
  uint32_t spare1 = 0;
  uint32_t spare2 = 0;

  PulsaraError() = default;
  explicit PulsaraError(uint32_t errorCode) : code(errorCode) {}
  bool isEmpty() const { return code == 0; }
  bool operator==(const PulsaraError& other) const;
  bool operator!=(const PulsaraError& other) const { return !(*this == other); }
};

// At most one record of each code, kept until clear() (the alarm reset), each handed out once.
// Not locked: the owning device guards it with its own lock.
class PulsaraErrorList {
public:
  // False, and nothing added, for an empty record or a code already in the list.
  bool add(const PulsaraError& error);
  // A copy of the first record not handed out yet, which is then marked as handed out; an empty
  // record when there is none. The record stays in the list.
  PulsaraError popUnreported();
  bool contains(uint32_t code) const;
  void clear() { m_errors.clear(); }
  size_t size() const { return m_errors.size(); }
  bool empty() const { return m_errors.empty(); }

private:
  std::vector<PulsaraError> m_errors;
};
