// A burst of VT commands beyond the queue's places: it waits in order behind them and goes out
// command by command; only a full backlog refuses one, and the log names the command it lost.
#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/tests/wsmFixture.h"

using namespace wsmtest;

namespace {

struct TLogCapture : CDebugOutput {
  std::vector<std::string> lines;
  void write(const CDebugMsg& msg) override { lines.push_back(msg.message); }
  void flush() override {}
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a command burst beyond the queue's places waits in order and only a full backlog loses one and says which") {
  constexpr uint16_t kPlaces = 4;
  constexpr int kWaiting = kPlaces * (1 + TVtCommandQueue::kBacklogFactor);
  Fixture f(TPrefVtList(), kPlaces);
  f.status();
  REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
  f.answerProperties();
  auto send = [&](uint8_t tag, uint8_t high = 0) {
    const std::vector<uint8_t> d{0xA8, tag, high, 0xFF, 0, 0, 0, 0};
    return f.client.sendParameterGroupToVt(8, d.data(), 0);
  };
  auto tags = [&] {
    std::vector<int> out;
    for (const auto& m : f.server.messages())
      if (m.pgn == 0xE700 && m.data[0] == 0xA8) out.push_back(m.data[1]);
    return out;
  };

  REQUIRE(send(0));  // out at once, awaiting its response
  REQUIRE(Fixture::waitUntil([&] { return tags().size() == 1; }));
  for (int tag = 1; tag <= kWaiting; ++tag) REQUIRE(send(static_cast<uint8_t>(tag)));
  CHECK(f.client.getTxQueueCount() == kWaiting);
  CHECK(f.client.getTxQueueFree() == 0);  // callers that pace themselves see no room

  auto capture = std::make_shared<TLogCapture>();
  Cdebug& debug = Cdebug::getInstance();
  debug.setOutput(capture);
  CHECK_FALSE(send(37, 1));  // object 0x0125
  debug.flush();
  debug.setOutput(nullptr);
  bool named = false;
  for (const std::string& line : capture->lines)
    named = named || line.find("lost: function 0xA8 object 293") != std::string::npos;
  CHECK(named);

  // Each response takes the next one on, the backlog's in the order sent.
  for (size_t answered = 1; answered <= static_cast<size_t>(kWaiting); ++answered) {
    f.vt({0xA8, 0xFF, 0xFF, 0, 0, 0, 0, 0});
    REQUIRE(Fixture::waitUntil([&] { return tags().size() == answered + 1; }));
  }
  std::vector<int> expected;
  for (int tag = 0; tag <= kWaiting; ++tag) expected.push_back(tag);
  CHECK(tags() == expected);
  CHECK(f.client.getTxQueueCount() == 0);
  CHECK(f.client.getTxQueueFree() == kPlaces);
}

}  // TEST_SUITE
