// The controller's real servers around a service held in memory, so that every request and
// report of the Dunmere and camera protocols runs over TCP before the service object exists.
//
//   sim-ctrl-harness [--port <n>] [--camera-port <n>] [--clients <n>] [--booms <n>] [--locations <n>]
//                    [--ready | --ready-after <ms>] [-G] [--lifetime <ms>]
//
// The nozzle network becomes ready at start (--ready), after a time, or when the harness gets
// SIGUSR1; it then pushes the start-up data to every client.
// Port 0 takes a free port; the ports in use are printed as "sim-ctrl-harness: dunmere port <n>"
// and "sim-ctrl-harness: camera port <n>". The harness stops on SIGINT or SIGTERM, or by itself
// after its lifetime (default 120000 ms).
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "controller/base/src/datalog/dataLogging.h"
#include "controller/base/src/logging/cdebugFiles.h"
#include "controller/base/src/logging/debugLog.h"
#include "controller/service/src/ipc/debugLogLink.h"
#include "controller/service/src/ipc/dunmereServer.h"
#include "protocol/IPC/src/pulsaraTcpServer.h"
#include "sim/ctrl-harness/memoryHandler.h"

namespace {

std::atomic<bool> gStop{false};
std::atomic<bool> gReady{false};

void onSignal(int) { gStop = true; }
void onReadySignal(int) { gReady = true; }

// The service's connection step: the start-up data when ready, then the debug log's state.
class HarnessServer : public Dunmere::DunmereServer {
public:
  using DunmereServer::DunmereServer;
  ~HarnessServer() override { stopServer(); }
  void clientConnected(int index) override {
    DunmereServer::clientConnected(index);
    ardmoor::DebugLog::instance().publishState();
  }
};

int usage() {
  std::fprintf(stderr,
               "usage: sim-ctrl-harness [--port <n>] [--camera-port <n>] [--clients <n>] [--booms <n>] "
               "[--locations <n>] [--ready | --ready-after <ms>] [-G] [--lifetime <ms>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = Dunmere::kDefaultPort;
  int cameraPort = 41276;
  int clients = Dunmere::kMaxClients;
  int booms = 2;
  int locations = 12;
  int readyAfter = -1;
  int lifetime = 120000;
  bool global = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ready") {
      readyAfter = 0;
      continue;
    }
    if (arg == "-G") {
      global = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const int value = std::atoi(argv[++i]);
    if (arg == "--port")
      port = value;
    else if (arg == "--camera-port")
      cameraPort = value;
    else if (arg == "--clients")
      clients = value;
    else if (arg == "--booms")
      booms = value;
    else if (arg == "--locations")
      locations = value;
    else if (arg == "--ready-after")
      readyAfter = value;
    else if (arg == "--lifetime")
      lifetime = value;
    else
      return usage();
  }
  if (port < 0 || port > 65535 || cameraPort < 0 || cameraPort > 65535 || clients < 1 || booms < 0 || booms > 255 ||
      locations < 0 || locations > 65535)
    return usage();
  ::signal(SIGINT, onSignal);
  ::signal(SIGTERM, onSignal);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGUSR1, onReadySignal);

  ControllerDebugOutput::install();
  ardmoor::DebugLog& log = ardmoor::DebugLog::instance();
  {
    ctrlharness::MemoryHandler handler(static_cast<uint8_t>(booms));
    HarnessServer server(port, clients, handler);
    handler.setServer(&server);
    Dunmere::linkDebugLog(server, log);

    PulsaraTcpSocket::PulsaraServer camera(cameraPort);
    log.setSpotSprayServer(&camera);
    DataLogging::instance().setSpotSprayServer(&camera);
    const uint16_t count = static_cast<uint16_t>(locations);
    // What the service's hooks report to the IPC clients; the combined location states go back
    // to the cameras at once, as the service's location handling sends them.
    libbase::Slot<> connected([&] {
      handler.setCamera(static_cast<uint8_t>(camera.getClientCount()), camera.getTxCapabilities(),
                        camera.getRxCapabilities(), camera.getValueLocks());
      server.broadcastMessage(Dunmere::Msg::CameraConnection);
    });
    libbase::Slot<> disconnected([&] {
      handler.setCamera(static_cast<uint8_t>(camera.getClientCount()), camera.getTxCapabilities(),
                        camera.getRxCapabilities(), camera.getValueLocks());
      server.broadcastMessage1145(0, 20, 3);
      server.broadcastMessage(Dunmere::Msg::CameraConnection);
    });
    libbase::Slot<> capabilities([&] {
      handler.setCamera(static_cast<uint8_t>(camera.getClientCount()), camera.getTxCapabilities(),
                        camera.getRxCapabilities(), camera.getValueLocks());
      for (uint16_t id : {Dunmere::Msg::CameraTxCapabilities, Dunmere::Msg::CameraRxCapabilities,
                          Dunmere::Msg::CameraValueLocks})
        server.broadcastMessage(id);
    });
    libbase::Slot<> states([&] { camera.sendLocationStates(camera.getLocationStates(), count); });
    camera.connectedSignal.connect(&connected);
    camera.disconnectedSignal.connect(&disconnected);
    camera.capabilitiesSignal.connect(&capabilities);
    camera.locationStatesSignal.connect(&states);

    if (global) server.setAllowedRemoteHosts(Dunmere::DunmereServer::storedRemoteHosts());
    if (readyAfter == 0) handler.setReady(true);
    if (!server.startServer(global) || !camera.startServer(false)) return 1;
    camera.setNumberOfLocations(count);
    camera.setPwmValuesAccepted(true);
    camera.sendLocationSpeeds(1.5f, 2.0f, 2.5f);
    std::cout << "sim-ctrl-harness: dunmere port " << server.getPort() << std::endl;
    std::cout << "sim-ctrl-harness: camera port " << camera.getPort() << std::endl;

    const auto start = std::chrono::steady_clock::now();
    bool readyPushed = readyAfter == 0;
    while (!gStop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (!readyPushed && ((readyAfter > 0 && elapsed >= readyAfter) || gReady)) {
        // The nozzle network became ready: the start-up data to every client, then the status.
        handler.setReady(true);
        server.broadcastStartupData();
        server.broadcastMessage(Dunmere::Msg::PulsaraReady);
        readyPushed = true;
      }
      if (elapsed >= lifetime) break;
    }
    std::cout << "sim-ctrl-harness: stopping" << std::endl;
  }
  return 0;
}
