// Bellhaven's event handling: every event of the process reaches eventHandler on the main thread.
// It serves the file, profiler, connection, upload-progress and interface-version events itself,
// then gates the rest on the controller service's ready state: running (1) hands each event to
// alwaysExecuteEvents and then to the translation (executeEvent), unable to initialise (2) to
// alwaysExecuteEvents only, and before it is ready (0) events are dropped. alwaysExecuteEvents
// keeps the list of active errors from the controller's alarm reports and answers the OEM
// controller's request for the next error.
#pragma once

#include <cstdint>

#include "implment/pulsara/src/dunmere/dunmereClientRecords.h"
#include "platform/linux/base/src/sockets/libbaseData.h"
#include "protocol/ISO11783/UtWidget/diagnostics/diagnosticErrorData.h"

namespace libbase {
class TConfigFile;
}

namespace Bellhaven {

// The profiler settings whose merge file event 24 imports; set by the start-up.
extern libbase::TConfigFile* profilerConfig;

void eventHandler(uint32_t event, uint32_t parameter);
void alwaysExecuteEvents(uint32_t event, uint32_t parameter);
// The parameter holds the alarm id in its low and the element id in its high 16 bits.
void handleSystemAlarms(uint32_t parameter);
// The modules and drivers that answer, to the OEM controller's system status when they differ
// from what it was told last (after a module report: from that report's counts).
void publishDetected(bool afterReport);
// The controller service went (or hangs): the OEM controller is told that no module answers and
// that no pressure or PWM is confirmed, instead of the last values as if live.
void controllerAway();
void handleNextErrorRequest();

// maxSections 240, maxRates 20, capability options 0x82.
void updateOem2Capabilities();
// Request 1165: standard and advanced task control and rate adjust always (7), external pressure
// (16) once the OEM controller sent a valid pressure, location status (8) once it asked for it.
void sendClientCapabilities();

uint8_t alarmIdToOemError(uint32_t alarmId);
// The solenoid's position within its nozzle module, both counted from 1. The walk over the
// module records of boom 0 ends at the first module number without a record; a solenoid beyond
// every known module then counts on from the last module's first solenoid.
int32_t relativeSolenoidIndex(int32_t solenoid);
// Message 0x15's error information of a record, from the module record of its module index and
// the driver record of its solenoid index.
TByteBuffer errorInformation(const DiagnosticErrorData::TErrorId& error, const Dunmere::TModuleData& module,
                             const Dunmere::TDriverData& driver);

}  // namespace Bellhaven
