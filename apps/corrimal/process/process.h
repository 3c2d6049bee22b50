// Corrimal's application process: brings up the application's services in their fixed order,
// handles the process-level events before handing every event to ECU control, and stops what it
// started. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/base/src/fileclient/isobusConfigFile.h"

// processInit's results.
enum TProcessInitResult : int {
  kProcessInitOk = 0,
  // A termination signal came while the process waited for Ardmoor: nothing is wrong, the
  // program stops in order.
  kProcessInitStopped = 2,
  // The VT client (working set, command encoder, connection) did not start.
  kProcessInitNoVtClient = 3,
};

// The nozzle-system configuration file on a USB stick (below the device root).
constexpr const char* kProcessUsbConfigFile = "/media/sda1/pulsara.conf";
// The two manufacturer codes registered at the multiplexer besides the configured one: the code
// the proprietary nozzle protocol asks of its ISOBUS peers (our own), and the ISOBUS
// "not assigned" code 2047, under which peers without an assigned code announce themselves.
constexpr uint16_t kProcessSecondManufacturerCode = 2047;
// The client capability bits sent to Ardmoor with request 1165.
enum TClientCapabilityBit : uint32_t {
  kCapStdTc = 1,
  kCapAdvTc = 2,
  kCapRateAdj = 4,
  kCapLocStat = 8,
  kCapExtPress = 16,
};

int processInit(int argc, char** argv);
void processExit(int initResult);
// The handler of the event queue: processExecuteEvents, then ECU control, whose result it gives.
uint32_t processEventHandler(uint32_t event, uint32_t parameter);
void processExecuteEvents(uint32_t event, uint32_t parameter);

// The profiler settings file "profiler.conf", made on the first call.
Isobus::TConfigFile& processGetProfiler();
// Makes the user-data folders of the six spot-spraying partners active.
void processUpdatePartnerFolders();
// The folder names of the partners, in their fixed order.
extern const char* const kProcessPartnerFolders[6];

// The capability mask for request 1165 from what the connected ISOBUS client announced.
uint32_t processClientCapabilityMask(bool rateAdjustCapable, bool locationStatusCapable, bool externalPressureCapable,
                                     bool rateAdjustEnabled);
// Whether the first multiplexer set-up of the 100 ms tick has been done (tests).
bool processMuxSetupDone();
// Sends Ardmoor the client capabilities of the connected ISOBUS client and the configuration
// (request 1165), then updates the partners' folders.
void processClientCapabilitiesChanged();
