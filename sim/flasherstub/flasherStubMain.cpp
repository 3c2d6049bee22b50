// sim-flasherstub: a stand-in for the flasher server program with scripted behaviour, started by
// the flasher client as it starts the real one ("-n", "-i<interface>", "-p<port>"). The mode comes
// from SIM_FLASHER_MODE: good (every upload ends in Done), fail (Error: device not found), silent
// (an upload never ends and SIGTERM is ignored), late (a stale Done and a short report first, then
// a slow good upload). SIM_FLASHER_LOG names a file that gets one line per flash request (module, file, interface).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "Hardware/src/protocol/firmwareFolder.h"
#include "Hardware/src/protocol/flasherProtocol.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

namespace {

using namespace CANFlasher;

std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested.store(true); }

class StubServer : public ProprietarySocketServer {
public:
  StubServer(int port, std::string mode, std::string interface)
      : ProprietarySocketServer(port, 5), mode_(std::move(mode)), interface_(std::move(interface)) {}
  ~StubServer() override { stopServer(); }

  void handleRxPacket(int index, TPacket*& packet) override {
    if (packet == nullptr) return;
    switch (packet->command()) {
      case CmdGetState:
        report(index);
        break;
      case CmdResetUpload: {
        std::lock_guard<std::mutex> guard(lock_);
        if (!isBusyState(state_.state)) state_ = TUploadState();
        break;
      }
      case CmdUploadHexFile: {
        TUploadRequest request;
        if (!TUploadRequest::fromPayload(packet->data(), static_cast<uint32_t>(packet->size()), request)) break;
        log("flash " + std::to_string(request.address) + " " + request.path + " on " + interface_);
        const bool allowed = checkFirmwareFile(request.path, nullptr) == TFirmwarePath::Ok;
        {
          std::lock_guard<std::mutex> guard(lock_);
          if (isBusyState(state_.state)) break;
          state_ = TUploadState(request.mode, allowed ? StatePreparing : StateErrorFileNotFound, 0, request.address,
                                request.serial);
          startedAt_ = std::chrono::steady_clock::now();
        }
        if (mode_ == "late" && allowed) {
          // What a slow server may still have on its way: the Done of an earlier upload of this
          // module, and a report cut short.
          TPacket* stale = new TPacket(CmdUploadState);
          uint8_t bytes[kStateRecordSize];
          TUploadState(request.mode, StateDone, 100, request.address, request.serial).toBytes(bytes);
          stale->payload().append(bytes, kStateRecordSize);
          sendPacket(index, stale);
          TPacket* shortReport = new TPacket(CmdUploadState);
          shortReport->payload().append(bytes, 4);
          sendPacket(index, shortReport);
        }
        break;
      }
      default:
        break;
    }
  }
  void clientConnected(int) override { everConnected_ = true; }

  // Advances the scripted upload with the clock.
  void tick() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!isBusyState(state_.state)) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count() - (mode_ == "late" ? 1.5 : 0);
    if (seconds < 0) return;
    if (mode_ == "fail") {
      state_.state = seconds < 0.3 ? StateSearching : StateErrorNoDevice;
      return;
    }
    if (mode_ == "silent") {
      state_.state = StateProgramming;
      state_.progress = 10;
      return;
    }
    if (seconds < 0.2) {
      state_.state = StateSearching;
    } else if (seconds < 0.4) {
      state_.state = StateErasing;
    } else if (seconds < 1.4) {
      state_.state = StateProgramming;
      state_.progress = static_cast<uint32_t>((seconds - 0.4) * 100);
    } else {
      state_.state = StateDone;
      state_.progress = 100;
    }
  }
  bool idleWithoutClients() const { return everConnected_ && getClientCount() == 0; }

private:
  void report(int index) {
    TPacket* packet = new TPacket(CmdUploadState);
    uint8_t bytes[kStateRecordSize];
    {
      std::lock_guard<std::mutex> guard(lock_);
      state_.toBytes(bytes);
    }
    packet->payload().append(bytes, kStateRecordSize);
    sendPacket(index, packet);
  }
  void log(const std::string& line) {
    std::fprintf(stderr, "sim-flasherstub: %s\n", line.c_str());
    if (const char* file = std::getenv("SIM_FLASHER_LOG")) {
      if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
      }
    }
  }

  const std::string mode_;
  const std::string interface_;
  std::mutex lock_;
  TUploadState state_;
  std::chrono::steady_clock::time_point startedAt_;
  std::atomic<bool> everConnected_{false};
};

}  // namespace

int main(int argc, char** argv) {
  int port = 41265;
  std::string interface = "0";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-p", 2) == 0) port = std::atoi(argv[i] + 2);
    if (std::strncmp(argv[i], "-i", 2) == 0) interface = argv[i] + 2;
  }
  const char* modeText = std::getenv("SIM_FLASHER_MODE");
  const std::string mode = modeText != nullptr ? modeText : "good";
  struct sigaction action {};
  action.sa_handler = mode == "silent" ? SIG_IGN : onSignal;
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  StubServer server(port, mode, interface);
  if (!server.startServer(false)) return 1;
  std::fprintf(stderr, "sim-flasherstub: mode %s on port %d\n", mode.c_str(), port);
  while (!stopRequested.load()) {
    server.tick();
    // Like the real server, a good one ends once its last client has gone.
    if (mode != "silent" && server.idleWithoutClients()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  server.stopServer();
  return 0;
}
