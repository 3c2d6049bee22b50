// Bellhaven's process-wide state: what the start-up sets up and the event handling reads and
// writes. Everything here is touched by the main thread only, except the stop request, which
// the signal handler writes.
#pragma once

#include <csignal>
#include <cstdint>
#include <set>
#include <string>

#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ServerEvents.h"
#include "protocol/ISO11783/UtWidget/diagnostics/diagnosticErrorData.h"
#include "protocol/ISO11783/base/src/names/isoName.h"

namespace filefunc {
class FileSystemWatcher_VLevents;
}

namespace Bellhaven {

// Set by the stop signals' handler, with the signal's number; ends the waits and the event loop.
extern volatile std::sig_atomic_t stopRequested;
extern volatile std::sig_atomic_t stopSignalNumber;

// The one OEM2 server; null until the start-up creates it.
extern IsoFriendly::Oem2Server* oem2Server;
// The active and ignored errors reported to the OEM controller.
extern DiagnosticErrorData activeErrorList;
// A configuration file on a USB stick, merged into the local one when it appears.
extern std::string thumbDriveConfigPath;
extern filefunc::FileSystemWatcher_VLevents* fileWatcher;

extern bool extPressureReceived;       // the OEM controller has delivered a first valid pressure
extern bool locationStatusRequested;   // the OEM controller has asked for nozzle location status
extern bool missingSolenoidIgnored;    // one missing-solenoid error has been ignored
extern bool clientCapabilitiesPending;  // the capabilities still have to go to the controller service
// The controller service reported its modules and drivers before it was ready: that report is
// handed on once it is (the controller sends it once per change of the modules).
extern bool moduleInfoPending;
// The controller service's start-up data received on the connection (its first report, 1003):
// from the second on, each follows a new numbering of its nozzle system.
extern uint32_t controllerStartupPushes;
// The solenoids whose volts and amps the OEM controller asked for, answered from the controller's
// next report of every module's and driver's values.
extern std::set<uint16_t> voltsAmpsRequested;

// The next rtkTimeMs at which each rate-limited line may be written again.
struct TLogTimes {
  int32_t waitingGlenrick = 0;
  int32_t waitingArdmoor = 0;
  int32_t ardmoorRunning = 0;
  int32_t ardmoorUnable = 0;
  int32_t ardmoorNotInitialized = 0;
};
extern TLogTimes logTimes;

// Writes the line (info, "cMain") when now is past the log time, which then moves 1000 ms on.
// True when it wrote.
bool rateLimited(int32_t& logTime, int32_t level, const char* text);
// Into the debug log ("cMain") and onto the console, as the bridge says its losses, returns and
// what becomes of the OEM controller's session.
void say(int32_t level, const std::string& text);

// Back to the state of a fresh start (tests).
void resetState();

// ---- The bridge's NAMEs and event tables ----
constexpr uint8_t kRemotePreferredAddress = 0xC0;
constexpr uint8_t kLocalPreferredAddress = 0xF8;
// Function 128 (the remote control function, the OEM controller's) and 130 (the bridge's own),
// industry group 2, device class 6, the maker's manufacturer code and the low 21 bits of the ECU
// id; not self-configurable.
TIsoName remoteCfName(uint32_t ecuId);
TIsoName localCfName(uint32_t ecuId);

Dunmere::TClientEventTable dunmereEvents();
TConfigfileEvents configfileEvents();
IsoFriendly::TOem2ServerEvents oem2ServerEvents();
// Every event raised inside the bridge is posted at this priority.
constexpr int32_t kEventPriority = 0;

}  // namespace Bellhaven
