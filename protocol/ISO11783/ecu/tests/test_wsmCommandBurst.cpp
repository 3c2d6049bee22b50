// A burst of VT commands beyond the queue's places: it waits in order behind them and goes out
// command by command; only a full backlog refuses one, and the log tells what a burst lost.
#include <doctest/doctest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/tests/wsmFixture.h"

using namespace wsmtest;

namespace {

// The log's lines that tell lost commands; the log's writer thread fills it.
struct TLostLog : CDebugOutput {
  std::mutex mutex;
  std::vector<std::string> lines;
  void write(const CDebugMsg& msg) override {
    if (msg.message.find("Message lost") == std::string::npos) return;
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(msg.message);
  }
  void flush() override {}
  std::vector<std::string> taken() {
    Cdebug::getInstance().flush();
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }
};

// Routes the log to a capture while it lives.
struct TCaptured {
  std::shared_ptr<TLostLog> log = std::make_shared<TLostLog>();
  TCaptured() { Cdebug::getInstance().setOutput(log); }
  ~TCaptured() {
    Cdebug::getInstance().flush();
    Cdebug::getInstance().setOutput(nullptr);
  }
};

constexpr uint16_t kPlaces = 4;
constexpr int kWaiting = kPlaces * (1 + TVtCommandQueue::kBacklogFactor);

// A client with a VT whose queue of 4 places holds one command out (awaiting its response) and a
// full backlog behind it: commands tagged 0 to kWaiting in their second byte.
struct FullQueue {
  Fixture f{TPrefVtList(), kPlaces};
  FullQueue() {
    f.status();
    REQUIRE(Fixture::waitUntil([&] { return f.client.getVtAddress() == kVt; }));
    f.answerProperties();
    REQUIRE(send(0));  // out at once, awaiting its response
    REQUIRE(Fixture::waitUntil([&] { return tags().size() == 1; }));
    for (int tag = 1; tag <= kWaiting; ++tag) REQUIRE(send(static_cast<uint8_t>(tag)));
  }
  bool send(uint8_t tag, uint8_t high = 0) {
    const std::vector<uint8_t> d{0xA8, tag, high, 0xFF, 0, 0, 0, 0};
    return f.client.sendParameterGroupToVt(8, d.data(), 0);
  }
  std::vector<int> tags() {
    std::vector<int> out;
    for (const auto& m : f.server.messages())
      if (m.pgn == 0xE700 && m.data[0] == 0xA8) out.push_back(m.data[1]);
    return out;
  }
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a command burst beyond the queue's places waits in order and only a full backlog loses one and says which") {
  FullQueue q;
  CHECK(q.f.client.getTxQueueCount() == kWaiting);
  CHECK(q.f.client.getTxQueueFree() == 0);  // callers that pace themselves see no room

  {
    TCaptured captured;
    CHECK_FALSE(q.send(37, 1));  // object 0x0125
    const std::vector<std::string> lines = captured.log->taken();
    REQUIRE(lines.size() == 1);
    CHECK(lines[0].find("lost: function 0xA8 object 293") != std::string::npos);
  }

  // Each response takes the next one on, the backlog's in the order sent.
  for (size_t answered = 1; answered <= static_cast<size_t>(kWaiting); ++answered) {
    q.f.vt({0xA8, 0xFF, 0xFF, 0, 0, 0, 0, 0});
    REQUIRE(Fixture::waitUntil([&] { return q.tags().size() == answered + 1; }));
  }
  std::vector<int> expected;
  for (int tag = 0; tag <= kWaiting; ++tag) expected.push_back(tag);
  CHECK(q.tags() == expected);
  CHECK(q.f.client.getTxQueueCount() == 0);
  CHECK(q.f.client.getTxQueueFree() == kPlaces);
}

TEST_CASE("a burst of lost commands is told with its count - first and last once its window has passed") {
  FullQueue q;
  TCaptured captured;
  // No later loss comes to carry the count: the client tells it by itself.
  for (int i = 0; i < 50; ++i) CHECK_FALSE(q.send(static_cast<uint8_t>(37 + i), 1));  // objects 293 to 342
  const auto start = std::chrono::steady_clock::now();
  REQUIRE(Fixture::waitUntil([&] { return captured.log->taken().size() >= 2; }, 10000));
  const double toldAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::vector<std::string> lines = captured.log->taken();
  REQUIRE(lines.size() == 2);
  CHECK(lines[0].find("lost: function 0xA8 object 293") != std::string::npos);  // the first, at once
  CHECK(lines[1].find("50 commands lost") != std::string::npos);
  CHECK(lines[1].find("the first function 0xA8 object 293") != std::string::npos);
  CHECK(lines[1].find("the last function 0xA8 object 342") != std::string::npos);
  CHECK(toldAfter < 8.0);  // its window is 2 s; a busy machine gets the rest

  // Once told, the burst is not told again; nothing more in a window's time.
  std::this_thread::sleep_for(std::chrono::milliseconds(TLostCommandReport::kWindowMs + 300));
  CHECK(captured.log->taken().size() == 2);
}

}  // TEST_SUITE
