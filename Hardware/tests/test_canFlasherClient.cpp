// The flasher client against the in-process server: a whole upload, the refusals of startFlash,
// reports that must not count, the peer check and the bounded stop of a started server.
#include "Hardware/src/client/canFlasherClient.h"

#include <doctest/doctest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "Hardware/src/client/flasherPeerCheck.h"
#include "Hardware/tests/flasherRig.h"
#include "platform/linux/base/src/files/storageDirs.h"

using namespace CANFlasher;
using namespace flashertest;

namespace {

// A client that records what its hooks saw.
class RecordingClient : public CANFlasherClient {
public:
  explicit RecordingClient(int port, const char* host = nullptr) : CANFlasherClient(port, host) {}
  ~RecordingClient() override { stopClient(); }

  std::vector<TUploadState> records() {
    std::lock_guard<std::mutex> guard(lock_);
    return records_;
  }
  std::vector<bool> busyChanges() {
    std::lock_guard<std::mutex> guard(lock_);
    return busy_;
  }
  // Runs on every report, before it is recorded (on the receive thread).
  std::function<void(const TUploadState&)> onReport;

protected:
  void onUploadState(const TUploadState& record) override {
    if (onReport) onReport(record);
    std::lock_guard<std::mutex> guard(lock_);
    records_.push_back(record);
  }
  void onBusyChanged(bool busy) override {
    std::lock_guard<std::mutex> guard(lock_);
    busy_.push_back(busy);
  }

private:
  std::mutex lock_;
  std::vector<TUploadState> records_;
  std::vector<bool> busy_;
};

}  // namespace

TEST_SUITE("flasher") {
TEST_CASE("the client flashes a module through the server and reports busy and progress and done") {
  ModuleLink link;
  TestServer server(link);
  server.startServer(false);
  const std::string hex = firmwareFile("tarbeck.app-Ver-1_02.hex", hextest::image(2000));
  RecordingClient client(server.getPort());
  REQUIRE(client.startFlash(ModeIsoStyle, 0x17, 0, hex) == CANFlasherClient::FlashStarted);
  REQUIRE(waitFor([&] { return client.requestEnded(); }));
  CHECK(client.getRequestState() == TUploadState(ModeIsoStyle, StateDone, 100, 0x17, 0));
  CHECK(link.withModule([](simboot::TBootloaderModule& m) { return m.image(); }) == hextest::imageBytes(2000));
  // The hooks run on the receive thread just after the record that ended the request was stored.
  CHECK(waitFor([&] {
    const std::vector<TUploadState> records = client.records();
    return !records.empty() && records.back().state == StateDone;
  }));
  CHECK(client.busyChanges() == std::vector<bool>{true, false});
  // Without keepConnection the client lets go of the server once the upload is over.
  CHECK(waitFor([&] { return server.getClientCount() == 0; }));
}

TEST_CASE("startFlash refuses what the server could not flash") {
  ModuleLink link;
  TestServer server(link);
  server.startServer(false);
  const std::string hex = firmwareFile("fw.hex", hextest::image(16));
  TestFolder outside;
  REQUIRE(::mkfifo((outside / "fw.fifo").c_str(), 0600) == 0);
  writeText(outside / "huge.hex", "");
  REQUIRE(::truncate((outside / "huge.hex").c_str(), static_cast<off_t>(kMaxFirmwareFileBytes + 1)) == 0);
  struct Case {
    std::string path;
    uint32_t address;
    int result;
  };
  const std::vector<Case> cases = {
      {"/no/such/file.hex", 0x17, CANFlasherClient::FlashFileNotFound},
      {hex, 254, CANFlasherClient::FlashInvalidAddress},
      {hex, 255, CANFlasherClient::FlashInvalidAddress},
      {firmwareFolder(), 0x17, CANFlasherClient::FlashFileNotFound},
      {"/dev/null", 0x17, CANFlasherClient::FlashFileNotFound},
      {outside / "fw.fifo", 0x17, CANFlasherClient::FlashFileNotFound},
      {outside / "huge.hex", 0x17, CANFlasherClient::FlashFileTooLarge},
  };
  CANFlasherClient client(server.getPort());
  for (const Case& c : cases) {
    CAPTURE(c.path);
    CHECK(client.startFlash(ModeIsoStyle, c.address, 0, c.path) == c.result);
  }
  CHECK(server.getClientCount() == 0);

  CANFlasherClient nobody(1);  // no server on port 1
  CHECK(nobody.startFlash(ModeIsoStyle, 0x17, 0, hex) == CANFlasherClient::FlashNoServer);
}

TEST_CASE("a final report left from an earlier upload never ends the next request") {
  ModuleLink link;
  TestServer server(link);
  server.startServer(false);
  const std::string hex = firmwareFile("fw.hex", hextest::image(400));
  {
    CANFlasherClient first(server.getPort());
    first.setKeepConnection(true);
    REQUIRE(first.startFlash(ModeIsoStyle, 0x17, 0, hex) == CANFlasherClient::FlashStarted);
    REQUIRE(waitFor([&] { return first.requestEnded(); }));
  }
  // The server still shows that Done when the second request for the same module comes.
  REQUIRE(server.uploadState().state == StateDone);
  RecordingClient second(server.getPort());
  std::atomic<uint32_t> entriesAtEnd{0};
  second.onReport = [&](const TUploadState&) {
    if (second.requestEnded() && entriesAtEnd == 0)
      entriesAtEnd = link.withModule([](simboot::TBootloaderModule& m) { return m.entryFrames(); });
  };
  REQUIRE(second.startFlash(ModeIsoStyle, 0x17, 0, hex) == CANFlasherClient::FlashStarted);
  CHECK(second.getRequestState().state == StatePreparing);
  // The module counted at the report that ended the request: the second upload had run by then.
  REQUIRE(waitFor([&] { return entriesAtEnd != 0; }));
  CHECK(entriesAtEnd == 2);
  CHECK(second.getRequestState().state == StateDone);
  // The stale Done was shown as the server's state all the same.
  CHECK(second.records().front().state == StateDone);
}

TEST_CASE("a state report shorter than 8 bytes is ignored") {
  // A server that answers a reset with a cut report first, then a whole one.
  class ShortReporter : public ProprietarySocketServer {
  public:
    ShortReporter() : ProprietarySocketServer(0, 1) {}
    ~ShortReporter() override { stopServer(); }
    void handleRxPacket(int index, TPacket*& packet) override {
      if (packet->command() != CmdResetUpload) return;
      TPacket cut(CmdUploadState);
      const uint8_t shortBytes[] = {3, 6, 100, 9, 0};
      cut.payload().append(shortBytes, sizeof shortBytes);
      sendPacket(index, cut);
      TPacket whole(CmdUploadState);
      const uint8_t bytes[] = {0, 4, 0, 9, 0, 0, 0, 0};
      whole.payload().append(bytes, sizeof bytes);
      sendPacket(index, whole);
    }
  };
  ShortReporter server;
  server.startServer(false);
  RecordingClient client(server.getPort());
  client.abort();
  REQUIRE(waitFor([&] { return !client.records().empty(); }));
  const std::vector<TUploadState> records = client.records();
  REQUIRE(records.size() == 1);
  CHECK(records[0] == TUploadState(0, StateErasing, 0, 9, 0));
}

TEST_CASE("the client talks to loopback only") {
  CHECK(isLoopbackHost("localhost"));
  CHECK(isLoopbackHost("127.0.0.1"));
  CHECK(isLoopbackHost("127.1.2.3"));
  CHECK(isLoopbackHost("::1"));
  CHECK(isLoopbackHost(""));
  CHECK_FALSE(isLoopbackHost("192.0.2.1"));
  CHECK_FALSE(isLoopbackHost("no-such-host.invalid"));
  CANFlasherClient remote(41265, "192.0.2.1");
  CHECK_FALSE(remote.connectOnce());
}

TEST_CASE("a client refuses a server that is not the process it started and stops that one within bounds") {
  ModuleLink link;
  TestServer server(link);
  server.startServer(false);
  const std::string hex = firmwareFile("fw.hex", hextest::image(16));
  // The "server program" this client starts: it never listens and ignores SIGTERM.
  makeDirectoryPath(clBinDir());
  const std::string program = combinePath(clBinDir(), "fenwold");
  writeText(program, "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 1; done\n");
  ::chmod(program.c_str(), 0755);

  CANFlasherClient client(server.getPort());
  // Not started by this client: any server of this user is good.
  CHECK(client.connectOnce());
  REQUIRE(client.stopServer() == false);  // the in-process server still answers
  REQUIRE(client.startServer("vcan0"));
  const pid_t pid = client.serverPid();
  // The in-process server answers on the port, but it is not the started process.
  CHECK_FALSE(client.connectOnce());
  CHECK(client.startFlash(ModeIsoStyle, 0x17, 0, hex) == CANFlasherClient::FlashNoServer);
  CHECK(waitFor([&] { return server.getClientCount() == 0; }));
  CHECK(client.stopServer() == false);
  CHECK_FALSE(client.isServerRunning());
  CHECK(::kill(pid, 0) != 0);
}
}
