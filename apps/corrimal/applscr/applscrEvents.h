// Corrimal's application event handler: one switch over every event the pump delivers, after ECU
// control's own handling. It keeps the VT screens, the data store, Ardmoor and the proprietary
// ISOBUS client consistent: the timers, alarms, VT, software-update and data-store events here,
// the controller's replies in applscrController, the proprietary client's and the configuration
// file's events in their own module. Main thread only.
#pragma once

#include <cstdint>

void applscrExecuteEvents(uint32_t event, uint32_t parameter);

// The software download's progress as the pop-up shows it: kilobytes done and in total, and the
// bar in per mille (0 for a total of 0, at most 1000).
struct TApplscrDownloadProgress {
  uint32_t currentKb = 0;
  uint32_t totalKb = 0;
  uint32_t permille = 0;
};
TApplscrDownloadProgress applscrDownloadProgress(uint32_t doneBytes, uint32_t totalBytes);

// The alarm slot raised at the start-up completion for an error record's kind; 0 for none.
uint8_t applscrStartupAlarmOfKind(uint32_t kind);
