// A flasher engine on a bench: the engine's CAN frames go to a simulated module whose answers come
// back, reports are recorded, and the reply timer runs out only when the test says so.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Hardware/src/server/flasherEngine.h"
#include "sim/bootloader/bootloaderModule.h"

namespace flashertest {

using namespace CANFlasher;

class Bench : public TFlasherEngineIo {
public:
  explicit Bench(const simboot::TModuleOptions& options = {}, int slots = 3)
      : module(options), engine(slots, *this) {}

  void sendCanFrame(const TCanFrame& frame) override {
    sent.push_back(frame);
    bus.push_back(frame);
  }
  void reportUploadState(const TUploadState& state) override { reports.push_back(state); }
  void armReplyTimer(uint32_t, uint32_t value) override {
    armed = true;
    token = value;
  }
  void stopReplyTimer() override { armed = false; }
  TFirmwarePath checkHexPath(const std::string& path, std::string& resolved) override {
    resolved = path;
    return path.empty() ? TFirmwarePath::Missing : pathCheck;
  }

  // Hands the frames on the bus to the module and its answers to the engine until all is quiet.
  void run() {
    while (!bus.empty()) {
      const TCanFrame frame = bus.front();
      bus.pop_front();
      TCanFrame reply;
      if (moduleOnBus && module.handleFrame(frame, reply)) engine.handleCanFrame(reply);
    }
  }
  // A second passes without an answer; false when no reply was awaited.
  bool expire() {
    if (!armed) return false;
    armed = false;
    engine.handleTimeout(token);
    run();
    return true;
  }
  // Lets time pass until nothing is awaited any more; the number of time-outs it took.
  int settle() {
    int expiries = 0;
    while (expire()) ++expiries;
    return expiries;
  }

  TFlasherEngine::TFollowUp command(int client, uint16_t number, const std::string& payload = std::string()) {
    return engine.handleNewPacketFromClient(client, number, reinterpret_cast<const uint8_t*>(payload.data()),
                                static_cast<uint32_t>(payload.size()));
  }
  // A flash request; an accepted one is started at once, as the main thread would.
  void request(int client, uint32_t mode, uint32_t address, uint32_t serial, const std::string& path = "fw.hex") {
    TUploadRequest upload;
    upload.mode = mode;
    upload.address = address;
    upload.serial = serial;
    upload.path = path;
    if (command(client, CmdUploadHexFile, upload.toPayload()) == TFlasherEngine::FollowUpStartUpload) start();
  }
  void start() {
    std::string path;
    if (!engine.beginUpload(path)) return;
    std::vector<TCanFrame> frames;
    const THexReadResult result = readHexText(hexText, frames);
    engine.finishUpload(result, std::move(frames));
    run();
  }

  // The states reported, each change once.
  std::vector<uint32_t> stateSequence() const {
    std::vector<uint32_t> states;
    for (const TUploadState& report : reports)
      if (states.empty() || states.back() != report.state) states.push_back(report.state);
    return states;
  }
  uint32_t state() const { return engine.state().state; }

  simboot::TBootloaderModule module;
  TFlasherEngine engine;
  std::string hexText;
  TFirmwarePath pathCheck = TFirmwarePath::Ok;
  bool moduleOnBus = true;
  std::vector<TCanFrame> sent;
  std::deque<TCanFrame> bus;
  std::vector<TUploadState> reports;
  bool armed = false;
  uint32_t token = 0;
};

}  // namespace flashertest
