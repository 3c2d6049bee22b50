// Corrimal's application process: the start-up order of its services, the process-level events
// and the stop.
#include "apps/corrimal/process/process.h"

#include <cstdio>
#include <memory>

#include "apps/corrimal/applscr/applscrFinalizePool.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/main/corrimalSignals.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "apps/corrimal/process/corrimalAlarms.h"
#include "apps/corrimal/process/corrimalEvents.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/process/processLinks.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "base/src/events/eventQueue.h"
#include "base/src/events/fileWatcherEvents.h"
#include "base/src/profiler/profilerConfig.h"
#include "base/src/serial/comselect.h"
#include "base/src/version/productInfo.h"
#include "base/src/version/suiteVersion.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "implment/pulsara/src/import/configImport.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/kelmscar/src/linuxUserData.h"
#include "platform/linux/orlanne/base/platform.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientEvents.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientHostGlenrick.h"
#include "protocol/ISO11783/base/src/fileclient/swUpdateWatcher.h"
#include "protocol/ISO11783/base/src/host/isobusHost.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"
#include "sw_drv/file/src/vlinfo.h"

const char* const kProcessPartnerFolders[6] = {"quillon", "marrowby", "tessel", "fieldhaw", "prandell", "norcombe"};

namespace {

std::unique_ptr<filefunc::FileSystemWatcher_VLevents> g_watcher;
std::unique_ptr<Isobus::IsobusHost_glenrick> g_isobusHost;
std::unique_ptr<Isobus::FileClientHost_glenrick> g_fileClientHost;
bool g_muxSetupDone = false;
bool g_rateAdjustEnabled = true;
// The user-data folders below the device root, for updateUser.
std::string g_activeFolder;
std::string g_inactiveFolder;

DorezuDezez::IsobusMuxClient* masterClient() {
  conmanwsIsobusMux::TWsmLink* link = conmanwsIsobusMux::conmanwsGetClient(0);
  return link != nullptr ? link->muxClient() : nullptr;
}

void registerTexts(DorezuDezez::IsobusMuxClient& mux) {
  mux.sendCfStrings3(vlinfoGetSerialNumberString(), productGetCompanyName(), "PX7720 ECU");
  mux.sendCfStrings2(nullptr, nullptr);
  mux.sendCfStrings2(nullptr, suiteVersionLabelFromFile().c_str());
  const std::string build = suiteVersionLabel();
  mux.sendCfStrings2(nullptr, build.c_str());
  mux.sendCfMode(0, 10);
}

void muxSetup() {
  if (!conmanwsIsobusMux::conmanwsConnect(0)) return;
  DorezuDezez::IsobusMuxClient* mux = masterClient();
  if (mux != nullptr) {
    conmanwsIsobusMux::conmanwsAcceptPgn(0, 0xE600);
    conmanwsIsobusMux::conmanwsAcceptPgn(0, 0xFE0F);
    mux->sendCfValue(isoOwnManufacturerCode());
    mux->sendCfValue(kProcessSecondManufacturerCode);
    const int accepted = configfileGetAcceptManCode();
    if (accepted != -1) mux->sendCfValue(static_cast<uint16_t>(accepted));
  }
  g_muxSetupDone = true;
}

void speedSourceChanged() {
  const uint8_t source = datastoreGetUint8(26);
  std::printf("EV_SpeedSourceChanged src==%u\n", static_cast<unsigned>(source));
  int requested = source;
  if (source == 6) {
    // Simulated speed below a threshold: the measured source 7 above it.
    requested = 7;
    tecuSetSimulation(true, 556);
  } else {
    tecuSetSimulation(false, 0);
    CorrimalAlarm::clear(1);
  }
  tecuSetSpeedSource(requested);
}

// Waits for Ardmoor, one attempt every 100 ms, without a time limit but with the stop flag
// tested between attempts and a line every few seconds, so that the operator sees why the
// terminal waits and a first signal stops the program in order. False when asked to stop.
bool waitForArdmoor() {
  Dunmere::DunmereClient_VLevents& client = dunmereClientObj();
  const int32_t start = rtkTimeMs();
  int32_t lastLine = start;
  while (!client.connectSocket()) {
    if (corrimalStopRequested()) return false;
    const int32_t before = rtkTimeMs();
    threadfunc::sleep(100);
    const int32_t slept = rtkTimeMsDiff(rtkTimeMs(), before);
    if (slept < 98 || slept > 102) std::printf("sleep(100) -> %d\n", static_cast<int>(slept));
    if (rtkTimeMsDiff(rtkTimeMs(), lastLine) >= 5000) {
      lastLine = rtkTimeMs();
      std::printf("Waiting for Ardmoor at %s:%d (%d s)\n", client.getHost().c_str(), client.getPort(),
                  static_cast<int>(rtkTimeMsDiff(lastLine, start) / 1000));
      std::fflush(stdout);
    }
    if (corrimalStopRequested()) return false;
  }
  return true;
}

// The label registered, or empty.
std::string registerArdmoorVersion() {
  DorezuDezez::IsobusMuxClient* mux = masterClient();
  if (mux == nullptr) return std::string();
  Dunmere::DunmereClient_VLevents& client = dunmereClientObj();
  const int32_t start = rtkTimeMs();
  while (rtkTimeMsDiff(rtkTimeMs(), start) < 5000) {
    const std::string label = client.serverVersionLabel();
    if (!label.empty()) {
      mux->sendCfStrings2(nullptr, label.c_str());
      return label;
    }
    threadfunc::sleep(10);
  }
  return std::string();
}

}  // namespace

uint32_t processClientCapabilityMask(bool rateAdjustCapable, bool locationStatusCapable, bool externalPressureCapable,
                                     bool rateAdjustEnabled) {
  uint32_t mask = kCapStdTc | kCapAdvTc;
  if (rateAdjustCapable && rateAdjustEnabled) mask |= kCapRateAdj;
  if (locationStatusCapable) mask |= kCapLocStat;
  if (externalPressureCapable) mask |= kCapExtPress;
  return mask;
}

bool processMuxSetupDone() { return g_muxSetupDone; }

void processClientCapabilitiesChanged() {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  const bool rate = server != nullptr && server->hasCapability(0x20000);
  const bool location = server != nullptr && server->hasCapability(0x40000);
  const bool pressure = server != nullptr && server->hasCapability(0x10);
  dunmereClientObj().setClientCapabilities(processClientCapabilityMask(rate, location, pressure, g_rateAdjustEnabled));
  processUpdatePartnerFolders();
}

Isobus::TConfigFile& processGetProfiler() {
  static libbase::TConfigFileProfiler<Isobus::TConfigFile> profiler("profiler.conf");
  static const bool linked = [] {
    profiler.linkFileClient(&fileClientObj());
    return true;
  }();
  (void)linked;
  return profiler;
}

void processUpdatePartnerFolders() {
  // The folders lie below the device root, like every other fixed path of the terminal.
  g_activeFolder = filefunc::devicePath("/usr/local/userdata/");
  g_inactiveFolder = filefunc::devicePath("/usr/local/userdata-inactive/");
  linuxUserDataActiveFolder = &g_activeFolder;
  linuxUserDataInactiveFolder = &g_inactiveFolder;
  for (const char* folder : kProcessPartnerFolders) updateUser(true, folder);
}

int processInit(int, char**) {
  using namespace conmanwsIsobusMux;
  // 1, 2: timers and the service port; a channel mask chosen for one start applies to it alone.
  eventTimerInit();
  comselectInit(0);
  // A fresh data store holds 0 there, which no one chose: the first start speaks on channel 1.
  const bool firstStart = datastoreIsRunningForTheVeryFirstTime();
  comselectSetMask(firstStart ? 1 : datastoreGetUint16(21));
  datastoreSetUint16(21, 1);

  // 3, 4: the data-store checks.
  processInitDataStoreLimits(firstStart);
  datastoreSetUint16(34, datastoreGetUint16(80));

  // 5: the periodic events.
  eventTimerStartPeriodic(Corrimal::kEventPriority, EV_100MS_TIMEOUT, 100);
  eventTimerStartPeriodic(Corrimal::kEventPriority, EV_200MS_TIMEOUT, 200);
  eventTimerStartPeriodic(Corrimal::kEventPriority, EV_500MS_TIMEOUT, 500);
  eventTimerStartPeriodic(Corrimal::kEventPriority, EV_1000MS_TIMEOUT, 1000);

  // 6: the VT client with one working set and the application's hooks.
  Corrimal::setLibraryEvents();
  netmanCreate(1);
  conmanwsCreate(1);
  vtcmdInit(1);
  op_ctrlSetPoolDescriptors(kCorrimalPoolDescriptors, kCorrimalPoolDescriptorCount);
  ecu_ctrlSetApplication(applscrApplication());
  if (!ecu_ctrlInit(firstStart, 0)) {
    std::fprintf(stderr, "%s: the VT client did not start\n", productGetName());
    return kProcessInitNoVtClient;
  }

  // 7, 8: the identification texts at the multiplexer.
  DorezuDezez::IsobusMuxClient* mux = masterClient();
  if (mux != nullptr) registerTexts(*mux);
  if (datastoreGetBool(27)) conmanwsSetAllActive();

  // 9 to 11: the file-server client, the nozzle server, the section states to Ardmoor.
  if (mux != nullptr) {
    g_fileClientHost.reset(new Isobus::FileClientHost_glenrick(mux));
    fileClientObj().start(g_fileClientHost.get());
    g_isobusHost.reset(new Isobus::IsobusHost_glenrick(mux));
    pulsaraServerObjInit(g_isobusHost.get(), Corrimal::nozzleServerFirstEvent());
    const unsigned version = productGetVersionNumber();
    pulsaraServerObj().setVersion(static_cast<uint8_t>(version / 100), static_cast<uint8_t>(version % 100),
                                  static_cast<uint8_t>(productGetVersionLetter()));
    pulsaraServerObj().locationSignal.connect(&dunmereClientObj().sectionStatesSlot);
  }

  // 12 to 15: formats, alarms, the handler, the tractor data's start values.
  processInitValueFormats();
  processInitAlarms();
  eventSetHandler([](uint32_t event, uint32_t parameter) { processEventHandler(event, parameter); });
  processExecuteEvents(EV_SimulatedSpeedChanged, 0);
  processExecuteEvents(EV_SpeedSourceChanged, 0);
  datastoreSetUint8(26, 7);
  datastoreSetBool(43, false);

  // 16, 17: Ardmoor, and its version label at the multiplexer. A loss of the connection from
  // here on is noticed by the hook and handled on the 100 ms tick.
  processLinksWatchController();
  if (!waitForArdmoor()) return kProcessInitStopped;
  const std::string ardmoorLabel = registerArdmoorVersion();

  // 18 to 21: the configuration file, the USB stick, the languages, the server's capabilities.
  configfileUpdateAll();
  g_watcher.reset(new filefunc::FileSystemWatcher_VLevents("Corrimal_FileWatcher"));
  g_watcher->watchFile(configfileThumbDrivePath(), EV_ThumbDrive_pulsaraconf_StatusChanged);
  xlateSetBasePath(clStorageLanguagesDir());
  if (IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny()) server->setServerCapabilities(254, 20, 2);

  processLinksStarted(ardmoorLabel);
  comselectPrintf(0, "processInit DONE\n\r");
  std::fflush(stdout);
  return kProcessInitOk;
}

void processExit(int) {
  g_watcher.reset();
  pulsaraServerObjFree();
  g_isobusHost.reset();
  dunmereClientObj().setRegulationLog(false, "");
  applscrReleasePoolObjects();
  commandDeleteObjectPool();
  threadfunc::sleep(50);
  // The timers post no more, the VT client lets go of its pool and of the tractor data.
  eventTimerStopAll();
  // The network management's forwarding threads feed the VT client, the tractor and the system
  // data: they end first, while the multiplexer clients they are registered with still exist,
  // and not at static destruction, which would take their queues away under them.
  netmanShutdown();
  fileClientObj().setHost(nullptr);
  g_fileClientHost.reset();
  ecu_ctrlExit();
}

uint32_t processEventHandler(uint32_t event, uint32_t parameter) {
  processExecuteEvents(event, parameter);
  return ecu_ctrlExecuteEvents(event, parameter);
}

void processExecuteEvents(uint32_t event, uint32_t parameter) {
  if (event < 4 || event > 184) return;
  switch (event) {
    case EV_100MS_TIMEOUT:
      platformUpdate();
      CorrimalAlarm::update();
      // The first set-up once; after it a lost connection is reconnected and registered again
      // (the client restores the accepted groups and codes itself).
      if (!g_muxSetupDone) muxSetup();
      processLinksTick();
      break;
    case EV_SimulatedSpeedChanged:
      tecuSetSimulatedSpeed(static_cast<uint16_t>(datastoreGetSint32(23)), false);
      break;
    case EV_SpeedLossTimeDelayChanged: tecuSetSpeedLossDelay(datastoreGetUint16(25)); break;
    case EV_SpeedSourceChanged: speedSourceChanged(); break;
    case EV_pulsaraConfigfileEnableRateAdjust:
      g_rateAdjustEnabled = parameter != 0;
      processClientCapabilitiesChanged();
      break;
    case EV_isobusPropPulsaraClientCapabilities: processClientCapabilitiesChanged(); break;
    case EV_ThumbDrive_pulsaraconf_StatusChanged:
      if (parameter == 1) configfileMerge(configfileThumbDrivePath());
      break;
    case EV_ProfileConfigMergeFileUpdate: processGetProfiler().importMergeFile(); break;
    case EV_ISOBUS_CONMANWS_MSG_RECEIVED:
      conmanwsIsobusMux::conmanwsUpdate(static_cast<uint16_t>(parameter & 0xFFFF));
      break;
    case EV_ISOBUS_FILE_SERVER_VOLUME_UPDATE: {
      const int server = static_cast<int>(parameter & 0xFF);
      const int volume = static_cast<int>((parameter >> 8) & 0xFF);
      processGetProfiler().configfileCheckFileServer(server, volume);
      configfileCheckFileServer(server, volume);
      swUpdateWatcherObj().checkFileServer(server, volume);
      break;
    }
    case EV_ISOBUS_FILE_SERVER_FILE_UPDATE: {
      const int handle = static_cast<int>(parameter);
      processGetProfiler().configfileUpdateFileServer(handle);
      configfileUpdateFileServer(handle);
      swUpdateWatcherObj().update(handle);
      break;
    }
    case EV_pulsaraConfigfileAcceptManCode: {
      std::printf("EV_pulsaraConfigfileAcceptManCode=%u\n", static_cast<unsigned>(parameter));
      DorezuDezez::IsobusMuxClient* mux = masterClient();
      const int accepted = configfileGetAcceptManCode();
      if (mux != nullptr && accepted != -1) mux->sendCfValue(static_cast<uint16_t>(accepted));
      break;
    }
    default: break;
  }
}
