// Fuzz target: a firmware file's text as the flasher server reads it into upload frames.
//
// Input: the file's bytes. A file that is accepted must give frames the bootloader can take: page
// selects and data frames of 1 to 4 bytes that stay inside their page, closed by the page select
// of page 0 and the end frame; a refused one must say why.
// link: hardware base linuxbase rtkernel
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Hardware/src/hexfile/intelHexReader.h"
#include "Hardware/src/protocol/flasherProtocol.h"
#include "fuzz/fuzzSupport.h"

using namespace CANFlasher;
using fuzzsupport::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<TCanFrame> frames;
  const THexReadResult result = readHexText(text, frames);
  if (result.state != StatePreparing) {
    expect(result.state == StateErrorFileFormat, "a refused file ends in the format error");
    expect(!result.error.empty(), "a refused file says why");
    return 0;
  }
  expect(frames.size() >= 2, "an accepted file ends with two closing frames");
  expect(frames[frames.size() - 2] == pageSelectFrame(0), "the closing page select names page 0");
  expect(frames.back() == endFrame(), "the end frame comes last");
  bool pageSelected = false;
  for (size_t i = 0; i + 2 < frames.size(); ++i) {
    const TCanFrame& frame = frames[i];
    expect(frame.identifier == kUploadId && frame.extended && frame.length == 8, "upload frames are C4, 8 bytes");
    if (frame.data[0] == FramePageSelect) {
      pageSelected = true;
      continue;
    }
    expect(frame.data[0] == FrameData, "only page selects and data frames before the end");
    expect(pageSelected, "a data frame follows a page select");
    const uint32_t offset = frame.data[1] | static_cast<uint32_t>(frame.data[2]) << 8;
    const uint32_t count = frame.data[3];
    expect(count >= 1 && count <= kChunkSize, "a data frame carries 1 to 4 bytes");
    expect(offset + count <= kPageSize, "a data frame stays inside its page");
  }
  return 0;
}
