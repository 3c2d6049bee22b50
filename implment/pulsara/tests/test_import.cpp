// The configuration file import: merges of a foreign copy, and copies read from file-server
// volumes through the program's file client and its events.
#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/src/events/eventQueue.h"
#include "base/tests/logCapture.h"
#include "base/tests/eventRecorder.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/config/configfileCheck.h"
#include "implment/pulsara/src/import/configImport.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientEvents.h"
#include "protocol/ISO11783/base/tests/fileClientTestSupport.h"
#include "tests/support/testFolder.h"

namespace {

using Events = std::vector<EventRecorder::Event>;
constexpr uint32_t kVolumeEvent = 102;
constexpr uint32_t kFileEvent = 103;
constexpr uint32_t kMergedEvent = 180;
constexpr uint16_t kServer = 9;

void useEvents() {
  configfileSetEvents({179, 181, 182, 183, 184, 185, 186, 187});
  configfileSetImportEvent(kMergedEvent);
  Isobus::fileClientSetEvents({kVolumeEvent, kFileEvent});
}

void writeWorkingCopy(const std::string& text) {
  filefunc::directoryCreate(clStorageCfgDir());
  writeText(configfileGetPath(), text);
}

uint64_t nameOfManufacturer(uint32_t code) { return (static_cast<uint64_t>(code & 0x7FF) << 21) | 0x2000000000000000ull; }
TIsoName isoNameOfManufacturer(uint32_t code) { return TIsoName::fromU64(nameOfManufacturer(code)); }

// The program's file client on a test file server that serves a folder with volume "USB"; the
// application's event handling in between, as far as the import takes part in it.
struct ServerFixture {
  TestFolder folder;
  std::unique_ptr<SimFs::FileServerCore> core;
  fctest::LoopbackHost host{fileClientObj()};
  Events other;  // events of no concern to the import

  explicit ServerFixture(uint64_t name) {
    useEvents();
    std::filesystem::create_directories(folder / "USB");
    SimFs::TServerOptions options;
    options.root = folder.path();
    options.multiVolume = true;
    core = std::make_unique<SimFs::FileServerCore>(options);
    host.names[kServer] = name;
    host.attach(kServer, core.get());
  }
  ~ServerFixture() {
    fileClientObj().statusTimeout(0);
    for (int h = 0; h < 32; ++h) fileClientObj().freeHandle(h, true);
  }
  Events run(EventRecorder& recorder) {
    Events seen;
    host.status(kServer, core.get());
    for (int round = 0; round < 1000; ++round) {
      host.pump();
      const Events events = recorder.drain();
      if (events.empty()) break;
      for (const auto& e : events) {
        if (e.first == kVolumeEvent)
          configfileCheckFileServer(Isobus::fileClientEventServer(e.second), Isobus::fileClientEventVolume(e.second));
        else if (e.first == kFileEvent) configfileUpdateFileServer(static_cast<int>(e.second));
        else seen.push_back(e);
      }
    }
    return seen;
  }
};

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("merging a foreign copy: overrides - removals - sections and unchanged files") {
  useEvents();
  TestFolder folder;
  const std::string foreign = folder / "pulsara.conf";
  struct Case {
    const char* name;
    const char* working;
    const char* foreign;
    Events events;
    const char* afterHas;     // text the working copy holds afterwards
    const char* afterLacks;   // text it no longer holds
  };
  const std::vector<Case> cases = {
      {"a changed key is applied", "demo mode = off\n", "demo mode = enabled\n", {{179, 1}, {180, 0}},
       "demo mode = enabled", "demo mode = off"},
      {"a key with ! is removed and not applied", "demo mode = enabled\nrate adj = enabled\n", "!demo mode =\n",
       {{180, 0}}, "rate adj", "demo mode"},
      {"equal keys apply nothing and still report the merge", "demo mode = enabled\n", "demo mode = enabled\n",
       {{180, 0}}, "demo mode = enabled", "(nothing)"},
      {"keys of a named section are not taken", "demo mode = off\n", "[other]\ndemo mode = enabled\n",
       {{180, 0}}, "demo mode = off", "[other]"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    writeWorkingCopy(c.working);
    writeText(foreign, c.foreign);
    EventRecorder recorder;
    configfileMerge(foreign);
    CHECK(recorder.drain() == c.events);
    const std::string after = readText(configfileGetPath());
    CHECK(after.find(c.afterHas) != std::string::npos);
    CHECK(after.find(c.afterLacks) == std::string::npos);
    CHECK(readText(foreign) == c.foreign);
  }
  // A foreign file that cannot be read merges as an empty one.
  writeWorkingCopy("demo mode = off\n");
  EventRecorder recorder;
  configfileMerge(folder / "missing.conf");
  CHECK(recorder.drain() == Events{{180, 0}});
}

// Lines of random bytes that no line end splits and no blank or "#" starts: each one a line that
// must be refused.
std::string randomLines(std::size_t lines, std::size_t length) {
  std::mt19937 random(55);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += '\xFF';
    for (std::size_t j = 1; j < length; ++j) {
      char c = static_cast<char>(random() & 0xFF);
      if (c == '\n' || c == '\r') c = '\0';
      text += c;
    }
    text += '\n';
  }
  return text;
}

bool printable(const std::string& text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

TEST_CASE("a foreign copy brings in only the configuration's keys with values of their form") {
  useEvents();
  TestFolder folder;
  const std::string foreign = folder / "pulsara.conf";
  writeWorkingCopy("demo mode = off\nrate adj = enabled\n");
  const std::string refused[] = {
      "spot spray = maybe",
      "= novalue",
      "solenoid not open",
      "rate adj =",
      "volume = 11",
      "!volume =",
      std::string(70000, 'x') + " = enabled",
      "[other]",
      "demo mode = disabled",
  };
  std::string text = randomLines(16, 192);  // 3 KB
  text += "# an installer's note\r\n\n   \ndemo mode = enabled\r\n";
  for (const std::string& line : refused) text += line + "\n";
  text += "[]\npellworth nozzles = enabled\n";
  writeText(foreign, text);

  LogCapture log("cconfigfile", LEV_WARNING);
  EventRecorder recorder;
  configfileMerge(foreign);
  CHECK(recorder.drain() == Events{{179, 1}, {186, 1}, {180, 0}});
  CHECK(readText(configfileGetPath()) == "demo mode = enabled\npellworth nozzles = enabled\nrate adj = enabled\n");
  const std::vector<std::string> lines = log.lines();
  CHECK(lines.size() == 16 + std::size(refused));
  for (const std::string& line : lines) {
    CAPTURE(line);
    CHECK(line.find("refused line") != std::string::npos);
    CHECK(printable(line));
    CHECK(line.size() < 400);
  }
  for (const std::string shown :
       {"'spot spray = maybe' (the value must be enabled, disabled or off)", "'= novalue' (no key)",
        "'volume = 11' (not a key of the configuration)", "'rate adj =' (no value)", "'\\xFF",
        "(70010 characters)' (longer than 256 characters)"}) {
    CAPTURE(shown);
    const auto showsIt = [&](const std::string& line) { return line.find(shown) != std::string::npos; };
    CHECK(std::any_of(lines.begin(), lines.end(), showsIt));
  }
}

TEST_CASE("a flood of refused lines logs the first of them and a count of the rest") {
  useEvents();
  TestFolder folder;
  writeWorkingCopy("demo mode = off\n");
  writeText(folder / "pulsara.conf", randomLines(100, 40));
  LogCapture log("cconfigfile", LEV_WARNING);
  configfileMerge(folder / "pulsara.conf");
  const std::vector<std::string> lines = log.lines();
  REQUIRE(lines.size() == kConfigfileMaxLoggedRefusals + 1);
  CHECK(lines.back().find("68 more lines of") != std::string::npos);
  // A copy too large to be one is not read at all.
  writeText(folder / "pulsara.conf", "demo mode = enabled\n" + std::string(kConfigfileMaxForeignSize, '#'));
  configfileMerge(folder / "pulsara.conf");
  CHECK(log.lines().back().find("refused whole") != std::string::npos);
  CHECK(readText(configfileGetPath()) == "demo mode = off\n");
}

TEST_CASE("the working copy is checked at start: refused lines are logged once and taken out of it") {
  useEvents();
  TestFolder folder;
  const std::string good = "demo mode = off\nrate adj = enabled\n";
  const struct {
    std::string what;
    std::string content;
    uint64_t sparse;
    std::size_t refused;
    std::string after;  // the working copy afterwards
  } cases[] = {
      {"random bytes", good + randomLines(3, 40), 0, 3, good},
      {"a value not of its form", "spot spray = maybe\n" + good, 0, 1, good},
      {"cut in a line", good + "solenoid not open = enab", 0, 1, good},
      {"letters after a number", good + "accept man code = 12abc\n", 0, 1, good},
      {"a sign", good + "accept man code = -5\n", 0, 1, good},
      {"twelve modules of no kind", good + "network left = M1,M2,M3,M4,M5,M6,M7,M8,M9,M10,M11,M12\n", 0, 1, good},
      {"more modules than a network holds", good + "network right = PX,PX,PX,PX,PX,PX,PX,PX,PX,PX,PX,PX\n", 0, 1, good},
      {"a byte-order mark", "\xEF\xBB\xBF" + good, 0, 0, good},
      {"a huge file", good, 1u << 20, 1, ""},
      {"a whole copy", good, 0, 0, good},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    writeWorkingCopy(c.content);
    if (c.sparse != 0) REQUIRE(truncate(configfileGetPath().c_str(), static_cast<off_t>(c.sparse)) == 0);
    LogCapture log("cconfigfile", LEV_WARNING);
    EventRecorder recorder;
    configfileUpdateAll();
    const Events applied = recorder.drain();
    CHECK(readText(configfileGetPath()) == c.after);
    // Only what the check let through is applied: the demo mode and the rate adjustment, if anything.
    if (!c.after.empty()) CHECK(applied == Events{{179, 0}, {182, 1}});
    else CHECK(applied.empty());
    const std::vector<std::string> lines = log.lines();
    std::size_t refusals = 0;
    for (const std::string& line : lines) {
      CHECK(printable(line));
      if (line.find("refused line") != std::string::npos || line.find("refused whole") != std::string::npos) ++refusals;
    }
    CHECK(refusals == c.refused);
    // Written again whole, the next start has nothing to refuse.
    LogCapture again("cconfigfile", LEV_WARNING);
    configfileUpdateAll();
    recorder.drain();
    CHECK(again.lines().empty());
  }
}

TEST_CASE("a foreign copy that begins with a byte-order mark keeps its first line") {
  useEvents();
  TestFolder folder;
  writeWorkingCopy("demo mode = off\n");
  writeText(folder / "pulsara.conf", "\xEF\xBB\xBF" "demo mode = enabled\r\nrate adj = enabled\r\n");
  LogCapture log("cconfigfile", LEV_WARNING);
  EventRecorder recorder;
  configfileMerge(folder / "pulsara.conf");
  CHECK(recorder.drain() == Events{{179, 1}, {182, 1}, {180, 0}});
  CHECK(log.lines().empty());
  CHECK(readText(configfileGetPath()) == "demo mode = enabled\nrate adj = enabled\n");
}

TEST_CASE("a file server's volume name is printed escaped") {
  const uint32_t own = isoOwnManufacturerCode();
  ServerFixture fs(nameOfManufacturer(own));
  // A name that would move the cursor and retitle a terminal if it were printed as it stands.
  const std::string volume = "V\x1B[2J\x07ol";
  std::filesystem::create_directories(fs.folder / volume);
  writeWorkingCopy("demo mode = off\n");
  EventRecorder recorder;
  StdoutCapture capture(fs.folder / "stdout");
  fs.run(recorder);
  const std::string out = capture.finish();
  CHECK(out.find("Volume name: 'V\\x1B[2J\\x07ol'") != std::string::npos);
  CHECK(out.find('\x1B') == std::string::npos);
  CHECK(out.find('\x07') == std::string::npos);
}

TEST_CASE("the forms of the configuration's values") {
  const struct {
    const char* key;
    const char* value;
    bool taken;
  } cases[] = {
      {"demo mode", "enabled", true},           {"demo mode", "disabled", true},
      {"spot spray", "off", true},              {"spot spray", "maybe", false},
      {"demo mode", "Enabled", false},          {"demo mode", "", false},
      {"only use pid", "on", true},             {"only use pid", "enabled", false},
      {"keep flow", "false", true},             {"keep flow", "yes", false},
      {"accept man code", "2047", true},        {"accept man code", "2048", false},
      {"accept man code", "12a", false},        {"ip address", "dhcp", true},
      {"ip address", "10.0.0.5;10.0.0.254;255.0.0.0", true},
      {"ip address", "10.0.5", false},          {"ip address", "dhcp;x", false},
      {"network left", "PX, BIM1", true},       {"network right", "BIM2,off,PX", true},
      {"network left", "PX, foo", false},       {"network left", "PX,,IOM", false},
      {"network left", "PX, BIM1, BIM2, IOM, ARS", true},
      {"network left", "PX, BIM1, BIM2, IOM, ARS, IOM", false},
      {"platform devices", "ADC,ADC", true},    {"platform devices", "IOM", false},
      {"regulation log device", "/dev/ttyO1", true},
      {"spot spray log device", "ttyS1", true}, {"gyro log device", "stdout", true},
      {"gyro log device", "/dev/../etc/passwd", false},
      {"gyro log device", "tty S1", false},     {"Demo mode", "enabled", false},
  };
  for (const auto& c : cases) {
    CAPTURE(c.key);
    CAPTURE(c.value);
    CHECK(configfileRefusal(c.key, c.value).empty() == c.taken);
  }
}

TEST_CASE("the thumb drive's copy sits below the device root") {
  TestFolder root;
  filefunc::setDeviceRootForTest(root.path());
  CHECK(configfileThumbDrivePath() == root.path() + "/media/sda1/pulsara.conf");
  filefunc::setDeviceRootForTest("");
}

TEST_CASE("a copy on a volume of an allowed file server is read from that server - merged and removed") {
  const uint32_t own = isoOwnManufacturerCode();
  ServerFixture fs(nameOfManufacturer(own));
  writeWorkingCopy("demo mode = off\n");
  writeText(fs.folder / "USB/pulsara.conf", "demo mode = enabled\n");
  EventRecorder recorder;
  const Events seen = fs.run(recorder);
  CHECK(seen == Events{{179, 1}, {180, 0}});
  CHECK(readText(configfileGetPath()).find("demo mode = enabled") != std::string::npos);
  const std::string copy = configfileLocalCopyPath(isoNameOfManufacturer(own), "USB");
  CHECK(copy.find(configfileGetMergePath()) == 0);
  CHECK_FALSE(pathExists(copy));
  // Every file request went to the server that reported the volume.
  for (const auto& s : fs.host.sent) CHECK(s.destination == kServer);
}

TEST_CASE("file servers that may not hand in a configuration and transfers that fail") {
  writeWorkingCopy("demo mode = off\naccept man code = 77\n");
  configfileUpdateAll();
  REQUIRE(configfileGetAcceptManCode() == 77);
  SUBCASE("another manufacturer's server is not read") {
    ServerFixture fs(nameOfManufacturer(1234));
    writeText(fs.folder / "USB/pulsara.conf", "demo mode = enabled\n");
    EventRecorder recorder;
    CHECK(fs.run(recorder).empty());
    CHECK(fs.host.count(0x20) == 1);  // the volume list only
    CHECK(readText(configfileGetPath()).find("demo mode = off") != std::string::npos);
  }
  SUBCASE("the manufacturer the configuration accepts is read") {
    ServerFixture fs(nameOfManufacturer(77));
    writeText(fs.folder / "USB/pulsara.conf", "demo mode = enabled\n");
    EventRecorder recorder;
    CHECK(fs.run(recorder) == Events{{179, 1}, {180, 0}});
  }
  SUBCASE("a volume without the file: the failure is logged, nothing merged and no copy left") {
    ServerFixture fs(nameOfManufacturer(77));
    EventRecorder recorder;
    CHECK(fs.run(recorder).empty());
    CHECK_FALSE(pathExists(configfileLocalCopyPath(isoNameOfManufacturer(77), "USB")));
    CHECK(fileClientObj().getFileState(0) == Isobus::FileClient::fstateFree);
  }
  SUBCASE("a handle of another user is not the import's") {
    CHECK_FALSE(configfileUpdateFileServer(12345));
  }
  configfileSetImportEvent(kMergedEvent);
  writeWorkingCopy("accept man code = \n");
  configfileUpdateAll();
}

}  // TEST_SUITE
