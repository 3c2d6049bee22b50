// The file-server watcher and the software-update package watcher against the test file server:
// folder checks, found folders, downloads one at a time, hostile names, and the update package
// from good, short and hostile servers.
#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/base/src/files/deviceRoot.h"
#include "protocol/ISO11783/base/src/fileclient/fileServerWatcher.h"
#include "protocol/ISO11783/base/src/fileclient/fsPathSafety.h"
#include "protocol/ISO11783/base/src/fileclient/swUpdateWatcher.h"
#include "protocol/ISO11783/base/tests/fileClientTestSupport.h"
#include "protocol/ISO11783/base/tests/updateSigning.h"

using Isobus::FileClient;
using Isobus::FileServerWatcher;
using fctest::ServedFolder;
namespace stdfs = std::filesystem;

namespace {

struct RecordingWatcher : FileServerWatcher {
  using FileServerWatcher::FileServerWatcher;
  bool notifyFolderFound(const TFoundFolder& found) override {
    folders.push_back(found);
    return FileServerWatcher::notifyFolderFound(found);
  }
  bool notifyDownloadProgress(const TDownloadStatus& status, FileClient::TFunctionError error) override {
    if (status.isDone()) finished.push_back(status.getFailedCount());
    if (error != FileClient::funcErrorNone) errors.push_back(error);
    return FileServerWatcher::notifyDownloadProgress(status, error);
  }
  std::vector<TFoundFolder> folders;
  std::vector<uint32_t> finished;  // failed files of each finished download
  std::vector<int> errors;
};

void run(ServedFolder& fs, FileServerWatcher& watcher) {
  fs.drive([&](int server, int volume) { watcher.checkFileServer(server, volume); },
           [&](int handle) { watcher.update(handle); });
}

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("watched folder and file pattern are checked before they are taken") {
  fctest::RecordingClient client;
  FileServerWatcher w(client);
  const std::vector<std::pair<std::string, bool>> folders = {
      {"\\\\vol\\a\\", false}, {"\\a", false}, {"a\\", false}, {"\\a\\", true}, {"", true}};
  for (const auto& c : folders) {
    CAPTURE(c.first);
    CHECK(w.watchFolder(c.first) == c.second);
  }
  CHECK(w.watchFolder("\\logs\\"));
  CHECK_FALSE(w.watchFolder("\\x"));
  CHECK(w.watchedFolder() == "\\logs\\");
  CHECK_FALSE(w.watchFile("a\\b", "/tmp"));
  CHECK(w.watchFile("*.txt", "/tmp/x"));
  CHECK(w.localFolder() == "/tmp/x/");
}

TEST_CASE("names from a server become local paths only as plain names inside their folder") {
  TestFolder local;
  const std::vector<std::pair<std::string, bool>> names = {
      {"report.txt", true},
      {"..\\..\\vol1", false},
      {"\\\\\\\\\\x", false},
      {"\\\\~\\", false},
      {"../../etc/passwd", false},
      {"a/b", false},
      {"..", false},
      {".", false},
      {std::string("a\0b", 3), false},
      {"tab\there", false},
      {std::string(255, 'n'), true},
      {std::string(300, 'n'), false},
      {"", false},
  };
  for (const auto& c : names) {
    CAPTURE(c.first);
    std::string out;
    CHECK(Isobus::joinInside(local.path(), c.first, out) == c.second);
    if (c.second) CHECK(out == local / c.first);
  }
  // A link in the folder that points out of it does not count as inside.
  stdfs::create_symlink("/etc/passwd", local / "link");
  std::string out;
  CHECK_FALSE(Isobus::joinInside(local.path(), "link", out));

  CHECK(Isobus::safeVolumeToken("USB_1") == "USB_1");
  CHECK(Isobus::safeVolumeToken("") == "");
  CHECK(Isobus::safeVolumeToken("../x") == "hex-2e2e2f78");
  CHECK(Isobus::safeVolumeToken("hex-41") == "hex-6865782d3431");
  CHECK(Isobus::safeVolumeToken(std::string(300, 'v')).size() == 4 + 128);
}

TEST_CASE("two present volumes are listed and their folders downloaded one after the other") {
  ServedFolder fs(true);
  TestFolder local;
  for (const char* vol : {"USB", "flash"}) {
    stdfs::create_directories(fs.folder / std::string(vol) + "/logs/sub");
    writeText(fs.folder / std::string(vol) + "/logs/" + vol + ".log", std::string(3000, vol[0]));
  }
  RecordingWatcher w(fs.client);
  REQUIRE(w.watchFolder("\\logs\\"));
  REQUIRE(w.watchFile("", local.path()));
  fs.connect();
  run(fs, w);
  REQUIRE(w.folders.size() == 2);
  CHECK(w.folders[0].folderPath == "\\\\USB\\logs\\");
  CHECK(w.folders[1].folderPath == "\\\\flash\\logs\\");
  CHECK(w.finished == std::vector<uint32_t>{0, 0});
  CHECK(readText(local / "USB.log") == std::string(3000, 'U'));
  CHECK(readText(local / "flash.log") == std::string(3000, 'f'));
  // The sub-folder was listed but never read as a file.
  CHECK_FALSE(pathExists(local / "sub"));
  CHECK_FALSE(w.isDownloading());
}

TEST_CASE("listings that leave nothing to copy") {
  ServedFolder fs;
  TestFolder local;
  stdfs::create_directories(fs.folder / "only/a");
  stdfs::create_directories(fs.folder / "only/b");
  RecordingWatcher w(fs.client);
  SUBCASE("no match with a pattern set: nothing reported") {
    REQUIRE(w.watchFolder("\\only\\"));
    REQUIRE(w.watchFile("*.zip", local.path()));
    fs.connect();
    run(fs, w);
    CHECK(w.folders.empty());
  }
  SUBCASE("folders only, no pattern: reported, and no read of the folder itself starts") {
    REQUIRE(w.watchFolder("\\only\\"));
    REQUIRE(w.watchFile("", local.path()));
    fs.connect();
    fs.host.sent.clear();
    run(fs, w);
    REQUIRE(w.folders.size() == 1);
    CHECK(w.folders[0].entries.size() == 2);
    CHECK_FALSE(w.isDownloading());
    for (const auto& s : fs.host.sent) {
      if (s.data[0] == 0x20) CHECK(s.data[2] == 3);  // directory opens only
    }
  }
}

TEST_CASE("hostile entry names in a listing are refused and nothing lands outside the local folder") {
  ServedFolder fs;
  TestFolder local;
  stdfs::create_directories(fs.folder / "in");
  writeText(fs.folder / "in/good.txt", "good");
  RecordingWatcher w(fs.client);
  REQUIRE(w.watchFolder("\\in\\"));
  REQUIRE(w.watchFile("", local.path() + "/dl"));
  stdfs::create_directory(local / "dl");
  fs.connect();
  fs.core->setHostileEntries({"..\\..\\vol1", "..", "../escape", "\\\\~\\", std::string("n\0ul", 4),
                              "a\\\\\\\\b", std::string(300, 'L')});
  run(fs, w);
  REQUIRE(w.finished.size() == 1);
  CHECK(w.finished[0] == 7);
  CHECK(readText(local / "dl/good.txt") == "good");
  std::vector<std::string> landed;
  for (const auto& e : stdfs::recursive_directory_iterator(local.path())) landed.push_back(e.path().string());
  CHECK(landed == std::vector<std::string>{local / "dl", local / "dl/good.txt"});
}

TEST_CASE("a server's volume name and paths are printed escaped") {
  ServedFolder fs(true);
  TestFolder local;
  // A name that would clear and retitle a terminal and ring its bell if it were printed as it stands.
  const std::string volume = "V\x1B[2J\x1B]0;owned\x07ol\xC2\x9B";
  stdfs::create_directories(fs.folder / (volume + "/logs"));
  writeText(fs.folder / (volume + "/logs/a.log"), "a");
  RecordingWatcher w(fs.client);
  REQUIRE(w.watchFolder("\\logs\\"));
  REQUIRE(w.watchFile("", local.path()));
  std::ostringstream out;
  std::streambuf* console = std::cout.rdbuf(out.rdbuf());
  fs.connect();
  run(fs, w);
  std::cout.rdbuf(console);
  const std::string printed = out.str();
  CAPTURE(printed);
  REQUIRE(w.finished == std::vector<uint32_t>{0});
  CHECK(printed.find("Volume name: 'V\\x1B[2J\\x1B]0;owned\\x07ol\\xC2\\x9B'") != std::string::npos);
  CHECK(printed.find("Path: \\\\V\\x1B[2J") != std::string::npos);
  CHECK(std::all_of(printed.begin(), printed.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\n'; }));
  CHECK(Isobus::printableRemoteText(std::string(600, 'x')) == std::string(512, 'x') + "... (600 bytes)");
}

TEST_CASE("a volume that goes away before its folder is reported takes the listing with it") {
  ServedFolder fs(true);
  TestFolder local;
  stdfs::create_directories(fs.folder / "USB/logs");
  writeText(fs.folder / "USB/logs/a.log", "a");
  RecordingWatcher w(fs.client);
  REQUIRE(w.watchFolder("\\logs\\"));
  REQUIRE(w.watchFile("", local.path()));
  fs.core = std::make_unique<SimFs::FileServerCore>(fs.options);
  fs.host.attach(ServedFolder::kHandle, fs.core.get());
  fs.host.status(ServedFolder::kHandle, fs.core.get());
  // The volume is reported; its listing starts but its answers are held back.
  fs.host.pump();
  for (const auto& v : fs.client.volumes) w.checkFileServer(v.second, v.first);
  fs.client.volumes.clear();
  const std::size_t held = fs.host.waiting();
  CHECK(held == 1);
  fs.host.dropWaiting();
  fs.host.deliver(ServedFolder::kHandle, {0x02, 3, 255, 0xFF, 3, 0, 'U', 'S', 'B'});
  run(fs, w);
  CHECK(w.folders.empty());
  CHECK(fs.client.getFileState(0) == FileClient::fstateFree);
}

// ---------------------------------------------------------------------------------------------

namespace {

struct RecordingUpdateWatcher : Isobus::SwUpdatePackageFsWatcher {
  using SwUpdatePackageFsWatcher::SwUpdatePackageFsWatcher;
  void updatePackageFound(int32_t id) override { found.push_back(id); }
  bool updatePackageProgress(uint32_t percent) override {
    progress.push_back(percent);
    return true;
  }
  void updatePackageDone(bool ok) override { done.push_back(ok); }
  std::vector<int32_t> found;
  std::vector<uint32_t> progress;
  std::vector<bool> done;
};

// A device root with an update folder, a signing key and its public key.
struct UpdateFixture {
  TestFolder root;
  fctest::SigningKey key;
  ServedFolder fs;
  std::string publicKey;
  UpdateFixture() {
    filefunc::setDeviceRootForTest(root.path());
    publicKey = root / "update-signing.pem";
    REQUIRE(key.writePublicKey(publicKey));
    stdfs::create_directories(root / "usr/local/update");
    writeText(root / "usr/local/update/update.zip", "previous");
  }
  ~UpdateFixture() { filefunc::setDeviceRootForTest(""); }
  std::string package(const std::string& name, std::size_t size, bool sign = true) {
    const std::string text = fs.bytesFile(name, size);
    if (sign) REQUIRE(key.sign(fs.folder / name, fs.folder / name + ".sig"));
    return text;
  }
  std::string updateFile() const { return root / "usr/local/update/update.zip"; }
};

}  // namespace

TEST_CASE("update package: the first one is reported - downloaded on request - checked and put in place") {
  UpdateFixture u;
  const std::string first = u.package("update.1.zip", 20000);
  u.package("update.2.zip", 100);
  RecordingUpdateWatcher w(u.fs.client);
  w.setPublicKeyFile(u.publicKey);
  CHECK(w.watchedFolder() == "\\");
  u.fs.connect();
  run(u.fs, w);
  REQUIRE(w.found.size() == 1);
  CHECK(w.packageName() == "update.1.zip");
  CHECK(w.progress.empty());

  SUBCASE("a good server: progress rises, then done with ok and the package is the update file") {
    w.downloadPackage(w.found[0]);
    run(u.fs, w);
    REQUIRE(w.done == std::vector<bool>{true});
    REQUIRE(w.progress.size() >= 3);
    CHECK(std::is_sorted(w.progress.begin(), w.progress.end()));
    CHECK(readText(u.updateFile()) == first);
    CHECK_FALSE(pathExists(u.root / "usr/local/update/update.1.zip"));
    CHECK_FALSE(pathExists(u.root / "usr/local/update/update.1.zip.sig"));
    CHECK_FALSE(w.discardPackage(w.found[0]));
  }
  SUBCASE("discarded: a second discard answers false and a download starts nothing") {
    CHECK(w.discardPackage(w.found[0]));
    CHECK_FALSE(w.discardPackage(w.found[0]));
    w.downloadPackage(w.found[0]);
    run(u.fs, w);
    CHECK(w.done.empty());
    CHECK_FALSE(w.isDownloading());
  }
  SUBCASE("a hostile server: bytes that do not match the signature are never put in place") {
    writeText(u.fs.folder / "update.1.zip", std::string(20000, 'X'));
    w.downloadPackage(w.found[0]);
    run(u.fs, w);
    CHECK(w.done == std::vector<bool>{false});
    CHECK(readText(u.updateFile()) == "previous");
    CHECK_FALSE(pathExists(u.root / "usr/local/update/update.1.zip"));
  }
  SUBCASE("a hostile server with a signature of its own key") {
    fctest::SigningKey other;
    REQUIRE(other.sign(u.fs.folder / "update.1.zip", u.fs.folder / "update.1.zip.sig"));
    w.downloadPackage(w.found[0]);
    run(u.fs, w);
    CHECK(w.done == std::vector<bool>{false});
    CHECK(readText(u.updateFile()) == "previous");
  }
  SUBCASE("a server that cuts the package short: the download fails part-way") {
    u.fs.core->setSizeLie(5000);
    w.downloadPackage(w.found[0]);
    run(u.fs, w);
    CHECK(w.done == std::vector<bool>{false});
    CHECK_FALSE(w.progress.empty());
    CHECK(readText(u.updateFile()) == "previous");
  }
  SUBCASE("no signature beside the package") {
    stdfs::remove(u.fs.folder / "update.1.zip.sig");
    w.downloadPackage(w.found[0]);
    run(u.fs, w);
    CHECK(w.done == std::vector<bool>{false});
    CHECK(readText(u.updateFile()) == "previous");
  }
}

TEST_CASE("update package: listings with only folders - hostile names or no public key") {
  UpdateFixture u;
  RecordingUpdateWatcher w(u.fs.client);
  SUBCASE("a folder named like a package and a name that is not plain report nothing") {
    stdfs::create_directory(u.fs.folder / "update.dir.zip");
    u.fs.connect();
    u.fs.core->setHostileEntries({"update.\\..\\x.zip"});
    run(u.fs, w);
    CHECK(w.found.empty());
  }
  SUBCASE("without the terminal's public key no package is put in place") {
    u.package("update.1.zip", 100);
    w.setPublicKeyFile(u.root / "missing.pem");
    u.fs.connect();
    run(u.fs, w);
    REQUIRE(w.found.size() == 1);
    w.downloadPackage(w.found[0]);
    run(u.fs, w);
    CHECK(w.done == std::vector<bool>{false});
    CHECK(readText(u.updateFile()) == "previous");
  }
}

}  // TEST_SUITE
