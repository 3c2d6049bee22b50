// Tests of the socket server: application information, pings, slots, broadcasts, bad and stalled peers.
#include <doctest/doctest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/tests/socketTestPeers.h"
#include "sw_drv/RTkernel/tests/childProcess.h"

using namespace sockettest;

namespace {

Bytes appInfoOf(uint32_t pid, const std::string& name, const std::string& version, const std::string& label) {
  std::unique_ptr<TPacket> p(ProprietarySocketServer::makeAppInfoPacket(pid, name, version, label));
  REQUIRE(p->command() == 2);
  return p->payload().bytes();
}

uint32_t pidOf(const Bytes& appInfo) {
  REQUIRE(appInfo.size() >= 4);
  return appInfo[0] | (appInfo[1] << 8) | (appInfo[2] << 16) | (uint32_t(appInfo[3]) << 24);
}

// Connects a raw peer and waits for the application information that greets it.
RawPeer connectedPeer(int port, int receiveBuffer = 0) {
  RawPeer peer = RawPeer::connectTo(port, receiveBuffer);
  REQUIRE(peer.valid());
  Frame greeting;
  REQUIRE(peer.readFrameWith(2, greeting));
  CHECK(pidOf(greeting.payload) == static_cast<uint32_t>(::getpid()));
  return peer;
}

Bytes seqPayload(uint32_t seq, size_t size) {
  Bytes b(size, 0x5A);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(seq >> (8 * i));
  return b;
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

uint32_t seqOf(const Bytes& b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24); }

// Overrides a hook but does not stop the server in its destructor.
class ForgetfulServer : public ProprietarySocketServer {
public:
  ForgetfulServer() : ProprietarySocketServer(0, 1) {}
  void handleRxPacket(int, TPacket*&) override {}
};

// The name, version and label of the greeting a new client receives.
std::vector<std::string> greetingOf(ProprietarySocketServer& server) {
  REQUIRE(server.startServer(false));
  RawPeer peer = RawPeer::connectTo(server.getPort());
  REQUIRE(peer.valid());
  Frame greeting;
  REQUIRE(peer.readFrameWith(2, greeting));
  libbase::TData info(greeting.payload.data(), greeting.payload.size());
  info.readU32LE(0);
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) texts.push_back(info.readString8());
  server.stopServer();
  return texts;
}

// Takes what a stream gets from any thread, readable while it is being written.
class SharedCapture : public std::streambuf {
public:
  explicit SharedCapture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(this)) {}
  ~SharedCapture() override { stream_.rdbuf(old_); }
  SharedCapture(const SharedCapture&) = delete;
  SharedCapture& operator=(const SharedCapture&) = delete;

  size_t count(const std::string& needle) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t found = 0;
    for (size_t at = text_.find(needle); at != std::string::npos; at = text_.find(needle, at + 1)) ++found;
    return found;
  }

protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      std::lock_guard<std::mutex> guard(lock_);
      text_ += traits_type::to_char_type(c);
    }
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> guard(lock_);
    text_.append(s, static_cast<size_t>(n));
    return n;
  }

private:
  std::ostream& stream_;
  std::streambuf* old_;
  std::mutex lock_;
  std::string text_;
};

}  // namespace

TEST_SUITE("sockets") {

TEST_CASE("Application information payload") {
  const Bytes srv = appInfoOf(0x01020304, "srv", "1.2", "L");
  CHECK(srv == Bytes{0x04, 0x03, 0x02, 0x01, 0x03, 0x73, 0x72, 0x76, 0x03, 0x31, 0x2E, 0x32, 0x01, 0x4C});

  // Each text is cut at 250 bytes.
  const Bytes cut = appInfoOf(1, std::string(300, 'n'), "", std::string(251, 'l'));
  REQUIRE(cut.size() == 4 + 1 + 250 + 1 + 1 + 250);
  CHECK(cut[4] == 250);
  CHECK(cut[255] == 0);
  CHECK(cut[256] == 250);
}

TEST_CASE("A connecting client is greeted with the application information of the server process") {
  RecordingServer server(4);
  REQUIRE(server.startServer(false));
  REQUIRE(server.getPort() > 0);
  RawPeer peer = RawPeer::connectTo(server.getPort());
  REQUIRE(peer.valid());
  Frame greeting;
  REQUIRE(peer.readFrame(greeting));
  CHECK(greeting.command == 2);
  libbase::TData info(greeting.payload.data(), greeting.payload.size());
  CHECK(info.readU32LE(0) == static_cast<uint32_t>(::getpid()));
  CHECK(info.readString8() == threadfunc::processName());
  CHECK_FALSE(info.readString8().empty());  // a version, "0.00a" when the build has no tag
  CHECK(waitUntil([&] { return server.connects() == std::vector<int>{0}; }));
  CHECK(server.isClientConnected(0));
  CHECK(server.getClientCount() == 1);

  // A second client makes the server greet everybody again.
  RawPeer second = RawPeer::connectTo(server.getPort());
  Frame again;
  CHECK(second.readFrameWith(2, again));
  CHECK(peer.readFrameWith(2, again));
}

TEST_CASE("Ping requests are answered by the layer and never reach the application") {
  RecordingServer server(2);
  REQUIRE(server.startServer(false));
  RawPeer peer = connectedPeer(server.getPort());

  REQUIRE(peer.sendFrame(1, {0x00}));
  Frame reply;
  REQUIRE(peer.readFrame(reply));
  CHECK(reply.command == 1);
  CHECK(reply.payload == Bytes{0x01});

  // Replies, odd pings and empty pings are dropped silently; the application packet behind them
  // is the only thing the application sees.
  REQUIRE(peer.sendFrame(1, {0x05}));
  REQUIRE(peer.sendFrame(1, {}));
  REQUIRE(peer.sendFrame(1001, {0x0A, 0x00}));
  REQUIRE(waitUntil([&] { return server.receivedCount() == 1; }));
  const auto got = server.received();
  CHECK(got[0].command == 1001);
  CHECK(got[0].payload == Bytes{0x0A, 0x00});
  CHECK(peer.silentFor(100));
}

TEST_CASE("Packets reach the right slot and broadcasts reach every connected client") {
  RecordingServer server(4);
  REQUIRE(server.startServer(false));
  server.setSlotReserved(0, true);  // the first client goes to slot 1
  RawPeer a = connectedPeer(server.getPort());
  RawPeer b = connectedPeer(server.getPort());
  REQUIRE(waitUntil([&] { return server.connects().size() == 2; }));
  CHECK(server.connects() == std::vector<int>{1, 2});
  CHECK_FALSE(server.isClientConnected(0));
  CHECK_FALSE(server.isClientConnected(99));

  std::ostringstream trace;
  server.setTrace(2, trace);

  TPacket* p = new TPacket(1001);
  p->payload().putU16LE(0x000A);
  CHECK(server.sendPacket(-1, p));
  CHECK(p == nullptr);
  CHECK(server.sendValue(2, 1002, 0x1234));
  CHECK(server.sendCommand100(1, libbase::TParam<unsigned short>(1001), libbase::TParam<unsigned short>(0)));
  CHECK_FALSE(server.sendCommand100(1, libbase::TParam<unsigned short>(), libbase::TParam<unsigned short>(0)));

  Frame f;
  REQUIRE(a.readAppFrame(f));
  CHECK(f.command == 1001);
  CHECK(f.payload == Bytes{0x0A, 0x00});
  REQUIRE(a.readAppFrame(f));
  CHECK(f.command == 100);
  CHECK(f.payload == Bytes{0xE9, 0x03, 0x00, 0x00});
  REQUIRE(b.readAppFrame(f));
  CHECK(f.command == 1001);
  REQUIRE(b.readAppFrame(f));
  CHECK(f.command == 1002);
  CHECK(f.payload == Bytes{0x34, 0x12});
  CHECK_FALSE(a.readAppFrame(f, 100));  // nothing meant for b reached a

  const std::string lines = trace.str();
  CHECK(lines.find("p:" + std::to_string(server.getPort()) + " client -1 t- cmd: 1001 sz:  2 : 0a 00\n") !=
        std::string::npos);
  CHECK(lines.find(" client  2 t- cmd: 1002 sz:  2 : 34 12\n") != std::string::npos);

  // With no client connected a packet is deleted and the pointer cleared.
  a.close();
  b.close();
  REQUIRE(waitUntil([&] { return server.getClientCount() == 0 && server.disconnects().size() == 2; }));
  TPacket* orphan = new TPacket(1003);
  CHECK_FALSE(server.sendPacket(-1, orphan));
  CHECK(orphan == nullptr);
  TPacket* beyond = new TPacket(1003);
  CHECK_FALSE(server.sendPacket(7, beyond));
  CHECK(beyond == nullptr);
}

TEST_CASE("Trace callbacks see connects receives and disconnects") {
  RecordingServer server(2);
  std::ostringstream earlier;
  server.setTrace(8, earlier);
  std::ostringstream trace;
  server.setTrace(0, trace);  // replaces the tracer; a limit of 0 still prints one line per packet
  std::mutex lock;
  std::vector<std::string> texts;
  const uint32_t id = server.addTraceCallback(
      [&](const ProprietarySocketCommon&, int, int, const std::string& text, const libbase::TParam<unsigned short>&,
          const libbase::TData&) {
        std::lock_guard<std::mutex> guard(lock);
        texts.push_back(text);
      });
  REQUIRE(server.startServer(false));
  {
    RawPeer peer = connectedPeer(server.getPort());
    REQUIRE(peer.sendFrame(1001, {1, 2, 3}));
    REQUIRE(waitUntil([&] { return server.receivedCount() == 1; }));
  }
  REQUIRE(waitUntil([&] { return server.disconnects().size() == 1; }));
  server.removeTraceCallback(id);
  {
    std::lock_guard<std::mutex> guard(lock);
    REQUIRE(texts.size() >= 4);
    CHECK(texts.front() == "connected. Client count: 1");
    CHECK(std::find(texts.begin(), texts.end(), "-r") != texts.end());
    CHECK(texts.back() == "disconnected. Client count: 0");
  }
  CHECK(trace.str().find(" client  0 -r cmd: 1001 sz:  3 :\n") != std::string::npos);
  CHECK(earlier.str().empty());
}

TEST_CASE("Lines traced by many connections at once reach the trace stream whole") {
  constexpr int kPeers = 6;
  constexpr int kFrames = 150;
  std::ostringstream trace;  // outlives the server and its reader threads
  RecordingServer server(kPeers);
  REQUIRE(server.startServer(false));
  std::vector<RawPeer> peers;
  for (int i = 0; i < kPeers; ++i) peers.push_back(connectedPeer(server.getPort()));
  REQUIRE(waitUntil([&] { return server.connects().size() == size_t(kPeers); }));
  server.setTrace(4, trace);

  std::vector<std::thread> writers;
  for (RawPeer& peer : peers) {
    writers.emplace_back([&peer] {
      for (int n = 0; n < kFrames; ++n) peer.sendFrame(1001, seqPayload(n, 4));
    });
  }
  for (std::thread& writer : writers) writer.join();
  REQUIRE(waitUntil([&] { return server.receivedCount() == size_t(kPeers * kFrames); }));
  for (RawPeer& peer : peers) peer.close();
  // A reader thread traces a connection's end before it reports it.
  REQUIRE(waitUntil([&] { return server.disconnects().size() == size_t(kPeers); }));

  std::istringstream lines(trace.str());
  std::vector<int> received(kPeers, 0);
  int ends = 0;
  int broken = 0;
  const std::string prefix = "p:" + std::to_string(server.getPort()) + " client  ";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(' ', prefix.size());
    const int client = startsWith(line, prefix) && at == prefix.size() + 1
                           ? line[prefix.size()] - '0'
                           : -1;
    const std::string rest = at == std::string::npos ? std::string() : line.substr(at + 1);
    if (client < 0 || client >= kPeers) {
      ++broken;
    } else if (startsWith(rest, "-r cmd: 1001 sz:  4 : ") && rest.size() == 33) {
      ++received[client];
    } else if (startsWith(rest, "disconnected. Client count: ")) {
      ++ends;
    } else {
      ++broken;
    }
  }
  CHECK(broken == 0);
  CHECK(ends == kPeers);
  for (int client = 0; client < kPeers; ++client) {
    CAPTURE(client);
    CHECK(received[client] == kFrames);
  }
}

TEST_CASE("A client beyond the slot count waits until a slot becomes free") {
  const int slots = 30;
  RecordingServer server(slots);
  REQUIRE(server.startServer(false));
  std::vector<RawPeer> peers;
  for (int i = 0; i < slots; ++i) peers.push_back(connectedPeer(server.getPort()));
  REQUIRE(waitUntil([&] { return server.getClientCount() == slots; }));

  // The 31st connects at TCP level only: no slot, no greeting.
  RawPeer extra = RawPeer::connectTo(server.getPort());
  REQUIRE(extra.valid());
  CHECK(extra.silentFor(300));

  peers[7].close();
  Frame greeting;
  REQUIRE(extra.readFrameWith(2, greeting));
  REQUIRE(waitUntil([&] { return server.getClientCount() == slots; }));
  CHECK(server.connects().back() == 7);
  REQUIRE(extra.sendFrame(1001, {0x42}));
  REQUIRE(waitUntil([&] { return server.receivedCount() == 1; }));
  CHECK(server.received()[0].index == 7);
}

TEST_CASE("That all slots are in use is said once each time the last one is taken") {
  SharedCapture errors(std::cerr);
  const std::string full = "Proprietary socket server reports: All 2 client-slots are in use";
  RecordingServer server(2);
  REQUIRE(server.startServer(false));
  std::vector<RawPeer> peers;
  for (int i = 0; i < 2; ++i) peers.push_back(connectedPeer(server.getPort()));
  REQUIRE(waitUntil([&] { return errors.count(full) == 1; }));
  // Said once while the slots stay taken (a repeat came every second).
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  CHECK(errors.count(full) == 1);
  peers[0].close();
  REQUIRE(waitUntil([&] { return server.getClientCount() == 1; }));
  peers[0] = connectedPeer(server.getPort());
  CHECK(waitUntil([&] { return errors.count(full) == 2; }));
  server.stopServer();
}

TEST_CASE("Malformed truncated and oversized frames end only their own connection") {
  struct Case {
    const char* name;
    Bytes bytes;
    bool peerCloses;  // the bad peer goes away itself (mid-frame)
  };
  const std::vector<Case> cases = {
      {"header length above total", {0, 0, 0, 8, 0x03, 0xE9, 0, 12, 0, 0, 0, 0}, false},
      {"header length below 8", {0, 0, 0, 10, 0x03, 0xE9, 0, 2, 0, 0}, false},
      {"payload above the limit", {0, 0x10, 0, 8, 0x03, 0xE9, 0, 8}, false},
      {"announced 4 GiB", {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xE9, 0, 8}, false},
      {"peer gone mid header", {0, 0, 0}, true},
      {"peer gone mid payload", {0, 0, 0, 100, 0x03, 0xE9, 0, 8, 1, 2, 3}, true},
  };
  RecordingServer server(4, true);
  server.setMaxPayload(64 * 1024);
  REQUIRE(server.startServer(false));
  RecordingClient good(server.getPort());
  REQUIRE(good.connectSocket());
  REQUIRE(waitUntil([&] { return server.getClientCount() == 1; }));

  uint32_t seq = 0;
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const size_t disconnectsBefore = server.disconnects().size();
    RawPeer bad = connectedPeer(server.getPort());
    REQUIRE(bad.write(c.bytes));
    if (c.peerCloses)
      bad.close();
    else
      CHECK(bad.closedByPeer());
    CHECK(waitUntil([&] { return server.disconnects().size() == disconnectsBefore + 1; }));

    // The good client still talks, in both directions.
    const size_t before = good.receivedCount();
    REQUIRE(good.sendPacket(TPacket(1001)));
    TPacket* p = new TPacket(1005);
    p->payload().putU32LE(++seq);
    REQUIRE(good.sendPacket(p));
    CHECK(waitUntil([&] { return good.receivedCount() == before + 2; }));
    CHECK(good.isConnected());
  }
  // A frame exactly at the limit is still accepted.
  RawPeer atLimit = connectedPeer(server.getPort());
  REQUIRE(atLimit.sendFrame(1001, Bytes(64 * 1024, 7)));
  Frame echo;
  REQUIRE(atLimit.readFrameWith(1001, echo));
  CHECK(echo.payload.size() == 64 * 1024);
  good.closeSocket(false);
}

TEST_CASE("A client that stops reading cannot stall the broadcaster or the other clients") {
  RecordingServer server(4);
  server.setSendTimeout(2000);
  REQUIRE(server.startServer(false));
  RecordingClient healthy(server.getPort());
  REQUIRE(healthy.connectSocket());
  RawPeer stuck = connectedPeer(server.getPort(), 4096);  // connected, but never reads again
  REQUIRE(waitUntil([&] { return server.getClientCount() == 2; }));

  const uint32_t count = 400;
  const size_t size = 32 * 1024;  // 12.8 MB in all: far beyond what the socket buffers hold
  for (uint32_t seq = 0; seq < count; ++seq) {
    TPacket* p = new TPacket(1001);
    const Bytes payload = seqPayload(seq, size);
    p->payload().append(payload.data(), payload.size());
    server.sendPacket(-1, p);
  }
  // Every packet reached the healthy client, in order; the stuck one was cut off.
  REQUIRE(waitUntil([&] { return healthy.receivedCount() == count; }, 30000));
  const auto got = healthy.received();
  for (uint32_t seq = 0; seq < count; ++seq) {
    CAPTURE(seq);
    REQUIRE(seqOf(got[seq].payload) == seq);
    REQUIRE(got[seq].payload.size() == size);
  }
  CHECK(waitUntil([&] { return server.getClientCount() == 1; }));
  CHECK(healthy.isConnected());
  healthy.closeSocket(false);
}

TEST_CASE("Stopping the server ends every client connection") {
  auto server = std::make_unique<RecordingServer>(3, true);
  REQUIRE(server->startServer(false));
  const int port = server->getPort();
  RecordingClient client(port);
  REQUIRE(client.connectSocket());
  RawPeer peer = connectedPeer(port);
  REQUIRE(waitUntil([&] { return server->getClientCount() == 2; }));
  server.reset();
  CHECK(peer.closedByPeer());
  CHECK(waitUntil([&] { return !client.isConnected(); }));
  CHECK_FALSE(RawPeer::connectTo(port).valid());
}

TEST_CASE("With global access every accepted peer is logged with its address") {
  std::string log;
  {
    Capture capture(std::cout);
    RecordingServer server(2);
    REQUIRE(server.startServer(true));
    RawPeer peer = RawPeer::connectTo(server.getPort());
    Frame greeting;
    const bool greeted = peer.readFrameWith(2, greeting);
    server.stopServer();
    log = capture.text();
    REQUIRE(greeted);
  }
  CHECK(log.find("accepted client 127.0.0.1:") != std::string::npos);
}

TEST_CASE("The greeting carries the application information the program handed in") {
  using Texts = std::vector<std::string>;
  {
    ProprietarySocketServer plain(0, 1);
    CHECK(greetingOf(plain) == Texts{threadfunc::processName(), "0.00a", ""});
  }
  ProprietarySocketServer::setApplicationInfo("", "2.17", "SUITE 2.17");
  {
    ProprietarySocketServer fromProgram(0, 1);
    CHECK(greetingOf(fromProgram) == Texts{threadfunc::processName(), "2.17", "SUITE 2.17"});
    ProprietarySocketServer own(0, 1);
    own.setAppInfo("camera", "1.02", "CAM");
    CHECK(greetingOf(own) == Texts{"camera", "1.02", "CAM"});
  }
  ProprietarySocketServer::setApplicationInfo("", "", "");
}

TEST_CASE("Stopping the server while a sender waits for a stuck client does not wait out the sender") {
  std::string log;
  {
    Capture capture(std::cerr);
    RecordingServer server(2);
    server.setSendTimeout(5000);
    REQUIRE(server.startServer(false));
    RawPeer stuck = connectedPeer(server.getPort(), 4096);
    REQUIRE(waitUntil([&] { return server.getClientCount() == 1; }));
    std::thread sender([&server] {
      for (uint32_t seq = 0; seq < 4000; ++seq) {
        TPacket* p = new TPacket(1001);
        const Bytes payload = seqPayload(seq, 32 * 1024);
        p->payload().append(payload.data(), payload.size());
        if (!server.sendPacket(0, p)) return;
      }
    });
    const bool waiting = waitUntil([&] { return server.waitingSenders() == 1; });
    // Needs the slot's lock at once: a sender that kept it through its wait would make this wait
    // until the wait ran out, with the client's packet then dropped as an overrun.
    server.stopServer();
    sender.join();
    log = capture.text();
    REQUIRE(waiting);
  }
  CHECK(log.find("Tx Buffer overrun") == std::string::npos);
}

TEST_CASE("A derived server that does not stop in its own destructor fails loudly") {
  const ChildResult child = runInChild([] {
    {
      ForgetfulServer server;
      if (!server.startServer(false)) return 2;
    }
    return 0;
  });
  checkLateStopReported(child, "ForgetfulServer on port");
}

}  // TEST_SUITE
