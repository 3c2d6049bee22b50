// Fuzz target: the flasher socket commands as the server's engine receives them from its clients,
// mixed with the module's answers and reply time-outs of a running upload.
//
// Input: records of one kind byte and what it needs: a command (client slot, command number low
// byte, payload length, payload), a CAN answer (the expected reply or any frame), or a time-out.
// Whatever comes, the record the engine reports stays in range and an upload's progress only rises.
// link: hardware base linuxbase rtkernel
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Hardware/src/server/flasherEngine.h"
#include "fuzz/fuzzSupport.h"

using namespace CANFlasher;
using fuzzsupport::expect;

namespace {

bool validState(uint32_t state) { return state <= StateDone || (state >= StateErrorNoDevice && state <= StateErrorFileFormat); }

class Io : public TFlasherEngineIo {
public:
  void sendCanFrame(const TCanFrame&) override { ++framesSent; }
  void reportUploadState(const TUploadState& state) override {
    expect(validState(state.state), "reported states are states of the protocol");
    expect(state.progress <= 100, "progress is a percentage");
    if (state.state == StateProgramming) {
      expect(state.progress >= lastProgress, "progress only rises during an upload");
      lastProgress = state.progress;
    } else if (state.state != StateDone) {
      lastProgress = 0;
    }
  }
  void armReplyTimer(uint32_t, uint32_t value) override {
    armed = true;
    token = value;
  }
  void stopReplyTimer() override { armed = false; }
  TFirmwarePath checkHexPath(const std::string& path, std::string& resolved) override {
    resolved = path;
    if (path.empty()) return TFirmwarePath::Missing;
    return path[0] == 'o' ? TFirmwarePath::OutsideFolder : TFirmwarePath::Ok;
  }
  uint32_t framesSent = 0;
  uint32_t lastProgress = 0;
  bool armed = false;
  uint32_t token = 0;
};

const std::string kFirmware =
    ":10000000000102030405060708090A0B0C0D0E0F78\n:020000040001F9\n:0400000001020304F2\n:00000001FF\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Io io;
  TFlasherEngine engine(5, io);
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: {
        const int client = input.ConsumeIntegralInRange<int>(-1, 6);
        const uint16_t command = static_cast<uint16_t>(1000 + input.ConsumeIntegralInRange<int>(0, 6));
        const std::vector<uint8_t> payload = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 40));
        const TFlasherEngine::TFollowUp followUp =
            engine.handleNewPacketFromClient(client, command, payload.empty() ? nullptr : payload.data(),
                                 static_cast<uint32_t>(payload.size()));
        if (followUp == TFlasherEngine::FollowUpStartUpload) {
          std::string path;
          if (engine.beginUpload(path)) {
            std::vector<TCanFrame> frames;
            const THexReadResult result = readHexText(input.ConsumeBool() ? kFirmware : std::string(":00"), frames);
            engine.finishUpload(result, std::move(frames));
          }
        }
        break;
      }
      case 1:
        // The answer the engine waits for.
        if (engine.awaitingReply()) engine.handleCanFrame(engine.expectedReply());
        break;
      case 2: {
        TCanFrame frame(input.ConsumeIntegral<uint32_t>() & 0x1FFFFFFF, input.ConsumeIntegralInRange<int32_t>(-1, 9),
                        nullptr, input.ConsumeBool());
        for (uint8_t& byte : frame.data) byte = input.ConsumeIntegral<uint8_t>();
        engine.handleCanFrame(frame);
        break;
      }
      case 3:
        if (io.armed) {
          io.armed = false;
          engine.handleTimeout(io.token);
        }
        break;
      default:
        engine.handleTimeout(input.ConsumeIntegral<uint32_t>());
        break;
    }
    const TUploadState& state = engine.state();
    expect(validState(state.state), "the engine's state is a state of the protocol");
    expect(engine.frameIndex() <= engine.frameCount(), "the frame index stays within the frames");
    expect(!engine.awaitingReply() || io.armed, "an awaited reply has its timer running");
  }
  return 0;
}
