// A settings file that merges the file of the same name from a file-server volume.
#include <doctest/doctest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/fileclient/isobusConfigFile.h"
#include "protocol/ISO11783/base/tests/fileClientTestSupport.h"

using Isobus::FileClient;
using fctest::ServedFolder;

namespace {

struct RecordingConfig : Isobus::TConfigFile {
  using Isobus::TConfigFile::TConfigFile;
  void onValueChanged(TIniFile& ini, const std::string& category, const std::string& key) override {
    changes.push_back(category + "/" + key + "=" + ini.getValue(category, key));
  }
  void onUpdateDone(bool saved) override { updates.push_back(saved); }
  std::vector<std::string> changes;
  std::vector<bool> updates;
};

struct ConfigFixture {
  TestFolder settings;
  TestFolder defaults;
  ServedFolder fs{true};
  ConfigFixture() {
    writeText(defaults / "profiler.conf", "[profiler]\nenabled = 0\nperiod = 10\n");
    std::filesystem::create_directories(fs.folder / "USB");
  }
  void run(RecordingConfig& config) {
    fs.drive([&](int server, int volume) { config.configfileCheckFileServer(server, volume); },
             [&](int handle) { config.configfileUpdateFileServer(handle); });
  }
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("a same-named file on a present volume is merged into the settings and its local copy removed") {
  ConfigFixture f;
  writeText(f.fs.folder / "USB/profiler.conf", "[profiler]\nenabled = 1\nperiod = 10\n");
  RecordingConfig config("profiler.conf", f.settings.path(), f.defaults.path());
  config.linkFileClient(&f.fs.client);
  f.fs.connect();
  f.run(config);
  CHECK(config.changes == std::vector<std::string>{"profiler/enabled=1"});
  CHECK(config.updates == std::vector<bool>{true});
  CHECK(readText(f.settings / "profiler.conf").find("enabled = 1") != std::string::npos);
  const std::string copy = config.localCopyPath(0, "USB");
  CHECK(copy == f.settings / "profiler.conf.merge0000000A00000007.USB");
  CHECK_FALSE(pathExists(copy));
  CHECK(f.fs.client.getFileState(0) == FileClient::fstateFree);
}

TEST_CASE("a settings file on a file server: removed volumes - missing files and other handles") {
  ConfigFixture f;
  RecordingConfig config("profiler.conf", f.settings.path(), f.defaults.path());
  SUBCASE("without a linked client nothing is asked") {
    f.fs.connect();
    f.run(config);
    CHECK(config.configfileUpdateFileServer(0) == false);
    CHECK(f.fs.host.count(0x20) == 1);  // the volume list only
  }
  SUBCASE("a missing file ends in funcError, the handle is freed and nothing changes") {
    config.linkFileClient(&f.fs.client);
    f.fs.connect();
    f.run(config);
    CHECK(config.changes.empty());
    CHECK(f.fs.host.count(0x20) == 2);
    CHECK(f.fs.client.getFileState(0) == FileClient::fstateFree);
  }
  SUBCASE("a removed volume is not read; another user's handle is not this file's") {
    config.linkFileClient(&f.fs.client);
    f.fs.connect();
    f.fs.client.volumes.clear();
    f.fs.host.deliver(ServedFolder::kHandle, {0x02, 3, 255, 0xFF, 3, 0, 'U', 'S', 'B'});
    f.fs.host.sent.clear();
    config.configfileCheckFileServer(0, 0);
    CHECK(f.fs.host.sent.empty());
    const int other = f.fs.client.openRead("\\\\USB\\x");
    CHECK_FALSE(config.configfileUpdateFileServer(other));
  }
  SUBCASE("a hostile volume name stays inside the settings folder") {
    config.linkFileClient(&f.fs.client);
    CHECK(config.localCopyPath(0, "../../etc") == f.settings / "profiler.conf.merge0000000000000000.hex-2e2e2f2e2e2f657463");
  }
}

}  // TEST_SUITE
