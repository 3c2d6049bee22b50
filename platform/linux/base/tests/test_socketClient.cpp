// Tests of the socket client: connect rules, layer commands, queues, keep-alive and teardown.
#include <doctest/doctest.h>

#include <atomic>

#include <unistd.h>

#include <functional>
#include <iostream>
#include <list>
#include <memory>
#include <sstream>
#include <string>

#include "platform/linux/base/tests/socketTestPeers.h"
#include "tests/support/testChild.h"

using namespace sockettest;

namespace {

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::atomic<bool> lostHookCalled{false};
void onLost(ProprietarySocketClient*) { lostHookCalled = true; }

}  // namespace

// A client that is a static object, constructed before the process first touches the connection
// list (here when the server's application information arrives), leaves that list in its
// destructor at exit, after the statics constructed later are gone.
TEST_CHILD_BODY(staticClientAtExit, "static client at exit") {
  static ProprietarySocketClient* client = nullptr;
  {
    RecordingServer server(2, true);
    if (!server.startServer(false)) return 2;
    static ProprietarySocketClient staticClient(server.getPort());
    client = &staticClient;
    if (!client->connectSocket()) return 3;
    if (!waitUntil([] { return client->serverInfo().processId() == uint32_t(::getpid()); })) return 4;
    std::list<TAppInfo> list;
    ProprietarySocketClient::copyConnectionList(list);
    if (list.size() != 1) return 5;
    client->closeSocket(true);
  }
  return 0;  // exit destroys the client
}

TEST_SUITE("sockets") {

TEST_CASE("Application information record: alias display name and comparison") {
  TAppInfo glenrick;
  glenrick.setAppName("glenrick");
  CHECK(glenrick.alias() == "ISOBUS Network Manager");
  CHECK(glenrick.displayName(false) == "ISOBUS Network Manager");
  glenrick.setLocalAlias("mux");
  CHECK(glenrick.displayName(false) == "mux");
  CHECK(glenrick.displayName(true) == "ISOBUS Network Manager");
  glenrick.setAppName("Glenrick");  // exact match only
  CHECK(glenrick.alias().empty());
  CHECK(glenrick.displayName(true) == "Glenrick");

  TAppInfo a;
  a.setProcessId(1);
  a.setAppName("x");
  a.setVersion("1.0");
  a.setVersionLabel("L");
  struct Case {
    const char* name;
    std::function<void(TAppInfo&)> change;
    uint32_t maskThatIgnoresIt;
  };
  const std::vector<Case> cases = {
      {"process id", [](TAppInfo& i) { i.setProcessId(2); }, TAppInfo::IgnoreProcessId},
      {"name", [](TAppInfo& i) { i.setAppName("y"); }, TAppInfo::IgnoreAppName},
      {"version", [](TAppInfo& i) { i.setVersion("2.0"); }, TAppInfo::IgnoreVersion},
      {"label", [](TAppInfo& i) { i.setVersionLabel("M"); }, TAppInfo::IgnoreVersionLabel},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    TAppInfo b = a;
    c.change(b);
    CHECK_FALSE(a.compare(b, 0));
    CHECK(a.compare(b, c.maskThatIgnoresIt));
    CHECK_FALSE(a.compare(b, 0x0F & ~c.maskThatIgnoresIt));
  }
  TAppInfo aliased = a;
  aliased.setLocalAlias("other");
  CHECK(a.compare(aliased, 0));  // aliases are never compared
}

TEST_CASE("Client and server exchange packets in order") {
  RecordingServer server(2, true);
  REQUIRE(server.startServer(false));
  RecordingClient client(server.getPort());  // null host: loopback
  CHECK(client.getHost() == "127.0.0.1");
  CHECK(client.getName() == "port_" + std::to_string(server.getPort()));
  REQUIRE(client.connectSocket());

  const uint32_t count = 500;
  for (uint32_t i = 0; i < count; ++i) {
    TPacket* p = new TPacket(static_cast<uint16_t>(1000 + i % 7));
    p->payload().putU32LE(i);
    REQUIRE(client.sendPacket(p));
    CHECK(p == nullptr);
  }
  REQUIRE(waitUntil([&] { return client.receivedCount() == count; }));
  const auto echoed = client.received();
  const auto seen = server.received();
  REQUIRE(seen.size() == count);
  for (uint32_t i = 0; i < count; ++i) {
    CAPTURE(i);
    REQUIRE(seen[i].command == 1000 + i % 7);
    REQUIRE(libbase::TData(seen[i].payload.data(), seen[i].payload.size()).getU32LE(0) == i);
    REQUIRE(echoed[i].payload == seen[i].payload);
  }

  // The server's application information was consumed by the layer and kept.
  const TAppInfo info = client.serverInfo();
  CHECK(info.processId() == static_cast<uint32_t>(::getpid()));
  CHECK(info.appName() == threadfunc::processName());
  CHECK(client.serverVersion() == info.version());
  std::list<TAppInfo> list;
  ProprietarySocketClient::copyConnectionList(list);
  CHECK(std::any_of(list.begin(), list.end(), [&](const TAppInfo& e) { return e.compare(info, 0); }));
  client.closeSocket(false);
}

TEST_CASE("Client connect rules") {
  int unusedPort = 0;
  {
    RawListener gone;
    unusedPort = gone.port();
  }
  RecordingClient nobody(unusedPort);
  CHECK_FALSE(nobody.connectSocket());  // nobody listening: false, ready for another attempt

  RecordingServer server(2);
  REQUIRE(server.startServer(false));
  RecordingClient client(server.getPort());
  lostHookCalled = false;
  client.setConnectionLostHook(&onLost);
  REQUIRE(client.connectSocket());
  CHECK(client.connectSocket());  // already connected: no second attempt
  REQUIRE(waitUntil([&] { return server.getClientCount() == 1; }));

  // The server goes away: the connection ends by itself; a new attempt finds nobody.
  server.stopServer();
  REQUIRE(waitUntil([&] { return !client.isConnected(); }));
  CHECK(waitUntil([&] { return lostHookCalled.load(); }));  // called just after the link is marked down
  CHECK_FALSE(client.connectSocket());
  TPacket* late = new TPacket(1001);
  CHECK_FALSE(client.sendPacket(late));  // no connection: dropped at once, never blocks
  CHECK(late == nullptr);

  client.closeSocket(true);
  CHECK_FALSE(client.connectSocket());  // nobody listens now: just false

  RecordingServer next(2);
  REQUIRE(next.startServer(false));
  RecordingClient second(next.getPort());
  REQUIRE(second.connectSocket());
  second.closeSocket(false);
  CHECK_FALSE(second.connectSocket());  // closed for good

  RecordingClient unknown(next.getPort(), "no such host");
  CHECK_FALSE(unknown.connectSocket());  // logged, never the end of the process
}

TEST_CASE("A client whose server went away connects to the server that comes back on the same port") {
  // The connection-lost hook asks for the connection again on the reader thread, as an owner
  // that reconnects at once would: it must get false there, not a join of its own thread.
  static std::atomic<int> losses{0};
  static std::atomic<int> refusedOnReader{0};
  losses = 0;
  refusedOnReader = 0;
  std::unique_ptr<RecordingServer> server(new RecordingServer(2));
  REQUIRE(server->startServer(false));
  const int port = server->getPort();
  RecordingClient client(port);
  client.setConnectionLostHook([](ProprietarySocketClient* c) {
    ++losses;
    if (!c->connectSocket()) ++refusedOnReader;
  });
  REQUIRE(client.connectSocket());

  for (int round = 1; round <= 2; ++round) {
    CAPTURE(round);
    REQUIRE(waitUntil([&] { return server->getClientCount() == 1; }));
    server.reset();
    REQUIRE(waitUntil([&] { return losses.load() == round; }));
    CHECK(refusedOnReader.load() == round);
    CHECK_FALSE(client.connectSocket());  // nobody listens yet
    server.reset(new RecordingServer(2, false, port));
    REQUIRE(server->startServer(false));
    // No closeSocket in between: the attempt itself lets the ended connection go.
    REQUIRE(waitUntil([&] { return client.connectSocket(); }));
    TPacket* p = new TPacket(1234);
    REQUIRE(client.sendPacket(p));
    CHECK(waitUntil([&] { return server->receivedCount() == 1; }));
  }
  client.closeSocket(false);
}

TEST_CASE("Client reads the application information defensively") {
  struct Case {
    const char* name;
    Bytes payload;
    uint32_t pid;
    std::string appName, version, label;
  };
  const std::vector<Case> cases = {
      {"name only", {0x01, 0, 0, 0, 0x03, 0x61, 0x62, 0x63, 0x00, 0x00}, 1, "abc", "", ""},
      {"all three", {0x02, 0x01, 0, 0, 0x01, 0x78, 0x03, 0x31, 0x2E, 0x32, 0x01, 0x4C}, 0x102, "x", "1.2", "L"},
      {"name cut by the end", {0x05, 0, 0, 0, 0x09, 0x61, 0x62}, 5, "", "", ""},
      {"label cut by the end", {0x06, 0, 0, 0, 0x01, 0x61, 0x01, 0x32, 0x05, 0x4C}, 6, "a", "2", ""},
      {"process id only", {0x07, 0, 0, 0}, 7, "", "", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    RawListener listener;
    RecordingClient client(listener.port());
    REQUIRE(client.connectSocket());
    RawPeer server = listener.accept();
    REQUIRE(server.valid());
    // A three-byte record is consumed and changes nothing; the real one follows.
    REQUIRE(server.sendFrame(2, {0x09, 0x09, 0x09}));
    REQUIRE(server.sendFrame(2, c.payload));
    REQUIRE(server.sendFrame(1001, {}));  // marks the end of the layer's records
    REQUIRE(waitUntil([&] { return client.receivedCount() == 1; }));
    const TAppInfo info = client.serverInfo();
    CHECK(info.processId() == c.pid);
    CHECK(info.appName() == c.appName);
    CHECK(info.version() == c.version);
    CHECK(info.versionLabel() == c.label);
    CHECK(client.received()[0].command == 1001);
    client.closeSocket(false);
  }
}

TEST_CASE("Client consumes pings and passes acknowledgements on") {
  RawListener listener;
  RecordingClient client(listener.port());
  REQUIRE(client.connectSocket());
  RawPeer server = listener.accept();
  REQUIRE(server.valid());

  std::string out;
  {
    Capture capture(std::cout);
    REQUIRE(server.sendFrame(1, {0x01}));  // a reply nobody asked for
    REQUIRE(server.sendFrame(100, {0xE9, 0x03, 0x00, 0x00}));
    REQUIRE(waitUntil([&] { return client.receivedCount() == 1; }));
    out = capture.text();
  }
  CHECK(out.find("ProprietarySocketClient CmdPing received out of sync") != std::string::npos);
  ProprietarySocketClient::TStatistics stats;
  client.copyStatistics(&stats, false);
  CHECK(stats.replyCount == 0);
  CHECK(stats.connected == 1);
  CHECK(client.received()[0].command == 100);

  CHECK(client.sendCommand100(libbase::TParam<unsigned short>(1001), libbase::TParam<unsigned short>(3)));
  CHECK_FALSE(client.sendCommand100(libbase::TParam<unsigned short>(1001), libbase::TParam<unsigned short>()));
  Frame f;
  REQUIRE(server.readFrame(f));
  CHECK(f.command == 100);
  CHECK(f.payload == Bytes{0xE9, 0x03, 0x03, 0x00});
  CHECK(server.silentFor(50));
  client.closeSocket(false);
}

TEST_CASE("Client keep-alive measures round trips") {
  RecordingServer server(2);
  REQUIRE(server.startServer(false));
  RecordingClient client(server.getPort());
  REQUIRE(client.connectSocket());
  std::thread alive([&] { client.sendAlive(); });
  const bool replied = waitUntil([&] {
    ProprietarySocketClient::TStatistics s;
    client.copyStatistics(&s, false);
    return s.replyCount >= 2;
  });
  ProprietarySocketClient::TStatistics stats;
  client.copyStatistics(&stats, true);
  CHECK(stats.aliveRunning == 1);
  CHECK(stats.maxRoundTrip > 0);
  CHECK(stats.sumRoundTrip >= stats.maxRoundTrip);
  ProprietarySocketClient::TStatistics after;
  client.copyStatistics(&after, false);
  CHECK(after.replyCount <= 1);  // the figures were reset

  // The routine ends with the connection.
  server.stopServer();
  alive.join();
  CHECK(replied);
  client.copyStatistics(&after, false);
  CHECK(after.aliveRunning == 0);
  client.closeSocket(false);
}

TEST_CASE("Client transmit queue overrun is reported once per episode") {
  RawListener listener;
  RecordingClient client(listener.port());
  client.setSendTimeout(0);  // the peer only pauses: it must not be cut off
  REQUIRE(client.connectSocket());
  RawPeer server = listener.accept();  // reads nothing until told

  std::string errors;
  size_t queued = 0;
  {
    Capture capture(std::cerr);
    bool dropped = false;
    for (int i = 0; i < 2000 && !dropped; ++i) {
      if (client.sendPacket(TPacket(64 * 1024, 1001), true))
        ++queued;
      else
        dropped = true;
    }
    REQUIRE(dropped);
    // The queue stays full: more sends are dropped without a new report. One of them may take a
    // place the transmit thread has freed meanwhile (the peer's socket takes a little more now
    // and then); that ends no episode, as the queue is still far above half full.
    int refused = 0;
    for (int i = 0; i < 5; ++i) {
      if (client.sendPacket(TPacket(64 * 1024, 1001), true))
        ++queued;
      else
        ++refused;
    }
    CHECK(refused >= 3);
    errors = capture.text();
  }
  CHECK(occurrences(errors, "Reports: Tx Buffer overrun, message lost.") == 1);

  // Once the peer reads again, the next send reports that the queue recovered.
  std::thread reader([&] {
    Frame f;
    for (size_t i = 0; i < queued + 1; ++i)
      if (!server.readFrame(f)) break;
  });
  std::string out;
  bool emptied = false;
  {
    Capture capture(std::cout);
    emptied = client.waitTxEmpty(10000);
    CHECK(client.sendPacket(TPacket(64 * 1024, 1001), true));
    out = capture.text();
  }
  reader.join();
  CHECK(emptied);
  CHECK(occurrences(out, "Reports: Tx Buffer usage below 50%.") == 1);
  client.closeSocket(false);
}

TEST_CASE("A malformed frame from the server ends the client connection") {
  RawListener listener;
  RecordingClient client(listener.port());
  lostHookCalled = false;
  client.setConnectionLostHook(&onLost);
  REQUIRE(client.connectSocket());
  RawPeer server = listener.accept();
  REQUIRE(server.write({0, 0, 0, 10, 0x03, 0xE9, 0, 4, 0, 0}));
  CHECK(waitUntil([&] { return !client.isConnected(); }));
  // The receive thread marks the link down before it calls the hook.
  CHECK(waitUntil([&] { return lostHookCalled.load(); }));
  CHECK_FALSE(server.closedByPeer(200));  // the socket stays open until closeSocket
  client.closeSocket(true);
  CHECK(server.closedByPeer());
}

TEST_CASE("A client destroyed while connected closes its connection and joins its threads") {
  RecordingServer server(2, true);
  REQUIRE(server.startServer(false));
  std::string errors;
  {
    Capture capture(std::cerr);
    {
      ProprietarySocketClient client(server.getPort());
      REQUIRE(client.connectSocket());
      for (int i = 0; i < 50; ++i) REQUIRE(client.sendPacket(TPacket(1001)));
      REQUIRE(waitUntil([&] { return server.receivedCount() >= 1; }));
      // Echoes are still arriving while the object goes without closeSocket.
    }
    errors = capture.text();
  }
  CHECK(errors.find("shall call closeSocket() before destroying the object.") != std::string::npos);
  CHECK(waitUntil([&] { return server.disconnects().size() == 1; }));
  CHECK(server.getClientCount() == 0);
}

TEST_CASE("A static client leaves the connection list at exit without a fault") {
  // The sanitizers of the test build end the child with an error where the list's lock is gone.
  CHECK(runTestChild("static client at exit") == 0);
}

}  // TEST_SUITE
