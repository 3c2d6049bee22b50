// Fuzz target: CAN frames from the bus as the flasher server receives them while it uploads.
//
// Input: a stream of frames (identifier, format, length, 8 data bytes), each optionally followed
// by a reply time-out. Strange, late, short or foreign frames must never move the upload on: the
// frame index advances by at most one per frame, only on a frame equal to the awaited reply, and
// the engine stays within its states.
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

class Io : public TFlasherEngineIo {
public:
  void sendCanFrame(const TCanFrame&) override {}
  void reportUploadState(const TUploadState& state) override { expect(state.progress <= 100, "progress is a percentage"); }
  void armReplyTimer(uint32_t, uint32_t value) override {
    armed = true;
    token = value;
  }
  void stopReplyTimer() override { armed = false; }
  TFirmwarePath checkHexPath(const std::string& path, std::string& resolved) override {
    resolved = path;
    return TFirmwarePath::Ok;
  }
  bool armed = false;
  uint32_t token = 0;
};

const std::string kFirmware = ":10000000000102030405060708090A0B0C0D0E0F78\n:0400100001020304E2\n:00000001FF\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Io io;
  TFlasherEngine engine(1, io);
  TUploadRequest request;
  request.mode = input.ConsumeIntegralInRange<uint32_t>(0, 3);
  request.address = 0x17;
  request.path = "fw.hex";
  const std::string payload = request.toPayload();
  engine.handleNewPacketFromClient(0, CmdUploadHexFile, reinterpret_cast<const uint8_t*>(payload.data()),
                       static_cast<uint32_t>(payload.size()));
  std::string path;
  expect(engine.beginUpload(path), "the request is taken");
  std::vector<TCanFrame> frames;
  engine.finishUpload(readHexText(kFirmware, frames), std::move(frames));
  expect(engine.state().state == StateSearching, "the upload starts with the entry frame");

  while (input.remaining_bytes() > 0) {
    TCanFrame frame(input.ConsumeIntegral<uint32_t>() & 0x1FFFFFFF, input.ConsumeIntegralInRange<int32_t>(0, 8),
                    nullptr, input.ConsumeBool());
    const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(8);
    for (size_t i = 0; i < bytes.size(); ++i) frame.data[i] = bytes[i];
    // Every other frame may be the awaited one, so the fuzzer gets past the entry and erase steps.
    if (input.ConsumeBool() && engine.awaitingReply()) frame = engine.expectedReply();
    const bool awaited = engine.awaitingReply() && frame == engine.expectedReply();
    const uint32_t stateBefore = engine.state().state;
    const uint32_t indexBefore = engine.frameIndex();
    engine.handleCanFrame(frame);
    if (!awaited) {
      expect(engine.state().state == stateBefore && engine.frameIndex() == indexBefore,
             "a frame that is not the awaited reply changes nothing");
    } else {
      expect(engine.frameIndex() <= indexBefore + 1, "one reply moves the upload by one frame at most");
    }
    if (input.ConsumeBool() && io.armed) {
      io.armed = false;
      engine.handleTimeout(io.token);
    }
    const uint32_t state = engine.state().state;
    expect((state >= StateSearching && state <= StateDone) ||
               (state >= StateErrorNoDevice && state <= StateErrorResponseTimeout),
           "an upload ends in Done or one of its time-out errors");
  }
  return 0;
}
