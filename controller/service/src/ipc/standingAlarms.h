// The alarms the controller service has raised and not yet forgotten, kept so that a client that
// connects later hears them as well as the clients that were there when they were raised.
//
// The controller reports an alarm when it arises and never its end: an alarm stands until the
// service forgets it (a reset of the alarms, a new numbering of the nozzle network) and raises
// again what still stands. A report whose state lacks the active bit ends the alarm it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace Dunmere {

class TStandingAlarms {
public:
  struct TAlarm {
    uint8_t boom;
    uint16_t code;
    uint16_t id;     // TAlarmStatus::kNoId for none
    uint32_t value;  // the value of the latest report
  };

  // The codes are 16-bit and the ids come from the modules' own reports: a chain that reports
  // nonsense must not grow the record, nor what every connecting client is sent, without bound.
  static constexpr std::size_t kMaxAlarms = 512;

  // One alarm report of the service: with both state bits (present and active) the alarm of this
  // boom, code and id stands, with the value reported last; otherwise it is over.
  void note(uint8_t boom, uint16_t code, uint8_t state, uint16_t id, uint32_t value);
  // Forgets the alarms of these codes, or every alarm.
  void forget(std::initializer_list<uint16_t> codes);
  void forgetAll();
  // What stands, in the order the alarms were first raised.
  std::vector<TAlarm> list() const;

private:
  mutable std::mutex m_lock;
  std::vector<TAlarm> m_alarms;
  bool m_fullSaid = false;
};

}  // namespace Dunmere
