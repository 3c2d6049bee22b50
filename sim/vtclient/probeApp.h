// The probe's small application: the hooks and events it hands the VT client, each printed as it comes, and the line commands that drive the VT client's API.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"

namespace probe {

// The program's event numbers.
enum : uint32_t {
  kEv100ms = 6,
  kEv1000ms = 7,
  kEv500ms = 8,  // the application's sub-pool step
  kEvLine = 9,   // a line command waits
  kEvMessage = 86,
  kEvPoolReady = 87,
  kEvPoolUploaded = 88,
  kEvVersionTimeout = 89,
  kEvLanguageChanged = 91,
  kEvDecimal = 92,
  kEvTimeDate = 93,
  kEvUnits = 94,
  kEvMemoryTimeout = 100,
};

struct TProbeOptions {
  bool allowLoad = true;  // the finalisation's answer
  bool openMenu = false;  // the working-set menu shown once the pool is on the VT
};

// The hooks and events table (valid for the life of the program).
TEcuCtrlApplication probeApplication(const TProbeOptions& options);

// The process-level handling of one event before ECU control's; prints the VT client's events.
void probeBeforeEvent(uint32_t event, uint32_t parameter);
// After ECU control's handling: prints a change of the state word.
void probeAfterEvent();

// One line command; false with the reason for a line it cannot run. "quit" sets quit.
bool probeCommand(const std::string& line, std::string& answer, bool& quit);
const char* probeCommandHelp();
// Those and the menu's, frames', pictures' and icons' commands.
std::string probeCommandHelpText();

}  // namespace probe
