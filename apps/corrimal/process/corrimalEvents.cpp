// The libraries' event numbers from the terminal's event table.
#include "apps/corrimal/process/corrimalEvents.h"

#include "base/src/events/eventNames.h"
#include "implment/pulsara/src/import/configImport.h"

namespace Corrimal {

TVtClientEvents vtClientEvents() {
  TVtClientEvents e;
  e.timer100ms = EV_100MS_TIMEOUT;
  e.timer1000ms = EV_1000MS_TIMEOUT;
  e.messageReceived = EV_ISOBUS_CONMANWS_MSG_RECEIVED;
  e.poolReadyForUpload = EV_ISOBUS_OPCTRL_OBJPOOL_READY_FOR_UPLOAD;
  e.poolUploaded = EV_ISOBUS_OPCTRL_OBJPOOL_IS_UPLOADED;
  e.versionRequestTimeout = EV_ISOBUS_OPCTRL_TIMEOUT_VERSION_REQ;
  e.languageChanged = EV_ISOBUS_VT_LANGUAGE_CHANGED;
  e.decimalPointChanged = EV_ISOBUS_VT_DECIMAL_POINT_CHANGED;
  e.timeDateFormatChanged = EV_ISOBUS_VT_TIMEDATE_FORMAT_CHANGED;
  e.unitsChanged = EV_ISOBUS_VT_UNITS_CHANGED;
  e.memoryRequestTimeout = EV_ISOBUS_OPCTRL_TIMEOUT_MEMORY_REQ;
  return e;
}

// The controller client's notifications post the base's event numbers, which are the client's
// own defaults.
Dunmere::TClientEventTable dunmereEvents() { return Dunmere::defaultClientEvents(); }

TConfigfileEvents configfileEvents() {
  TConfigfileEvents e;
  e.demoMode = EV_pulsaraConfigfileAlarmDemoMode;
  e.solenoidNotOpenMode = EV_pulsaraConfigfileSolenoidNotOpenMode;
  e.enableRateAdjust = EV_pulsaraConfigfileEnableRateAdjust;
  e.enableSpotSpray = EV_pulsaraConfigfileEnableSpotSpray;
  e.acceptManCode = EV_pulsaraConfigfileAcceptManCode;
  e.onlyUsePid = EV_pulsaraConfigfileOnlyUsePID;
  e.enablePellworthNozzles = EV_pulsaraConfigfileEnablePellworthNozzles;
  e.enableDebugLog = EV_pulsaraConfigfileEnableDebugLog;
  return e;
}

Isobus::TFileClientEvents fileClientEvents() {
  Isobus::TFileClientEvents e;
  e.volumeUpdate = EV_ISOBUS_FILE_SERVER_VOLUME_UPDATE;
  e.fileUpdate = EV_ISOBUS_FILE_SERVER_FILE_UPDATE;
  return e;
}

Isobus::TSwUpdateEvents swUpdateEvents() {
  Isobus::TSwUpdateEvents e;
  e.found = EV_isobusFsUpdatePackageFound;
  e.progress = EV_isobusFsUpdatePackageProgress;
  e.done = EV_isobusFsUpdatePackageDone;
  return e;
}

uint32_t nozzleServerFirstEvent() { return EV_isobusPropPulsaraClientConnected; }

void setLibraryEvents() {
  dunmereClientSetEvents(dunmereEvents());
  configfileSetEvents(configfileEvents());
  configfileSetImportEvent(EV_pulsaraConfigfileFileMerged);
  Isobus::fileClientSetEvents(fileClientEvents());
  Isobus::swUpdateSetEvents(swUpdateEvents());
}

}  // namespace Corrimal
