// The file-server client: request layouts, TANs, connecting, volumes, server loss, and the read,
// write and listing transfers against the in-process test file server.
#include <doctest/doctest.h>

#include <dirent.h>

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/tests/fileClientTestSupport.h"
#include "tests/support/testFolder.h"

using Isobus::FileClient;
using fctest::Bytes;
using fctest::LoopbackHost;
using fctest::RecordingClient;
using fctest::ServedFolder;
namespace fsm = Isobus::fsmsg;

namespace {

constexpr uint16_t kServer = ServedFolder::kHandle;

Bytes padded(Bytes b) {
  if (b.size() < 8) b.resize(8, 0xFF);
  return b;
}

std::size_t openDescriptors() {
  std::size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("request layouts: each operation sends its bytes with the TAN in byte 1 and padding to 8") {
  RecordingClient client;
  LoopbackHost host(client);
  host.status(kServer);  // online, still connecting: requests are recorded, never answered
  REQUIRE(host.sent.size() == 1);
  CHECK(host.sent[0].data == padded({0x01}));
  CHECK(host.sent[0].destination == kServer);

  struct Case {
    const char* name;
    std::function<void()> run;
    Bytes expected;
  };
  // Each case runs on a fresh handle, so every request is the front of the queue when sent; the
  // TAN counts on from one case to the next.
  int tan = 0;
  std::size_t maintenance = 0;
  const std::vector<Case> cases = {
      {"open", [&] { client.openFile("\\a.txt", 0x05); }, {0x20, 0, 0x05, 6, 0, '\\', 'a', '.', 't', 'x', 't'}},
      {"current directory", [&] { client.requestCurrentDirectory(); }, {0x10, 0}},
      {"change directory", [&] { client.changeDirectory("\\d"); }, {0x11, 0, 2, 0, '\\', 'd'}},
      {"move", [&] { client.moveFile("\\a", "\\b", 6); }, {0x30, 0, 6, 2, 0, 2, 0, '\\', 'a', '\\', 'b'}},
      {"delete", [&] { client.deleteFile("\\a", 0, -1); }, {0x31, 0, 0, 2, 0, '\\', 'a'}},
      {"get attributes", [&] { client.requestAttributes("\\a", -1); }, {0x32, 0, 2, 0, '\\', 'a'}},
      {"set hidden", [&] { client.setHidden("\\a", -1); }, {0x33, 0, 0xF7, 2, 0, '\\', 'a'}},
      {"date and time", [&] { client.requestDateTime("\\a", -1); }, {0x34, 0, 2, 0, '\\', 'a'}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    // The previous case's request is still in flight: free its handles so this one goes out.
    for (int h = 0; h < 16; ++h) client.freeHandle(h, true);
    maintenance += host.count(0x00);
    host.sent.clear();
    c.run();
    REQUIRE(!host.sent.empty());
    Bytes expected = c.expected;
    expected[1] = static_cast<uint8_t>(tan++);
    CHECK(host.sent.back().data == padded(expected));
    CHECK(host.sent.back().destination == kServer);
  }
  // The first request that names a path starts connection maintenance: version 3, at once.
  CHECK(maintenance + host.count(0x00) == 1);

  // Seek, read, write and close carry the server's handle, taken from the Open File response.
  for (int h = 0; h < 16; ++h) client.freeHandle(h, true);
  const int h = client.openFile("\\f", 2);
  host.deliver(kServer, padded({0x20, static_cast<uint8_t>(tan++), 0, 0x42, 0}));
  REQUIRE(client.getFileState(h) == FileClient::fstateOpen);
  host.sent.clear();
  REQUIRE(client.seek(h, -2, 7));  // an unknown mode goes out as 1
  CHECK(host.sent.back().data == padded({0x21, static_cast<uint8_t>(tan), 0x42, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
  host.deliver(kServer, padded({0x21, static_cast<uint8_t>(tan++), 0, 0xFF, 9, 0, 0, 0}));
  CHECK(client.getPosition(h) == 9);
  REQUIRE(client.read(h, 300));
  CHECK(host.sent.back().data == padded({0x22, static_cast<uint8_t>(tan), 0x42, 0x2C, 0x01, 0xFF}));
  host.deliver(kServer, padded({0x22, static_cast<uint8_t>(tan++), 0, 0, 0}));
  REQUIRE(client.write(h, std::string("xyz")));
  CHECK(host.sent.back().data == Bytes{0x23, static_cast<uint8_t>(tan), 0x42, 3, 0, 'x', 'y', 'z'});
  host.deliver(kServer, padded({0x23, static_cast<uint8_t>(tan++), 0, 3, 0}));
  CHECK(client.getPosition(h) == 12);
  REQUIRE(client.close(h));
  CHECK(host.sent.back().data == padded({0x24, static_cast<uint8_t>(tan), 0x42}));
}

TEST_CASE("responses shorter than their layout are dropped and the attributes need their whole size") {
  struct Case {
    const char* name;
    Bytes response;  // TAN 0 in byte 1
    bool applied;
  };
  const std::vector<Case> cases = {
      {"attributes without the size's last byte", {0x32, 0, 0, 0x01, 0x10, 0x27, 0}, false},
      {"attributes complete", {0x32, 0, 0, 0x01, 0x10, 0x27, 0, 0}, true},
      {"open without attributes", {0x20, 0, 0, 5}, false},
      {"date and time cut", {0x34, 0, 0, 0x21, 0x5A, 0}, false},
      {"wrong TAN", {0x32, 9, 0, 0x01, 0x10, 0x27, 0, 0}, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    RecordingClient client;
    LoopbackHost host(client);
    host.status(kServer);
    const int h = client.newPathHandle("\\a");
    if (c.response[0] == 0x34) client.requestDateTime(h);
    else if (c.response[0] == 0x20) {
      client.freeHandle(h, true);
      client.openRead("\\a");
    } else client.requestAttributes(h);
    host.deliver(kServer, c.response);
    CHECK((client.getFileState(0) != FileClient::fstateWorking) == c.applied);
    if (c.applied) CHECK(client.getSize(0) == 10000);
  }
}

TEST_CASE("TANs run from 0 to 250 and then start at 0 again") {
  RecordingClient client;
  LoopbackHost host(client);
  host.status(kServer);
  std::vector<int> tans;
  for (int i = 0; i < 253; ++i) {
    const int h = client.requestCurrentDirectory();
    tans.push_back(host.sent.back().data[1]);
    host.deliver(kServer, padded({0x10, static_cast<uint8_t>(tans.back()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    REQUIRE(client.getFileState(h) == FileClient::fstateClosed);
    client.freeHandle(h, false);
  }
  CHECK(tans[250] == 250);
  CHECK(tans[251] == 0);
  CHECK(tans[252] == 1);
}

TEST_CASE("connecting: properties decide the volumes - four unanswered requests fall back to one volume") {
  SUBCASE("a single-volume server reports its unnamed volume once") {
    ServedFolder fs;
    fs.connect();
    CHECK(fs.client.isServerReady(0));
    CHECK(fs.client.getServerVersion(0) == 4);
    REQUIRE(fs.client.getVolumeCount(0) == 1);
    CHECK(fs.client.getVolumes(0)[0].name.empty());
    CHECK(fs.client.volumes == std::vector<std::pair<int, int>>{{0, 0}});
  }
  SUBCASE("a multi-volume server is asked for its volume list, then for each volume's status") {
    ServedFolder fs(true);
    std::filesystem::create_directory(fs.folder / "USB");
    std::filesystem::create_directory(fs.folder / "flash");
    fs.connect();
    CHECK(fs.client.isServerReady(0));
    const auto volumes = fs.client.getVolumes(0);
    REQUIRE(volumes.size() == 2);
    CHECK(volumes[0].name == "USB");
    CHECK(volumes[1].name == "flash");
    CHECK(fs.host.count(0x02) == 2);
    CHECK(fs.client.volumes == std::vector<std::pair<int, int>>{{0, 0}, {1, 0}});
    // The scan's handle went back; the same status again reports nothing.
    CHECK(fs.client.getFileState(0) == FileClient::fstateFree);
    fs.host.deliver(kServer, {0x02, 0, 255, 0xFF, 3, 0, 'U', 'S', 'B'});
    CHECK(fs.client.volumes.size() == 2);
    fs.host.deliver(kServer, {0x02, 2, 255, 0xFF, 3, 0, 'U', 'S', 'B'});
    CHECK(fs.client.volumes.back() == std::make_pair(0, 0));
    CHECK_FALSE(fs.client.isVolumeAvailable(0, 0));
  }
  SUBCASE("a server that never answers properties is used after four tries") {
    ServedFolder fs;
    fs.options.answerProperties = false;
    fs.connect();
    for (int i = 0; i < 3; ++i) fs.host.status(kServer, fs.core.get());
    CHECK(fs.host.count(0x01) == 4);
    CHECK_FALSE(fs.client.isServerReady(0));
    fs.host.status(kServer, fs.core.get());
    CHECK(fs.client.isServerReady(0));
    CHECK(fs.client.getServerMaxOpenFiles(0) == 5);
    CHECK(fs.client.volumes.size() == 1);
  }
  SUBCASE("a status of two bytes makes the record but not an online server") {
    RecordingClient client;
    LoopbackHost host(client);
    host.deliver(kServer, {0x00, 0x00});
    CHECK(client.getServerCount() == 1);
    CHECK_FALSE(client.isServerOnline(0));
    CHECK(client.openRead("\\a") == -1);
  }
}

TEST_CASE("two servers: records in the order heard and each handle's requests go to its own server") {
  ServedFolder a;
  ServedFolder b;
  // One client, two servers: b's folder is served under another handle.
  a.connect();
  SimFs::FileServerCore coreB(b.options);
  a.host.attach(9, &coreB);
  a.host.status(9, &coreB);
  REQUIRE(a.client.getServerCount() == 2);
  CHECK(a.client.getServerHandle(0) == kServer);
  CHECK(a.client.getServerHandle(1) == 9);
  CHECK(a.client.getServerAddress(1) == 0x89);
  writeText(b.folder / "only-on-b.txt", "B");
  TestFolder local;
  const int h = a.client.startRead(local / "copy", "\\only-on-b.txt", 1);
  a.host.pump();
  CHECK(a.client.getFunction(h) == FileClient::funcNone);
  CHECK(readText(local / "copy") == "B");
  for (const auto& s : a.host.sent) {
    if (!s.data.empty() && s.data[0] >= 0x20) CHECK(s.destination == 9);
  }
}

TEST_CASE("the chunk rule") {
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {
      {0, 0}, {1000, 1000}, {174000, 1750}, {200000, 2000}, {500000, 5000}, {10000000, 65530}};
  for (const auto& c : cases) {
    CAPTURE(c.first);
    CHECK(FileClient::chunkSize(c.first) == c.second);
  }
}

TEST_CASE("reading a file copies it with the requests of the chunk rule and replaces the local file whole") {
  ServedFolder fs;
  fs.connect();
  TestFolder local;
  SUBCASE("1000 bytes: open, attributes, one read, close") {
    const std::string text = fs.bytesFile("small.bin", 1000);
    // A longer stale file at the target must not keep its tail.
    writeText(local / "small.bin", std::string(5000, 'x'));
    fs.host.sent.clear();
    const int h = fs.client.startRead(local / "small.bin", "\\small.bin");
    fs.host.pump();
    uint32_t progress = 0;
    CHECK(fs.client.getFunction(h, &progress) == FileClient::funcNone);
    CHECK(progress == 100);
    CHECK(fs.host.count(0x20) == 1);
    CHECK(fs.host.count(0x32) == 1);
    CHECK(fs.host.count(0x22) == 1);
    CHECK(fs.host.count(0x24) == 1);
    CHECK(readText(local / "small.bin") == text);
    CHECK_FALSE(pathExists(local / "small.bin.part"));
    CHECK(fs.core->openFiles() == 0);
  }
  SUBCASE("500 000 bytes: exactly 100 reads of 5000") {
    const std::string text = fs.bytesFile("big.bin", 500000);
    fs.host.sent.clear();
    const int h = fs.client.startRead(local / "big.bin", "\\big.bin");
    fs.host.pump();
    CHECK(fs.client.getFunction(h) == FileClient::funcNone);
    CHECK(fs.host.count(0x22) == 100);
    for (const auto& s : fs.host.sent) {
      if (s.data[0] == 0x22) CHECK(fsm::getU16(s.data.data() + 3) == 5000);
    }
    CHECK(readText(local / "big.bin") == text);
    // Progress reached every step; the owner heard of each.
    CHECK(fs.client.handles.size() >= 100);
  }
  SUBCASE("a missing remote file ends in funcError without a close and leaves the local file") {
    writeText(local / "keep", "old");
    const int h = fs.client.startRead(local / "keep", "\\missing");
    fs.host.pump();
    FileClient::TFunctionError error = FileClient::funcErrorNone;
    CHECK(fs.client.getFunction(h, nullptr, &error) == FileClient::funcError);
    CHECK(error == FileClient::funcErrorUnableToOpenRemoteFile);
    CHECK(fs.host.count(0x24) == 0);
    CHECK(readText(local / "keep") == "old");
  }
  SUBCASE("a file shorter than its attributes ends in funcError after one empty read") {
    fs.bytesFile("short.bin", 3000);
    fs.core->setSizeLie(1000);
    writeText(local / "short.bin", "old");
    const int h = fs.client.startRead(local / "short.bin", "\\short.bin");
    fs.host.pump();
    FileClient::TFunctionError error = FileClient::funcErrorNone;
    CHECK(fs.client.getFunction(h, nullptr, &error) == FileClient::funcError);
    CHECK(error == FileClient::funcErrorRemoteFileShort);
    CHECK(fs.host.count(0x22) == 3);  // 1750, 1250 with the end, then nothing
    CHECK(fs.host.count(0x24) == 1);
    CHECK(readText(local / "short.bin") == "old");
    CHECK_FALSE(pathExists(local / "short.bin.part"));
  }
  SUBCASE("an error in the middle ends the transfer instead of leaving it waiting") {
    fs.bytesFile("err.bin", 4000);
    fs.core->addFault({SimFs::FileServerCore::TFault::error, 0x22, 11, 0, 1});
    const int h = fs.client.startRead(local / "err.bin", "\\err.bin");
    fs.host.pump();
    FileClient::TFunctionError error = FileClient::funcErrorNone;
    CHECK(fs.client.getFunction(h, nullptr, &error) == FileClient::funcError);
    CHECK(error == FileClient::funcErrorRemoteRequestFailed);
    CHECK(fs.client.getFileState(h) == FileClient::fstateError);
    CHECK_FALSE(pathExists(local / "err.bin"));
    CHECK(fs.client.freeHandle(h, false));
  }
}

TEST_CASE("a lost response times out on its own: the transfer ends and the queue moves on") {
  ServedFolder fs;
  fs.connect();
  TestFolder local;
  fs.bytesFile("a.bin", 4000);
  fs.core->addFault({SimFs::FileServerCore::TFault::drop, 0x22, 0, 0, 1});
  const int h = fs.client.startRead(local / "a.bin", "\\a.bin");
  fs.host.pump();
  CHECK(fs.client.getFunction(h) == FileClient::funcReadChunk);
  // Another request waits behind the lost one.
  const int other = fs.client.requestCurrentDirectory();
  fs.host.pump();
  CHECK(fs.client.getFileState(other) == FileClient::fstateWorking);

  fs.clock += FileClient::kRequestTimeoutMs - 1;
  fs.client.updateTick(0);
  CHECK(fs.client.getFunction(h) == FileClient::funcReadChunk);
  fs.clock += 2;
  fs.client.updateTick(0);
  fs.host.pump();
  FileClient::TFunctionError error = FileClient::funcErrorNone;
  CHECK(fs.client.getFunction(h, nullptr, &error) == FileClient::funcError);
  CHECK(error == FileClient::funcErrorRemoteNoResponse);
  CHECK(fs.client.getFileState(other) == FileClient::fstateClosed);
  CHECK(fs.client.getCurrentDirectory(other) == "\\");
  CHECK_FALSE(pathExists(local / "a.bin.part"));
}

TEST_CASE("server loss: 6 s without status takes handles offline - drops volumes and connects again") {
  ServedFolder fs;
  fs.connect();
  TestFolder local;
  fs.bytesFile("a.bin", 4000);
  fs.core->addFault({SimFs::FileServerCore::TFault::drop, 0x22, 0, 0, 1});
  const int h = fs.client.startRead(local / "a.bin", "\\a.bin");
  fs.host.pump();
  const std::size_t before = openDescriptors();
  fs.client.handles.clear();
  fs.client.statusTimeout(0);
  CHECK_FALSE(fs.client.isServerOnline(0));
  CHECK(fs.client.getVolumeCount(0) == 0);
  CHECK(fs.client.getFileState(h) == FileClient::fstateFsOffline);
  // The transfer ends and its owner hears of it; its local file is closed and removed.
  CHECK(fs.client.getFunction(h) == FileClient::funcError);
  CHECK(fs.client.handles == std::vector<int>{h});
  CHECK(openDescriptors() == before - 1);
  CHECK_FALSE(pathExists(local / "a.bin.part"));
  CHECK(fs.client.openRead("\\a.bin") == -1);

  fs.host.sent.clear();
  fs.client.volumes.clear();
  fs.host.status(kServer, fs.core.get());
  CHECK(fs.host.count(0x01) == 1);
  CHECK(fs.client.isServerReady(0));
  CHECK(fs.client.volumes.size() == 1);
}

TEST_CASE("freeing a handle in a transfer closes its local file and a late answer is ignored") {
  ServedFolder fs;
  fs.connect();
  TestFolder local;
  fs.bytesFile("a.bin", 4000);
  fs.core->addFault({SimFs::FileServerCore::TFault::drop, 0x22, 0, 0, 1});
  writeText(local / "a.bin", "old");
  const int h = fs.client.startRead(local / "a.bin", "\\a.bin");
  fs.host.pump();
  REQUIRE(fs.client.getFunction(h) == FileClient::funcReadChunk);
  const uint8_t tan = fs.host.sent.back().data[1];
  const std::size_t before = openDescriptors();
  CHECK_FALSE(fs.client.freeHandle(h, false));  // busy
  CHECK(fs.client.freeHandle(h, true));
  CHECK(openDescriptors() == before - 1);
  CHECK(readText(local / "a.bin") == "old");
  CHECK_FALSE(pathExists(local / "a.bin.part"));
  fs.host.deliver(kServer, padded({0x22, tan, 0, 1, 0, 'z'}));
  CHECK(fs.client.getFileState(h) == FileClient::fstateFree);
  CHECK(fs.client.getFunction(h) == FileClient::funcNone);
}

TEST_CASE("writing a file: the copy arrives whole - a missing local file closes the remote one") {
  ServedFolder fs;
  fs.connect();
  TestFolder local;
  SUBCASE("4000 bytes in chunks of 1750") {
    std::string text(4000, 'q');
    text[3999] = 'e';
    writeText(local / "up.bin", text);
    const int h = fs.client.startWrite(local / "up.bin", "\\up.bin");
    fs.host.pump();
    CHECK(fs.client.getFunction(h) == FileClient::funcNone);
    CHECK(fs.host.count(0x23) == 3);
    CHECK(readText(fs.folder / "up.bin") == text);
  }
  SUBCASE("the local file is missing") {
    const int h = fs.client.startWrite(local / "none", "\\up.bin");
    fs.host.pump();
    FileClient::TFunctionError error = FileClient::funcErrorNone;
    CHECK(fs.client.getFunction(h, nullptr, &error) == FileClient::funcError);
    CHECK(error == FileClient::funcErrorUnableToOpenLocalFile);
    CHECK(fs.host.count(0x20) == 1);
    CHECK(fs.host.count(0x24) == 1);
  }
}

TEST_CASE("folder listings: entries are kept up to the first one cut short and end of file with nothing is no data") {
  RecordingClient client;
  LoopbackHost host(client);
  host.status(kServer);
  const int h = client.openDirectory("\\d");
  host.deliver(kServer, padded({0x20, 0, 0, 3, 0x10}));
  REQUIRE(client.read(h, 10));
  Bytes response{0x22, 1, 0, 3, 0};
  fsm::putDirEntry(response, {"a.txt", 0, 0x5A21, 0x6000, 12});
  fsm::putDirEntry(response, {"b", 0x10, 0, 0, 0});
  Bytes third;
  fsm::putDirEntry(third, {"cut", 0, 0, 0, 5});
  response.insert(response.end(), third.begin(), third.end() - 2);
  host.deliver(kServer, response);
  const auto entries = client.getDirEntries(h);
  REQUIRE(entries.size() == 2);
  CHECK(entries[0].name == "a.txt");
  CHECK(entries[0].size == 12);
  CHECK(entries[1].attributes == 0x10);

  REQUIRE(client.read(h, 10));
  host.deliver(kServer, padded({0x22, 2, 45, 0, 0}));
  CHECK(client.getFileState(h) == FileClient::fstateOpen);
  CHECK(client.getDirEntryCount(h) == 2);
}

TEST_CASE("texts of paths - dates and times") {
  CHECK(FileClient::volumeNameOfPath("\\\\USB\\update\\a.zip") == "USB");
  CHECK(FileClient::volumeNameOfPath("\\\\USB") == "USB");
  CHECK(FileClient::volumeNameOfPath("\\update\\a.zip").empty());

  RecordingClient client;
  LoopbackHost host(client);
  host.status(kServer);
  const int h = client.newPathHandle("\\a");
  CHECK(client.getDateText(h).empty());
  client.requestDateTime(h);
  host.deliver(kServer, padded({0x34, 0, 0, 0x21, 0x5A, 0x00, 0x60}));
  CHECK(client.getDateText(h) == "2025.01.01");
  CHECK(client.getTimeText(h) == "12:00:00");
  CHECK(std::string(Isobus::funcErrorToString(99)) == "error Unknown");
  CHECK(std::string(Isobus::volumeStateName(2)) == "vmPrepForRemove");
}

}  // TEST_SUITE
