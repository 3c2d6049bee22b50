// bellhaven, the OEM bridge daemon: joins the ISOBUS through glenrick with two control functions,
// waits for glenrick and the controller service, serves one OEM controller through the OEM2
// server and runs the event loop until a stop signal arrives.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenHandler.h"
#include "apps/bellhaven/bellhavenHearing.h"
#include "apps/bellhaven/bellhavenLinks.h"
#include "apps/bellhaven/bellhavenOemSession.h"
#include "apps/bellhaven/bellhavenOptions.h"
#include "apps/bellhaven/bellhavenRegistration.h"
#include "apps/bellhaven/bellhavenSessionFile.h"
#include "apps/bellhaven/bellhavenSignals.h"
#include "apps/bellhaven/bellhavenState.h"
#include "apps/bellhaven/muxClientCf.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "base/src/events/fileWatcherEvents.h"
#include "base/src/profiler/profilerConfig.h"
#include "base/src/settings/configFile.h"
#include "base/src/version/productInfo.h"
#include "base/src/version/suiteVersion.h"
#include "base/src/version/versionNumber.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "implment/pulsara/src/import/configImport.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ServerEvents.h"
#include "protocol/ISO11783/base/src/events/evTimer.h"
#include "protocol/ISO11783/base/src/host/isobusHost.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"
#include "sw_drv/file/src/vlinfo.h"

using namespace Bellhaven;

namespace {

constexpr int32_t kConnectPauseMs = 100;

bool stopping() { return stopRequested != 0; }

// Sleeps ms in short steps; false when a stop request ended it early.
bool pause(int32_t ms) {
  for (int32_t slept = 0; slept < ms; slept += 50) {
    if (stopping()) return false;
    threadfunc::sleep(ms - slept < 50 ? ms - slept : 50);
  }
  return !stopping();
}

// Repeats attempt until it succeeds, with the waiting line at most once a second; false when a
// stop request ended the wait.
template <typename Attempt>
bool waitFor(Attempt attempt, int32_t& logTime, const char* waitingLine) {
  while (!stopping()) {
    if (attempt()) return true;
    rateLimited(logTime, LEV_INFO, waitingLine);
    pause(kConnectPauseMs);
  }
  return false;
}

// Per-event run-time statistics: one timer of the event profiler per event, named by eventName.
libbase::TProfiler& eventProfiler() {
  static libbase::TProfiler profiler("EventProfiler");
  return profiler;
}

void profiledEventHandler(uint32_t event, uint32_t parameter) {
  static std::unordered_map<uint32_t, libbase::TProfiler::TTimer*> timers;
  libbase::TProfiler::TTimer*& timer = timers[event];
  if (timer == nullptr) timer = eventProfiler().addTimer(eventName(event));
  libbase::TProfiler::Scope scope(timer);
  eventHandler(event, parameter);
}

void lineBuffered() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace

int main(int argc, char** argv) {
  setApplicationName("bellhaven");
  productSetName("Bellhaven");
  lineBuffered();

  // 1, 2: command line and stop signals.
  TBridgeSettings settings;
  const int parsed = bridgeParseOptions(argc, argv, settings, stderr);
  if (parsed >= 0) return parsed;
  TBridgeStopSignals signals;
  if (!signals.install()) {
    std::perror("setting up termination signal");
    return 1;
  }

  // 4, 5: banner and detaching. Detaching comes before anything starts a thread (reading the
  // device information starts the debug log's threads), since only the forking thread goes on
  // in the detached process.
  if (!settings.quiet) {
    std::printf("Starting PID %d - Bell Haven ver %s\n", static_cast<int>(::getpid()),
                TVersion(suiteVersionTag()).toString(false).c_str());
  }
  if (settings.detach) {
    if (!settings.quiet) std::printf("Detaching %s process\n", productGetName());
    std::fflush(stdout);
    if (::daemon(1, 0) != 0) {
      std::perror("detaching from ctty");
      return 1;
    }
  }
  // 6: quiet reopens the standard streams on /dev/null; a failure changes nothing.
  if (settings.quiet) {
    if (std::freopen("/dev/null", "r", stdin) == nullptr) {
    }
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
    }
    if (std::freopen("/dev/null", "w", stderr) == nullptr) {
    }
  }
  signals.startWatcher();

  // 3: the device information.
  vlinfoSetFilepath(nullptr);
  if (!vlinfoInit()) std::fprintf(stderr, "%s Main - Error Initiating ECU-info file\n", productGetName());

  // 7: the event queue's handler, the event timers, and the bridge's numbers for every poster.
  eventSetHandler(&profiledEventHandler);
  ev_timerInit();
  dunmereClientSetEndpoint(settings.controllerPort, "127.0.0.1");
  dunmereClientSetEvents(dunmereEvents());
  dunmereClientSetEventPriority(kEventPriority);
  configfileSetEvents(configfileEvents());
  configfileSetEventPriority(kEventPriority);
  configfileSetImportEvent(EV_pulsaraConfigfileFileMerged);

  // 8, 9: the NAMEs and the two control functions, each with its own connection to glenrick.
  const uint32_t ecuId = vlinfoGetEcuId();
  const TIsoName remoteName = remoteCfName(ecuId);
  const TIsoName localName = localCfName(ecuId);
  DorezuDezez::IsobusMuxClientRemoteCf remoteCf(remoteName, kRemotePreferredAddress, settings.muxPort,
                                                settings.muxHost);
  DorezuDezez::IsobusMuxClientCf_VLevents ownCf(settings.muxPort, settings.muxHost, EV_ISOBUS_MUX_CLIENT_NOTIFICATION,
                                                kEventPriority);

  // 10: profiling settings.
  libbase::TConfigFileProfiler<libbase::TConfigFile> profilerSettings("profiler.conf");
  profilerSettings.connectProfiler(libbase::TProfiler::getGlobalProfiler());
  profilerSettings.connectProfiler(eventProfiler());
  profilerSettings.reload();
  profilerConfig = &profilerSettings;
  filefunc::FileSystemWatcher_VLevents::instance().setEventPriority(kEventPriority);
  filefunc::FileSystemWatcher_VLevents::instance().watchFile(profilerSettings.mergeFileName(),
                                                             EV_ProfileConfigMergeFileUpdate);

  // A connection that ends is said once and made again, with what the start had set up there (the
  // registrations are sent again as long as glenrick has not confirmed them). Each is watched from
  // the moment it is made: one lost during the start is taken up once the event loop runs.
  TBridgeLinks links(remoteCf, [&] { return remoteCf.registerRemoteCf(); }, ownCf,
                     [&] { return ownCf.registerCf(localName, kLocalPreferredAddress); });
  bridgeLinks = &links;
  links.watch();
  // Whether glenrick is heard while its connections stay open: the OEM controller's time-out in a
  // silence of glenrick is no departure.
  TGlenrickHearing hearing(ownCf, remoteCf);
  glenrickHearing = &hearing;
  hearing.start();

  std::unique_ptr<Isobus::IsobusHost_glenrick> host;
  bool running = false;
  // 11: glenrick; the control functions register once it listens, so that neither registration
  // is lost to a glenrick that is not there yet, and each is retried on its own.
  TCfRegistrations registrations([&] { return remoteCf.registerRemoteCf(); },
                                 [&] { return ownCf.registerCf(localName, kLocalPreferredAddress); });
  if (waitFor([&] { return ownCf.connectSocket(); }, logTimes.waitingGlenrick, "Waiting for glenrick") &&
      waitFor([&] { return registrations.attempt(); }, logTimes.waitingGlenrick, "Waiting for glenrick")) {
    // 12: the manufacturer code the own control function accepts.
    ownCf.sendCfValue(isoOwnManufacturerCode());
    // 13, 14: the controller service, then time for the claims.
    if (waitFor([] { return dunmereClientObj().connectSocket(); }, logTimes.waitingArdmoor, "Waiting for Ard Moor") &&
        pause(5000)) {
      running = true;
    }
  }

  std::unique_ptr<filefunc::FileSystemWatcher_VLevents> thumbDriveWatcher;
  std::unique_ptr<TOemSessionFile> sessionFile;
  if (running) {
    // 15: the handles; one still without an address leaves the OEM controller without a server.
    CDEBUG_LOGF(LEV_INFO, "cMain", "remote ECU id: %u", static_cast<unsigned>(remoteCf.getCfHandle()));
    CDEBUG_LOGF(LEV_INFO, "cMain", "local  ECU id: %u", static_cast<unsigned>(ownCf.getCfHandle()));
    if (remoteCf.getCfHandle() == IsoHandle::kNone) {
      CDEBUG_LOG(LEV_CRITICAL, "cMain", "The remote control function has no handle: no OEM controller can connect");
    }
    if (ownCf.getCfHandle() == IsoHandle::kNone) {
      CDEBUG_LOG(LEV_CRITICAL, "cMain", "The own control function has no handle: nothing reaches the bus");
    }
    // 16 to 20: the OEM2 server over the own control function, the client's address and the
    // server's data.
    host.reset(new Isobus::IsobusHost_glenrick(&ownCf));
    oem2Server = new IsoFriendly::Oem2Server_VLevents("OEM2", host.get(), oem2ServerEvents());
    oem2Server->setClientAddress(remoteCf.getCfHandle());
    updateOem2Capabilities();
    oem2Server->setPXSerialNumber(vlinfoGetSerialNumberString());
    // The OEM controller's session of the run before, given back when it is heard again.
    sessionFile.reset(new TOemSessionFile());
    oemSessionUseFile(sessionFile.get());
    // Only now, with the server whole and set up, do its transport threads hand it messages.
    oem2Server->start();
    // 21: the controller's start-up data and the nozzle-system configuration file.
    dunmereClientObj().requestPulsaraReady();  // request 1001: the start-up data
    configfileUpdateAll();
    // 22: a configuration file on a USB stick.
    thumbDriveConfigPath = filefunc::devicePath(thumbDriveConfigPath);
    thumbDriveWatcher.reset(new filefunc::FileSystemWatcher_VLevents("Bellhaven_FileWatcher"));
    thumbDriveWatcher->setEventPriority(kEventPriority);
    fileWatcher = thumbDriveWatcher.get();
    thumbDriveWatcher->watchFile(thumbDriveConfigPath, EV_ThumbDrive_pulsaraconf_StatusChanged);
    // 23: the event loop; a stop signal wakes it with the empty event.
    while (!stopping()) eventDispatch();
  }
  CDEBUG_LOGF(LEV_DEBUG, "cMain", "Shut down signal caught: %d", static_cast<int>(stopSignalNumber));

  // Shutdown: the server's and the transport's threads, the watcher, the adapter, the own and the
  // remote control function (in that order), then the signal watcher.
  std::printf("shuttingDown\n");
  std::fflush(stdout);
  bridgeLinks = nullptr;
  delete oem2Server;
  oem2Server = nullptr;
  fileWatcher = nullptr;
  thumbDriveWatcher.reset();
  profilerConfig = nullptr;
  host.reset();
  // The session's last change goes to its file; then the pings end with the own connection.
  oemSessionUseFile(nullptr);
  sessionFile.reset();
  glenrickHearing = nullptr;
  hearing.stop();
  return 0;
}
