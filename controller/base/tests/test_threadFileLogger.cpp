// Tests of the thread file logger: the control file, start and stop records, requests, record
// types, the published state and the export to a medium.
#include <doctest/doctest.h>

#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "base/src/settings/iniFile.h"
#include "controller/base/src/logging/threadFileLogger.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "tests/support/testFolder.h"

using sockettest::waitUntil;

namespace {

// Every emission of the logger's five signals, as text, in order.
struct Recorder {
  std::mutex lock;
  std::vector<std::string> events;
  void add(const std::string& event) {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(event);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> copy;
    copy.swap(events);
    return copy;
  }
  size_t count(const std::string& event) {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<size_t>(std::count(events.begin(), events.end(), event));
  }

  libbase::Slot<stdlibHelpers::TStringList> types{[this](stdlibHelpers::TStringList list) {
    std::string text = "types";
    for (const auto& name : list) text += " " + name;
    add(text);
  }};
  libbase::Slot<bool> active{[this](bool on) { add(on ? "active 1" : "active 0"); }};
  libbase::Slot<bool> exported{[this](bool ok) { add(ok ? "export 1" : "export 0"); }};
  libbase::Slot<std::string, bool> type{[this](std::string name, bool on) { add("type " + name + (on ? " 1" : " 0")); }};
  libbase::Slot<unsigned, unsigned, unsigned, bool> files{[this](unsigned c, unsigned m, unsigned l, bool p) {
    add("files " + std::to_string(c) + " " + std::to_string(m) + " " + std::to_string(l) + (p ? " 1" : " 0"));
  }};

  void attach(threadfunc::ThreadFileLogger& logger) {
    logger.recordTypesChanged.connect(&types);
    logger.logActiveChanged.connect(&active);
    logger.exportDone.connect(&exported);
    logger.recordTypeChanged.connect(&type);
    logger.fileStateChanged.connect(&files);
  }
};

struct Paths {
  TestFolder folder;
  std::string control = folder / "log.cfg";
  std::string logs = folder / "logs";
  std::string log = logs + "/trace.txt";
  std::string medium = folder / "usb";
  Paths() { std::filesystem::create_directory(logs); }

  std::unique_ptr<threadfunc::ThreadFileLogger> make(uint32_t maxFileSize = 100000) {
    return std::make_unique<threadfunc::ThreadFileLogger>(control, log, medium,
                                                          stdlibHelpers::TStringList{"Reg", "Val", "Cnt", "Spt"},
                                                          maxFileSize, 25, false);
  }
  std::string setting(const std::string& category, const std::string& key) {
    return TIniFile(control).getValue(category, key);
  }
  std::vector<std::string> lines(uint32_t number = 0) {
    std::vector<std::string> result;
    std::istringstream text(readText(logs + "/trace_0000" + std::to_string(number) + ".txt"));
    for (std::string line; std::getline(text, line);) result.push_back(line);
    return result;
  }
};

void writeControl(const std::string& path, const std::string& types, const std::string& active) {
  writeText(path, "[record types]\n" + types + "[control]\nlog active=" + active + "\n");
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("without a control file nothing is enabled and the switch is written as no") {
  Paths paths;
  auto logger = paths.make();
  CHECK(paths.setting("control", "log active") == "no");
  CHECK_FALSE(logger->isActive());
  CHECK_FALSE(logger->log("Reg", "x"));
}

TEST_CASE("the control file starts logging and the records carry time, type and text") {
  Paths paths;
  writeControl(paths.control, "Reg=enabled\nVal=Enabled\nCnt=disabled\nBogus=enabled\n", "yes");
  {
    auto logger = paths.make();
    REQUIRE(logger->isActive());
    CHECK(logger->isRecordTypeEnabled("Reg"));
    CHECK_FALSE(logger->isRecordTypeEnabled("Val"));  // letter case counts
    CHECK(logger->log("Reg", "1,2,3"));
    CHECK(logger->log("Reg", ""));
    CHECK_FALSE(logger->log("Val", "x"));
    CHECK_FALSE(logger->log("Bogus", "x"));
  }  // a shutdown stops without clearing the switch
  const auto lines = paths.lines();
  REQUIRE(lines.size() == 4);
  CHECK(std::regex_match(lines[0], std::regex(R"(\d+\.\d{6},logStart,\d{4}\.\d\d\.\d\d,\d\d:\d\d:\d\d)")));
  CHECK(std::regex_match(lines[1], std::regex(R"(\d+\.\d{6},Reg,1,2,3)")));
  CHECK(std::regex_match(lines[2], std::regex(R"(\d+\.\d{6},Reg,)")));
  CHECK(std::regex_match(lines[3], std::regex(R"(\d+\.\d{6},logStop,.*)")));
  CHECK(paths.setting("control", "log active") == "yes");

  // Logging resumes at the next start and continues the newest file.
  auto again = paths.make();
  CHECK(again->isActive());
  CHECK(again->lastIndex() == 0);
}

TEST_CASE("log active without an enabled type does not start and is rewritten as no") {
  Paths paths;
  writeControl(paths.control, "Reg=disabled\n", "yes");
  auto logger = paths.make();
  CHECK_FALSE(logger->isActive());
  CHECK(paths.setting("control", "log active") == "no");
}

TEST_CASE("requests start and stop logging and switch record types") {
  Paths paths;
  auto logger = paths.make();
  Recorder recorder;
  recorder.attach(*logger);

  logger->recordTypeRequest.emit("Spt", true);
  logger->recordTypeRequest.emit("Nope", true);
  CHECK(recorder.take() == std::vector<std::string>{"type Spt 1", "type Nope 0"});
  CHECK(paths.setting("record types", "Spt") == "enabled");
  CHECK_FALSE(TIniFile(paths.control).hasKey("record types", "Nope"));

  logger->logActiveRequest.emit(false);  // inactive already: nothing written
  CHECK(recorder.take() == std::vector<std::string>{"active 0", "files 0 0 0 0"});

  logger->logActiveRequest.emit(true);
  REQUIRE(logger->isActive());
  CHECK(paths.setting("control", "log active") == "yes");
  auto events = recorder.take();
  REQUIRE(events.size() >= 2);
  CHECK(events[events.size() - 2] == "active 1");
  CHECK(events.back() == "files 1 25 0 0");

  logger->logActiveRequest.emit(true);  // a second start writes no second logStart
  logger->recordTypeRequest.emit("Spt", false);  // disabling every type does not stop logging
  CHECK_FALSE(logger->log("Spt", "x"));
  CHECK(logger->isActive());
  logger->logActiveRequest.emit(false);
  CHECK(paths.setting("control", "log active") == "no");
  const auto lines = paths.lines();
  REQUIRE(lines.size() == 2);
  CHECK(lines[0].find(",logStart,") != std::string::npos);
  CHECK(lines[1].find(",logStop,") != std::string::npos);
}

TEST_CASE("the published state and the export to a medium") {
  Paths paths;
  writeControl(paths.control, "Cnt=enabled\nReg=enabled\n", "no");
  auto logger = paths.make(60);
  Recorder recorder;
  recorder.attach(*logger);

  // Until the first publication the logger knows of no file, so export counts as impossible.
  std::filesystem::create_directory(paths.medium);
  REQUIRE(waitUntil([&] { return recorder.count("files 0 0 0 0") > 0; }));
  recorder.take();

  logger->logActiveRequest.emit(true);
  for (int i = 0; i < 5; ++i) logger->log("Reg", std::string(20, 'r'));
  logger->logActiveRequest.emit(false);
  recorder.take();
  logger->publishState();
  const auto state = recorder.take();
  REQUIRE(state.size() == 5);
  CHECK(state[0] == "types Reg Val Cnt Spt");
  CHECK(((state[1] == "type Reg 1" && state[2] == "type Cnt 1") || (state[1] == "type Cnt 1" && state[2] == "type Reg 1")));
  CHECK(state[3] == "active 0");
  const unsigned files = logger->fileCount();
  CHECK(files >= 2);
  CHECK(state[4] == "files " + std::to_string(files) + " 25 " + std::to_string(logger->lastIndex()) + " 1");

  logger->exportRequest.emit();
  const auto exported = recorder.take();
  REQUIRE_FALSE(exported.empty());
  CHECK(exported.back() == "export 1");
  CHECK(exported[exported.size() - 2].rfind("files 0 25 ", 0) == 0);
  CHECK(std::filesystem::exists(paths.medium + "/trace_00000/trace_00000.txt"));

  // Pulling the medium is reported by the watcher; an export then fails.
  std::filesystem::remove_all(paths.medium);
  REQUIRE(waitUntil([&] { return recorder.count("files 0 25 " + std::to_string(logger->lastIndex()) + " 0") > 0; }));
  logger->exportRequest.emit();
  CHECK(recorder.take().back() == "export 0");
}

TEST_CASE("the watcher's first report evaluates the control file a second time") {
  Paths paths;
  writeControl(paths.control, "Reg=enabled\n", "yes");
  auto logger = paths.make();
  Recorder recorder;
  recorder.attach(*logger);
  REQUIRE(waitUntil([&] { return recorder.count("active 1") > 0; }));
  logger.reset();
  const auto lines = paths.lines();
  REQUIRE(lines.size() == 2);  // one start, one stop
}

}  // TEST_SUITE
