// The alarm table's operations that the application's event code uses. The alarm table's header
// names its event numbers as constants that the terminal's event table names as well, so the two
// headers cannot meet in one file: code that needs the event table reaches the alarms here.
#pragma once

#include <cstdint>

namespace CorrimalAlarm {
uint8_t update();
void set(uint8_t slot);
void clear(uint8_t slot);
void enable(uint8_t slot, bool enable);
// The slot shown, 0 for none.
uint8_t shown();
// Active alarms not yet acknowledged.
uint8_t countActive();
// Holds all alarm output (demo mode) or releases it.
void holdAll(bool hold);
}  // namespace CorrimalAlarm
