// The simulated CAN bus seen from its participants: order, echo, filters, arbitration, pacing,
// bounded queues and fault injection, through the CAN socket interface and the hub's control.
#include <doctest/doctest.h>

#include <linux/can/error.h>
#include <sys/time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/canHubFixture.h"

using libbase::TCanResult;
using libbase::TCanSocket;

namespace {

std::unique_ptr<TCanSocket> participant(const std::string& ifname = "can0", uint32_t timeoutMs = 1000) {
  std::string error;
  std::unique_ptr<TCanSocket> can = TCanSocket::open(ifname, &error);
  INFO(error);
  REQUIRE(can);
  REQUIRE(can->setReceiveTimeout(timeoutMs));
  return can;
}

can_frame frame(canid_t id, std::vector<uint8_t> data = {}) {
  can_frame f{};
  f.can_id = id;
  f.len = static_cast<uint8_t>(data.size());
  for (size_t i = 0; i < data.size(); ++i) f.data[i] = data[i];
  return f;
}

// Writes a frame, waiting while the bus holds the sender back.
TCanResult send(TCanSocket& can, const can_frame& f) {
  TCanResult result;
  for (int attempt = 0; (result = can.write(f)) == TCanResult::NoBuffers && attempt < 10000; ++attempt) usleep(200);
  return result;
}

// The ids of everything the socket receives until it has been quiet for timeoutMs.
std::vector<canid_t> drain(TCanSocket& can, uint32_t timeoutMs = 300) {
  can.setReceiveTimeout(timeoutMs);
  std::vector<canid_t> ids;
  can_frame f{};
  while (can.read(f) == TCanResult::Ok) ids.push_back(f.can_id);
  return ids;
}

// Settings travel to the hub as messages: this waits until the hub has applied them.
void settle(const SimCanHub& hub, size_t participants) {
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "participants") == participants; }));
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("frames reach every other participant in one order and the sender only when it asks") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  auto a = participant();
  auto b = participant();
  auto c = participant();
  REQUIRE(a->setReceiveOwn(true));
  settle(hub, 3);
  for (canid_t i = 0; i < 20; ++i) {
    REQUIRE(send(*a, frame(0x100 + i, {uint8_t(i)})) == TCanResult::Ok);
    REQUIRE(send(*b, frame(CAN_EFF_FLAG | (0x18EF0000 + i), {uint8_t(i)})) == TCanResult::Ok);
  }
  const std::vector<canid_t> atA = drain(*a);
  const std::vector<canid_t> atB = drain(*b);
  const std::vector<canid_t> atC = drain(*c);
  CHECK(atC.size() == 40);
  CHECK(atA.size() == 40);  // b's twenty and its own twenty
  CHECK(atB.size() == 20);  // a's only
  // The order at a (which sees everything) is the order at c.
  CHECK(atA == atC);
  for (canid_t id : atB) CHECK((id & CAN_EFF_FLAG) == 0);
  CHECK(hub.count("can0", "frames") == 40);
}

TEST_CASE("filters and error masks and invalid frames are applied as a raw socket applies them") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  auto sender = participant();
  auto filtered = participant();
  auto inverted = participant();
  auto nothing = participant();
  REQUIRE(filtered->setFilters({{0x18EF0000u | CAN_EFF_FLAG, 0x00FF0000u | CAN_EFF_FLAG}}));
  REQUIRE(inverted->setFilters({{0x123u | CAN_INV_FILTER, CAN_SFF_MASK | CAN_EFF_FLAG}}));
  REQUIRE(nothing->setFilters({}));
  REQUIRE(nothing->setErrorMask(CAN_ERR_CRTL));
  settle(hub, 4);
  REQUIRE(sender->write(frame(0x123, {1})) == TCanResult::Ok);
  REQUIRE(sender->write(frame(CAN_EFF_FLAG | 0x18EF2680u, {2})) == TCanResult::Ok);
  REQUIRE(sender->write(frame(CAN_EFF_FLAG | 0x18EA2680u, {3})) == TCanResult::Ok);
  CHECK(drain(*filtered) == std::vector<canid_t>{CAN_EFF_FLAG | 0x18EF2680u});
  CHECK(drain(*inverted) == std::vector<canid_t>{CAN_EFF_FLAG | 0x18EF2680u, CAN_EFF_FLAG | 0x18EA2680u});
  CHECK(drain(*nothing).empty());

  // Error frames pass the error mask only, whatever the filters say.
  CHECK(hub.command("can0", "error passive"));
  can_frame error{};
  nothing->setReceiveTimeout(1000);
  REQUIRE(nothing->read(error) == TCanResult::Ok);
  CHECK(error.can_id == (CAN_ERR_FLAG | CAN_ERR_CRTL | CAN_ERR_CNT));
  CHECK(error.data[1] == (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE));
  CHECK(drain(*filtered).empty());

  // What a raw socket would refuse never reaches the bus.
  can_frame tooLong = frame(0x200, {1});
  tooLong.len = 9;
  CHECK(sender->write(tooLong) == TCanResult::Failed);
  CHECK(sender->lastError() == EINVAL);
  CHECK(sender->write(frame(CAN_ERR_FLAG | CAN_ERR_BUSOFF)) == TCanResult::Failed);
  ::send(sender->fd(), "xyz", 3, 0);
  CHECK(SimCanHub::waitUntil([&] { return hub.count("can0", "invalid") == 1; }));
  CHECK(hub.count("can0", "frames") == 3);
}

TEST_CASE("the lowest identifier wins arbitration among waiting frames") {
  SimCanHub hub;
  REQUIRE(hub.running());
  auto listener = participant();
  std::vector<std::unique_ptr<TCanSocket>> senders;
  for (int i = 0; i < 4; ++i) senders.push_back(participant());
  settle(hub, 5);
  REQUIRE(hub.command("can0", "pause"));
  // The extended frame shares its first 11 bits with the standard 0x100 and loses to it.
  REQUIRE(senders[0]->write(frame(0x300, {0})) == TCanResult::Ok);
  REQUIRE(senders[1]->write(frame(CAN_EFF_FLAG | (0x100u << 18), {0})) == TCanResult::Ok);
  REQUIRE(senders[2]->write(frame(0x100, {0})) == TCanResult::Ok);
  REQUIRE(senders[3]->write(frame(0x0FF | CAN_RTR_FLAG)) == TCanResult::Ok);
  REQUIRE(senders[3]->write(frame(0x050, {0})) == TCanResult::Ok);  // queued behind its own remote frame
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "queued") == 5; }));
  REQUIRE(hub.command("can0", "resume"));
  CHECK(drain(*listener) ==
        std::vector<canid_t>{0x0FF | CAN_RTR_FLAG, 0x050, 0x100, CAN_EFF_FLAG | (0x100u << 18), 0x300});
}

TEST_CASE("a paced bus takes each frame's stuffed bit time and counts bits and load") {
  SimCanHub hub({"can0"}, {"--bitrate", "125000"});
  REQUIRE(hub.running());
  auto sender = participant();
  auto receiver = participant();
  settle(hub, 2);
  constexpr int kFrames = 200;
  uint64_t bits = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    const can_frame f = frame(CAN_EFF_FLAG | 0x18EF2680u, {uint8_t(i), 0x55, 0xAA, 0, 0xFF, uint8_t(i * 7), 1, 2});
    bits += libbase::canFrameBits(f);
    REQUIRE(send(*sender, f) == TCanResult::Ok);
  }
  int received = 0;
  can_frame f{};
  while (received < kFrames && receiver->read(f) == TCanResult::Ok) ++received;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  CHECK(received == kFrames);
  const double busTime = double(bits) / 125000.0;
  CHECK(elapsed >= busTime * 0.95);
  CHECK(hub.count("can0", "bits") == bits);
  CHECK(hub.count("can0", "busy_us") == doctest::Approx(busTime * 1e6).epsilon(0.01));
  // About 0.2 s of traffic in the last second: above idle, below full.
  const double load = std::stod(hub.busStatus("can0")["load"]);
  CHECK(load > 0.02);
  CHECK(load <= 1.0);
}

TEST_CASE("a reader that stops overruns only its own queue and a fast sender is held back") {
  SimCanHub hub({"can0"}, {"--no-pacing", "--rx-queue", "8"});
  REQUIRE(hub.running());
  auto sender = participant();
  auto reader = participant();
  auto sleeper = participant();
  settle(hub, 3);
  int received = 0;
  for (int i = 0; i < 100; ++i) {
    REQUIRE(send(*sender, frame(0x200, {uint8_t(i)})) == TCanResult::Ok);
    can_frame f{};
    if (reader->read(f) == TCanResult::Ok && f.data[0] == received) ++received;
  }
  CHECK(received == 100);
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "frames") == 100; }));
  const std::vector<std::map<std::string, std::string>> ps = hub.participants("can0");
  REQUIRE(ps.size() == 3);
  CHECK(ps[1].at("overruns") == "0");
  const int lost = std::stoi(ps[2].at("overruns"));
  CHECK(lost >= 100 - 8 - 20);  // its queue and the socket's own small buffer
  CHECK(lost <= 100 - 8);
  CHECK(drain(*sleeper).size() == size_t(100 - lost));

  // With the bus paused, the sender soon meets a full transmit queue; nothing written is lost.
  REQUIRE(hub.command("can0", "pause"));
  int written = 0;
  while (written < 1000 && sender->write(frame(0x300, {uint8_t(written)})) == TCanResult::Ok) ++written;
  CHECK(sender->lastError() == ENOBUFS);
  CHECK(written >= 4);
  CHECK(written <= 40);
  REQUIRE(hub.command("can0", "resume"));
  CHECK(drain(*reader).size() == size_t(written));
}

TEST_CASE("drop and corrupt plans hit the frames they match after the frames they skip") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  auto sender = participant();
  auto receiver = participant();
  REQUIRE(sender->setReceiveOwn(true));
  settle(hub, 2);
  REQUIRE(hub.command("can0", "drop 1 match 0x00EB0000/0x00FF0000 skip 1"));
  REQUIRE(hub.command("can0", "corrupt 1 match 0x123/0x7FF"));
  CHECK_FALSE(hub.command("can0", "drop many"));
  CHECK_FALSE(hub.command("can0", "corrupt 1 match 12"));
  CHECK_FALSE(hub.command("can1", "drop 1"));
  for (uint8_t seq = 1; seq <= 3; ++seq) {
    REQUIRE(sender->write(frame(CAN_EFF_FLAG | 0x1CEB2680u, {seq})) == TCanResult::Ok);
  }
  REQUIRE(sender->write(frame(0x123, {0x0F, 0xF0})) == TCanResult::Ok);
  std::vector<std::vector<uint8_t>> seen;
  receiver->setReceiveTimeout(300);
  can_frame f{};
  while (receiver->read(f) == TCanResult::Ok) seen.push_back(std::vector<uint8_t>(f.data, f.data + f.len));
  CHECK(seen == std::vector<std::vector<uint8_t>>{{1}, {3}, {0xF0, 0x0F}});
  // The sender's own copies are what it sent.
  CHECK(drain(*sender).size() == 4);
  CHECK(hub.count("can0", "dropped") == 1);
  CHECK(hub.count("can0", "corrupted") == 1);
  CHECK(hub.count("can0", "frames") == 4);
}

TEST_CASE("bus-off takes a participant off the bus until it restarts and a silent bus acknowledges nothing") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  auto victim = participant();
  auto other = participant();
  REQUIRE(victim->setErrorMask(CAN_ERR_MASK));
  settle(hub, 2);
  REQUIRE(hub.command("can0", "busoff pid " + std::to_string(getpid()) + " restart 600"));
  CHECK_FALSE(hub.command("can0", "busoff pid 1"));
  can_frame f{};
  REQUIRE(victim->read(f) == TCanResult::Ok);
  CHECK(f.can_id == (CAN_ERR_FLAG | CAN_ERR_BUSOFF));
  // Both sockets belong to this process, so both went bus-off: nothing passes until the restart.
  REQUIRE(other->write(frame(0x10, {1})) == TCanResult::Ok);
  usleep(100000);
  CHECK(hub.count("can0", "frames") == 0);
  REQUIRE(victim->read(f) == TCanResult::Ok);
  CHECK(f.can_id == (CAN_ERR_FLAG | CAN_ERR_RESTARTED));
  REQUIRE(victim->read(f) == TCanResult::Ok);
  CHECK(f.can_id == 0x10);

  REQUIRE(hub.command("can0", "silent on"));
  REQUIRE(other->write(frame(0x20, {2})) == TCanResult::Ok);
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "ack_errors") >= 16; }));
  victim->setReceiveTimeout(100);
  CHECK(victim->read(f) == TCanResult::Timeout);
  CHECK(hub.participants("can0").at(1).at("state") == "passive");
  REQUIRE(hub.command("can0", "silent off"));
  victim->setReceiveTimeout(1000);
  REQUIRE(victim->read(f) == TCanResult::Ok);
  CHECK(f.can_id == 0x20);
  CHECK(hub.count("can0", "frames") == 2);
}

TEST_CASE("the bus outlives its participants and its participants learn when it stops") {
  auto hub = std::make_unique<SimCanHub>();
  REQUIRE(hub->running());
  auto can = participant("can0", 200);
  {
    auto passing = participant();
    REQUIRE(passing->write(frame(0x1, {})) == TCanResult::Ok);
  }
  can_frame f{};
  REQUIRE(can->read(f) == TCanResult::Ok);
  CHECK(SimCanHub::waitUntil([&] { return hub->count("can0", "participants") == 1; }));
  hub->stop();
  CHECK(can->read(f) == TCanResult::Down);
  CHECK(can->write(frame(0x1)) == TCanResult::Down);
  // Afterwards the socket is quiet: poll on it does not spin.
  pollfd entry{can->fd(), POLLIN, 0};
  CHECK(::poll(&entry, 1, 50) == 0);
  CHECK(can->read(f) == TCanResult::Timeout);
  std::string error;
  CHECK_FALSE(TCanSocket::open("can0", &error));
  CHECK(error.find("no such CAN interface") != std::string::npos);
}

TEST_CASE("a frame written right before its sender closes goes out although the sender left frames unread") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  auto reader = participant();
  auto sender = participant();
  settle(hub, 2);
  // The sender has the reader's frame waiting unread when it closes: the hub then hears of the
  // close as a reset before it reads the sender's frame. Stopped meanwhile, it reads after the close.
  REQUIRE(send(*reader, frame(0x123, {1})) == TCanResult::Ok);
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "frames") == 1; }));
  usleep(100000);  // the frame on its way into the sender's socket
  REQUIRE(::kill(hub.pid(), SIGSTOP) == 0);
  REQUIRE(sender->write(frame(0x321, {2})) == TCanResult::Ok);
  sender.reset();
  REQUIRE(::kill(hub.pid(), SIGCONT) == 0);
  const std::vector<canid_t> atReader = drain(*reader, 1000);
  CHECK(atReader == std::vector<canid_t>{0x321});
}

}  // TEST_SUITE
