// Test support of kestrun's command handlers: a fake device tree as the device root, and one
// request taken through a handler's three phases as the serial command link does.
#pragma once

#include "base/src/serial/serialLink.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platutil/orlanne/kestrun/src/platformDetect.h"
#include "sim/teststation/lib/fakeTree.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// A fake tree with a product file naming the platform ("" for none), the device root pointed
// at it, and the platform detected anew.
struct TKestrunTree {
  TestFolder folder;
  std::string root = folder.path();
  explicit TKestrunTree(const std::string& platform = "") {
    REQUIRE(teststation::buildFakeTree(root, platform, nullptr));
    filefunc::setDeviceRootForTest(root);
    platformResetForTest();
  }
  ~TKestrunTree() {
    platformResetForTest();
    filefunc::setDeviceRootForTest("");
  }
  std::string file(const std::string& path) const { return root + path; }
};

struct TOutcome {
  bool owned = false;     // phase 0: the handler took the code
  bool lengthOk = false;  // phase 1: the data length fits
  bool handled = false;   // phase 2: the handler returned true
  uint32_t state = SL_RESULT_UNKNOWN;
  TBytes reply;           // the reply frame without its checksum (state 5)
};

// One request: code, data and (when it differs from the data's size) the length byte.
inline TOutcome ask(SerialLinkHandler handler, uint16_t code, const TBytes& data, int declaredLength = -1) {
  const uint8_t length = uint8_t(declaredLength >= 0 ? declaredLength : int(data.size()));
  uint8_t frame[SL_BUFFER_SIZE] = {};
  frame[0] = uint8_t(code & 0xFF);
  frame[1] = uint8_t(code >> 8);
  frame[2] = length;
  if (!data.empty()) std::memcpy(frame + 3, data.data(), std::min(data.size(), sizeof frame - 5));
  TOutcome outcome;
  uint8_t answer[SL_BUFFER_SIZE] = {};
  SerialLinkResult result{SL_RESULT_UNKNOWN, 0, 0, answer, uint16_t(SL_BUFFER_SIZE - 2)};
  outcome.owned = handler(SL_PHASE_ID, code, 0, nullptr, &result) && result.resultCode == SL_RESULT_KNOWN;
  if (!outcome.owned) return outcome;
  result = SerialLinkResult{SL_RESULT_UNKNOWN, 0, 0, answer, uint16_t(SL_BUFFER_SIZE - 2)};
  outcome.lengthOk = handler(SL_PHASE_LENGTH, code, length, nullptr, &result) && result.resultCode == SL_RESULT_LENGTH_OK;
  if (!outcome.lengthOk) return outcome;
  result = SerialLinkResult{SL_RESULT_UNKNOWN, 0, 0, answer, uint16_t(SL_BUFFER_SIZE - 2)};
  outcome.handled = handler(SL_PHASE_EXECUTE, code, uint32_t(length) | (uint32_t(length + 5u) << 16), frame, &result);
  outcome.state = result.resultCode;
  if (result.resultCode == SL_RESULT_ANSWER) outcome.reply.assign(answer, answer + result.answerLength);
  return outcome;
}

// The reply frame a handler is expected to lay: code, M, data.
inline TBytes replyFrame(uint16_t code, const TBytes& data) {
  TBytes frame{uint8_t(code & 0xFF), uint8_t(code >> 8), uint8_t(data.size())};
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}
