// glenrick, the ISOBUS multiplexer daemon: start-up, event loop and stop.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/glenrick/muxEvents.h"
#include "apps/glenrick/muxFolders.h"
#include "apps/glenrick/muxOptions.h"
#include "apps/glenrick/muxServicePort.h"
#include "apps/glenrick/muxSignals.h"
#include "base/src/serial/comport.h"
#include "base/src/version/productInfo.h"
#include "platform/linux/base/src/util/timeHelpers.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"
#include "protocol/ISO11783/base/src/events/evTimer.h"
#include "protocol/ISO11783/base/src/events/evq.h"
#include "protocol/ISO11783/base/src/netman/netman.h"
#include "protocol/ISO11783/base/src/server/isobusMuxServer.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

double timeOfDay() { return timeToHhmmss(timeGetTimeOfDay()); }

// Standard output goes to a file when detached: keep every line as it is printed.
void lineBuffered() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

bool detach(const TMuxSettings& s) {
  if (!s.quiet) std::printf("Detaching DOREZUdezez process - PID %i\n", static_cast<int>(::getpid()));
  std::fflush(stdout);
  if (::daemon(1, 0) != 0) {
    std::perror("detaching from ctty");
    return false;
  }
  if (s.quiet) {
    if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout) ||
        !std::freopen("/dev/null", "w", stderr)) {
      return true;  // the streams are on /dev/null after daemon() already
    }
  } else if (s.folderGiven) {
    char path[MUX_FOLDER_SIZE + 32];
    std::snprintf(path, sizeof path, "%s/DOREZUdezez_%04i.err", s.folder, static_cast<int>(::getpid()));
    if (!std::freopen(path, "w", stderr)) return true;  // nothing to tell it to: it was on /dev/null
    std::snprintf(path, sizeof path, "%s/DOREZUdezez_%04i.log", s.folder, static_cast<int>(::getpid()));
    if (!std::freopen(path, "w", stdout)) std::perror(path);
    lineBuffered();
  }
  return true;
}

// Serial debug port, CAN port, event queue, service port, periodic events.
void initSystem(const TMuxSettings& s) {
  rtkInit();
  alertRegisterHandler(alertLog);
  rtkGetTime();  // the first reading is the zero of the millisecond clock
  if (!muxServicePortOpen()) {
    std::printf("%6.3f Error Initiating COM-port\n", timeOfDay());
    std::perror("Initiating COM-port");
    std::exit(1);
  }
  const int32_t port = static_cast<int32_t>(s.canPort);
  CanPortReaderLoop reader = nullptr;
  if (!canPortInit(17) || !canPortRegisterDriver(port, socketCanDriver, s.driverArgument, 1000) ||
      !canPortOpen(port, &reader)) {
    std::printf("%6.3f Error Initiating CAN-port\n", timeOfDay());
    const std::string reason = s.canPort <= SOCKETCAN_NULL_PORT ? socketCanOpenError(s.canPort) : std::string();
    std::fprintf(stderr, "CAN port %d: %s\n", static_cast<int>(port),
                 reason.empty() ? "no such port (0 to 15, or the null port 16)" : reason.c_str());
    std::fflush(stdout);
    std::exit(1);
  }
  evqInit(EVQ_RING);
  muxServicePortSelect(s.quiet);
  ev_timerInit();
  ev_timerStartPeriodic(0, MUX_EVENT_100MS, 100);
  ev_timerStartPeriodic(0, MUX_EVENT_1000MS, 1000);
  evqRegisterHandler(muxEventHandler);
}

}  // namespace

int main(int argc, char** argv) {
  muxSetFolders();
  std::printf("Starting PID %d - %s ver %s\n", static_cast<int>(::getpid()), productGetName(),
              productGetVersionString());
  TMuxSettings settings;
  const int parsed = muxParseOptions(argc, argv, settings, stderr);
  if (parsed >= 0) return parsed;
  if (settings.detach && !detach(settings)) return 1;
  if (!settings.detach) lineBuffered();

  TMuxStopSignals signals;
  if (!signals.install()) {
    std::perror("setting up termination signal");
    return 1;
  }
  initSystem(settings);
  datalinkSetCanPort(settings.canPort);

  {
    // Network management brings the data link up on the CAN port; the server registers its
    // clients' control functions with it. Both stop in order when the loop ends.
    TNetmanModuleLink link;
    TNetman netman(static_cast<uint16_t>(settings.maxClients), link);
    DorezuDezez::IsobusMuxServer::Options options;
    options.cacheFolder = muxCacheDirectory();
    DorezuDezez::IsobusMuxServer server(settings.serverPort, settings.maxClients, netman, options);
    if (!netman.linkUp()) {
      std::perror("creating the server object");
      return 1;
    }
    if (settings.globalAccess) {
      std::printf("%6.3f WARNING: global access (-G): clients on other hosts may connect and send on the bus\n",
                  timeOfDay());
    }
    server.startServer(settings.globalAccess);
    std::printf("%6.3f DOREZU Dezez is running\n", timeOfDay());
    while (!muxQuitRequested()) evqProcess();
    std::printf("%6.3f DOREZU Dezez is shutting down\n", timeOfDay());
    server.stopServer();
    const TDataLinkCounts counts = datalinkCounts();
    netman.stop();
    std::printf("%6.3f CAN frames: %u received, %u sent, %u not sent\n", timeOfDay(), counts.received, counts.sent,
                counts.unsent);
    // Leaving the block destroys the server, which writes the initial addresses still waiting.
  }
  std::fflush(stdout);
  return 0;
}
