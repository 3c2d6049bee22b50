// The file client against the sim-fileserver program on the simulated bus: volumes, a copy that
// travels with the transport protocols, an update package with its signature, and a server that
// falls silent and comes back.
#include <doctest/doctest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/files/deviceRoot.h"
#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientHostGlenrick.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "protocol/ISO11783/base/src/fileclient/swUpdateWatcher.h"
#include "protocol/ISO11783/base/tests/linkFileClientHost.h"
#include "protocol/ISO11783/base/tests/programProcess.h"
#include "protocol/ISO11783/base/tests/updateSigning.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

using Isobus::FileClient;

namespace {

constexpr uint8_t kServerAddress = 0x60;

// Notifications arrive on the client's threads: they are handed to the test's thread here.
class QueueingClient : public FileClient {
public:
  ~QueueingClient() override = default;
  void volumeStatusChanged(int volume, int server) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_volumes.emplace_back(server, volume);
  }
  void fileHandleChanged(int handle) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_handles.push_back(handle);
  }
  std::vector<std::pair<int, int>> takeVolumes() {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::move(m_volumes);
  }
  std::vector<int> takeHandles() {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::move(m_handles);
  }

private:
  std::mutex m_lock;
  std::vector<std::pair<int, int>> m_volumes;
  std::vector<int> m_handles;
};

// The program's multiplexer client as far as the file client needs it.
class TerminalMuxClient : public DorezuDezez::IsobusMuxClient {
public:
  explicit TerminalMuxClient(int port) : IsobusMuxClient(port) {}
  ~TerminalMuxClient() override { closeSocket(false); }
  bool handleMessage(const DorezuDezez::TMuxPacket*) override { return false; }
};

// Made right after the client, so gone right before it: the host's receive thread hands packets to
// the client's queue until the host stops, and one handed on while the client went was lost.
struct TStopBeforeClient {
  std::function<void()> stop;
  ~TStopBeforeClient() { stop(); }
};

bool waitUntil(const std::function<bool()>& condition, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool finished(FileClient& client, int handle) {
  const FileClient::TFileFunction f = client.getFunction(handle);
  return f == FileClient::funcNone || f == FileClient::funcError;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("the file client against sim-fileserver: volumes - a copy over the transport protocols - silence and return") {
  SimCanHub hub;
  TestFolder served;
  TestFolder local;
  std::filesystem::create_directories(served / "flash");
  std::string text(20000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 13);
  writeText(served / "flash/data.bin", text);
  fctest::ProgramProcess server("sim-fileserver", {"-r", served.path(), "-m", "-i", "0", "-a", "0x60"}, local / "fs.log");

  fctest::LinkHost host(0x26);
  REQUIRE(host.start());
  QueueingClient client;
  TStopBeforeClient stopHost{[&] { host.stop(); }};
  client.start(&host);
  REQUIRE(waitUntil([&] { return client.isServerReady(0) && client.getVolumeCount(0) == 1; }, 10000));
  CHECK(client.getServerHandle(0) == kServerAddress);
  REQUIRE(waitUntil([&] { return !client.takeVolumes().empty() || client.isVolumeAvailable(0, 0); }, 5000));
  CHECK(client.getVolumes(0)[0].name == "flash");

  const int h = client.startRead(local / "data.bin", "\\\\flash\\data.bin", 0);
  REQUIRE(h >= 0);
  REQUIRE(waitUntil([&] { return finished(client, h); }, 20000));
  CHECK(client.getFunction(h) == FileClient::funcNone);
  CHECK(readText(local / "data.bin") == text);
  CHECK(client.freeHandle(h, false));

  // Silent for 6 s: the server goes offline and its volumes with it; back, it connects again.
  server.signal(SIGUSR1);
  REQUIRE(waitUntil([&] { return !client.isServerOnline(0); }, 9000));
  CHECK(client.getVolumeCount(0) == 0);
  CHECK(client.startRead(local / "x", "\\\\flash\\data.bin", 0) == -1);
  server.signal(SIGUSR1);
  REQUIRE(waitUntil([&] { return client.isServerReady(0) && client.getVolumeCount(0) == 1; }, 8000));
}

TEST_CASE("an update package from sim-fileserver is put in place only with its maker's signature") {
  SimCanHub hub;
  TestFolder served;
  TestFolder root;
  fctest::SigningKey key;
  filefunc::setDeviceRootForTest(root.path());
  std::filesystem::create_directories(root / "usr/local/update");
  std::string package(30000, 'p');
  package[0] = 'P';
  writeText(served / "update.7.zip", package);
  REQUIRE(key.sign(served / "update.7.zip", served / "update.7.zip.sig"));
  REQUIRE(key.writePublicKey(root / "update.pem"));
  fctest::ProgramProcess server("sim-fileserver", {"-r", served.path(), "-i", "0", "-a", "0x60"}, root / "fs.log");

  fctest::LinkHost host(0x26);
  REQUIRE(host.start());
  QueueingClient client;
  TStopBeforeClient stopHost{[&] { host.stop(); }};
  struct Watcher : Isobus::SwUpdatePackageFsWatcher {
    using SwUpdatePackageFsWatcher::SwUpdatePackageFsWatcher;
    void updatePackageFound(int32_t id) override { found.push_back(id); }
    bool updatePackageProgress(uint32_t) override { return true; }
    void updatePackageDone(bool ok) override { done.push_back(ok); }
    std::vector<int32_t> found;
    std::vector<bool> done;
  } watcher(client);
  watcher.setPublicKeyFile(root / "update.pem");
  client.start(&host);
  // The application's event handling: volume reports and handle steps go to the watcher.
  auto pump = [&] {
    for (const auto& v : client.takeVolumes()) watcher.checkFileServer(v.first, v.second);
    for (int h : client.takeHandles()) watcher.update(h);
  };
  REQUIRE(waitUntil([&] { pump(); return !watcher.found.empty(); }, 10000));
  watcher.downloadPackage(watcher.found[0]);
  REQUIRE(waitUntil([&] { pump(); return !watcher.done.empty(); }, 20000));
  CHECK(watcher.done == std::vector<bool>{true});
  CHECK(readText(root / "usr/local/update/update.zip") == package);
  filefunc::setDeviceRootForTest("");
}

TEST_CASE("the file client over glenrick: the server's NAME and address from the address table and a copy through the daemon") {
  SimCanHub hub;
  TestFolder served;
  TestFolder local;
  std::string text(9000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + 1);
  writeText(served / "cfg.bin", text);
  const int port = fctest::freeTcpPort();
  fctest::ProgramProcess glenrick("glenrick", {"-n", "-i", "0", "-p", std::to_string(port)}, local / "glenrick.log");
  fctest::ProgramProcess server("sim-fileserver", {"-r", served.path(), "-i", "0", "-a", "0x60", "-M", "77"},
                                local / "fs.log");
  TerminalMuxClient mux(port);
  REQUIRE(waitUntil([&] { return mux.connectSocket(); }, 5000));
  REQUIRE(mux.registerCf(TIsoName(0xA0000000u, 0x00200026u), 0x80));
  REQUIRE(waitUntil([&] { return mux.isRegistered(); }, 5000));

  Isobus::FileClientHost_glenrick host(&mux);
  QueueingClient client;
  TStopBeforeClient stopMux{[&] { mux.closeSocket(false); }};
  client.start(&host);
  REQUIRE(waitUntil([&] { return client.isServerReady(0) && client.isVolumeAvailable(0, 0); }, 15000));
  CHECK(client.getServerAddress(0) == kServerAddress);
  CHECK(client.getServerTableEntry(0).getManufacturerCode() == 77);
  const int h = client.startRead(local / "cfg.bin", "\\cfg.bin", 0);
  REQUIRE(h >= 0);
  REQUIRE(waitUntil([&] { return finished(client, h); }, 20000));
  CHECK(client.getFunction(h) == FileClient::funcNone);
  CHECK(readText(local / "cfg.bin") == text);

  // Without a multiplexer client the host answers its "none" values.
  Isobus::FileClientHost_glenrick none(nullptr);
  TIsoPg pg;
  CHECK_FALSE(none.send(pg, true));
  CHECK(none.getAddress(3) == 254);
  CHECK(none.getIsoName(3) == TIsoName());
  CHECK(host.getAddress(300) == 254);
}

}  // TEST_SUITE
