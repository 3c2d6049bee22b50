// The speed source, the speed handed to the controller with turn compensation switched off while
// no speed is available, the run screen's turn-compensation key, and the terminal's clock set
// from the tractor's time and date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/sysdata/isoSysDataEngine.h"

// Item 26 := 4 when the connected client sends a speed (capability 0x400), else 7.
void handleSpeedSrc();
// The controller's speed request answered for a speed, direction and active source.
void applscrSendVehicleSpeedOf(uint16_t speed, bool reverse, uint8_t activeSource);
// The value of pointer 27117 for the current state.
uint16_t applscrTurnCompKeyOf(bool enabled, bool controllerActive, uint8_t activeSource);

// The programs that set the system clock and the hardware clock: "date" and "hwclock", unless
// CORRIMAL_DATE_COMMAND / CORRIMAL_HWCLOCK_COMMAND name others (tests and the simulated terminal
// use a recorder rather than the host's clock).
std::string applscrDateCommand();
std::string applscrHwclockCommand();
// The argument vectors for a time and date; empty when a field is out of range.
std::vector<std::string> applscrDateArguments(const isosysdata::TIsoTimeDate& t);
// Sets the clocks from the time and date: both programs run one after the other on the clock
// worker's thread, each within its time limit, their results only logged; false and nothing run
// when a field is out of range.
bool applscrSetSystemDateFrom(const isosysdata::TIsoTimeDate& t);
