// Profiler: measurements, pauses, dumps in the three formats, per-thread timers and the settings file.
#include "base/src/profiler/profiler.h"
#include "base/src/profiler/profilerConfig.h"

#include "base/src/settings/configFile.h"
#include "base/src/settings/iniFile.h"
#include "base/tests/logCapture.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using libbase::TProfiler;

// Moves the clock forward by ms (on top of the real time, which barely moves meanwhile).
void advance(int64_t ms) {
  static int64_t offset = 0;
  offset += ms;
  rtkClockSetTestOffset(offset);
}

template <typename F>
std::string captureStdout(F&& work) {
  char name[] = "profiler-out-XXXXXX";
  const int file = mkstemp(name);
  REQUIRE(file >= 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  work();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::ifstream in(name);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  close(file);
  unlink(name);
  return text;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_SUITE("base") {

TEST_CASE("profiler: measurements with pauses and repeated names") {
  TProfiler profiler("Measure");
  TProfiler::TTimer* paused = profiler.addTimer("paused");
  TProfiler::startTimer(paused);
  advance(40);
  TProfiler::pauseTimer(paused);
  advance(30);
  TProfiler::resumeTimer(paused);
  advance(30);
  TProfiler::stopTimer(paused);
  TProfiler::TTimer::Snapshot s = paused->snapshot();
  CHECK(s.count == 1);
  CHECK(s.total >= 70);
  CHECK(s.total <= 75);

  // A pause still running at the stop is closed by it; a second stop changes nothing.
  TProfiler::startTimer(paused);
  advance(10);
  TProfiler::pauseTimer(paused);
  advance(50);
  TProfiler::stopTimer(paused);
  TProfiler::stopTimer(paused);
  s = paused->snapshot();
  CHECK(s.count == 2);
  CHECK(s.minimum >= 10);
  CHECK(s.minimum <= 15);
  CHECK(s.maximum == s.total - s.minimum);

  // Started when added: it measures no more than the time that really passed around it.
  const int32_t before = rtkTimeMs();
  TProfiler::TTimer* quick = profiler.addTimer("quick", true);
  TProfiler::stopTimer(quick);
  const int32_t after = rtkTimeMs();
  CHECK(quick->snapshot().count == 1);
  CHECK(quick->snapshot().minimum <= uint32_t(rtkTimeMsDiff(after, before)));

  TProfiler::TTimer* never = profiler.addTimer("never");
  TProfiler::stopTimer(never);
  CHECK(never->snapshot().count == 0);
  CHECK(never->snapshot().minimum == 0xFFFFFFFFu);

  // The same name twice gives two timers; a scope measures its block.
  TProfiler::TTimer* twin = profiler.addTimer("quick");
  CHECK(twin != quick);
  { TProfiler::Scope scope(twin); advance(5); }
  CHECK(twin->snapshot().count == 1);
  CHECK(profiler.addTimer("")->snapshot().name == "ProfileTimer");
}

TEST_CASE("profiler: duration text") {
  CHECK(TProfiler::formatDuration(3725123) == "1:02:05.123");
  CHECK(TProfiler::formatDuration(125000) == "2:05.000");
  CHECK(TProfiler::formatDuration(0) == "0:00.000");
  CHECK(TProfiler::formatDuration(59999) == "0:59.999");
}

TEST_CASE("profiler: dumps on the console as csv and as ini") {
  char folder[] = "profiler-dump-XXXXXX";
  REQUIRE(mkdtemp(folder) != nullptr);
  TProfiler profiler("Dumped");
  profiler.setDumpFolder(folder);
  TProfiler::TTimer* a = profiler.addTimer("alpha");
  TProfiler::TTimer* b = profiler.addTimer("alpha");
  profiler.addTimer("idle");
  advance(1);
  profiler.clear();
  TProfiler::startTimer(a);
  advance(100);
  TProfiler::stopTimer(a);
  TProfiler::startTimer(b);
  advance(100);
  TProfiler::stopTimer(b);
  advance(800);

  profiler.clearSlot().emit("", false);
  std::string out = captureStdout([&] { profiler.dump(); });
  CHECK(out.find("\nDumped: time since clear ") == 0);
  CHECK(out.find("format: cout\n") != std::string::npos);
  CHECK(out.find("  min[ms], max[ms], total[ms],    count, average[ms], interval[ms], usage[%], caption\n") !=
        std::string::npos);
  size_t rows = 0;
  for (size_t at = out.find(", alpha\n"); at != std::string::npos; at = out.find(", alpha\n", at + 1)) ++rows;
  CHECK(rows == 2);
  CHECK(out.find("idle") == std::string::npos);  // never measured
  CHECK(a->snapshot().count == 1);  // not cleared

  profiler.formatSlot().emit("Dumped", TProfiler::DumpCsv);
  profiler.formatSlot().emit("Other", TProfiler::DumpIni);  // meant for another profiler
  profiler.clearSlot().emit("Dumped", true);
  out = captureStdout([&] { profiler.dump(); });
  CHECK(out.find("format: csv\n") != std::string::npos);
  const std::string csv = fileText(std::string(folder) + "/Dumped.csv");
  CHECK(csv.rfind("  min[ms], max[ms], total[ms],", 0) == 0);
  CHECK(csv.find(",        1,") != std::string::npos);
  CHECK(a->snapshot().count == 0);  // cleared by the dump

  TProfiler::startTimer(a);
  advance(50);
  TProfiler::stopTimer(a);
  advance(50);
  profiler.formatSlot().emit("", TProfiler::DumpIni);
  captureStdout([&] { profiler.dump(); });
  TIniFile ini(std::string(folder) + "/Dumped.ini");
  CHECK(ini.getIntValue("alpha", "count") == 1);
  CHECK(ini.getIntValue("alpha", "total") >= 50);
  CHECK(ini.getValue("alpha", "caption") == "alpha");
  CHECK(ini.getValue("alpha", "average").find('.') != std::string::npos);
}

TEST_CASE("profiler: per-thread timers under one name") {
  TProfiler::ProfileTimer perThread("worker");
  auto work = [&perThread] {
    perThread.start();
    perThread.pause();
    perThread.resume();
    perThread.stop();
  };
  std::thread first(work);
  first.join();
  std::thread second(work);
  second.join();
  perThread.stop();  // this thread has no timer: nothing happens
  advance(5);  // a dump prints rows only for a period of at least 1 ms since the last clear

  std::set<std::string> names;
  const std::string out = captureStdout([] { TProfiler::getGlobalProfiler().dump(); });
  for (size_t at = out.find(", worker_t"); at != std::string::npos; at = out.find(", worker_t", at + 1))
    names.insert(out.substr(at + 2, out.find('\n', at) - at - 2));
  CHECK(names.size() == 2);
  for (const std::string& name : names) CHECK(name.find("_p") != std::string::npos);
}

TEST_CASE("profiler settings file: edits become requests to the profiler") {
  const std::string folder = clStorageCfgDir();
  {
    std::ofstream conf;
    REQUIRE(filefunc::directoryCreate(folder));
    conf.open(folder + "/profiler.conf");
    conf << "[Watched]\ndump format = csv\nclear on dump = no\n[Other]\ndump format = ini\n";
  }
  libbase::TConfigFileProfiler<libbase::TConfigFile> settings("profiler.conf");
  TProfiler profiler("Watched");
  settings.connectProfiler(profiler);
  bool updated = false;
  libbase::Slot<bool> done([&updated](bool flag) { updated = flag; });
  settings.updateDone.connect(&done);

  settings.reload();
  CHECK(profiler.dumpFormat() == TProfiler::DumpCsv);
  CHECK_FALSE(profiler.clearOnDump());

  TIniFile edit(folder + "/profiler.conf");
  edit.setValue("Watched", "dump format", "CSV");  // exact comparison: the console
  edit.setValue("Watched", "clear on dump", "true");
  settings.onValueChanged(edit, "Watched", "dump format");
  settings.onValueChanged(edit, "Watched", "clear on dump");
  CHECK(profiler.dumpFormat() == TProfiler::DumpConsole);
  CHECK_FALSE(profiler.clearOnDump());
  edit.setValue("Watched", "clear on dump", "yes");
  settings.onValueChanged(edit, "Watched", "clear on dump");
  CHECK(profiler.clearOnDump());

  int dumps = 0;
  libbase::Slot<std::string> counter([&dumps](std::string) { ++dumps; });
  settings.dumpData.connect(&counter);
  edit.setIntValue("Watched", "dump data", 0);
  settings.onValueChanged(edit, "Watched", "dump data");
  CHECK(dumps == 0);
  edit.setIntValue("Watched", "dump data", 1);
  const std::string out = captureStdout([&] { settings.onValueChanged(edit, "Watched", "dump data"); });
  CHECK(dumps == 1);
  CHECK(edit.getIntValue("Watched", "dump data") == 0);  // asked for once
  CHECK(out.find("Watched: time since clear") != std::string::npos);

  settings.onUpdateDone(true);
  CHECK(updated);
}

TEST_CASE("profiler settings from a file-server volume are checked line by line before the merge") {
  const std::string folder = clStorageCfgDir();
  REQUIRE(filefunc::directoryCreate(folder));
  writeText(folder + "/profiler.conf", "[Checked]\ndump format = ini\nclear on dump = yes\n");
  libbase::TConfigFileProfiler<libbase::TConfigFile> settings("profiler.conf");
  const std::string foreign = folder + "/profiler.conf.fromVolume";
  std::string randomBytes = "\xFF";
  uint32_t seed = 5;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char c = static_cast<char>(seed >> 16);
    randomBytes += c == '\n' || c == '\r' ? 'x' : c;
  }
  const struct {
    std::string what;
    std::string content;
    uint64_t sparse;
    std::size_t refused;  // lines logged as refused
  } cases[] = {
      {"random bytes", "[Checked]\n" + randomBytes + "\n", 0, 1},
      {"a value not of its form", "[Checked]\ndump format = CSV\nclear on dump = true\n", 0, 2},
      {"letters after a number", "[Checked]\ndump data = 1abc\n", 0, 1},
      {"a sign", "[Checked]\ndump data = -1\n", 0, 1},
      {"no profiler's section", "dump format = csv\n", 0, 1},
      {"an unknown key", "[Checked]\nvolume = 11\n", 0, 1},
      {"cut in a line", "[Checked]\ndump form", 0, 1},
      {"a huge file", "[Checked]\ndump format = csv\n", 1u << 20, 1},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    writeText(foreign, c.content);
    if (c.sparse != 0) REQUIRE(truncate(foreign.c_str(), static_cast<off_t>(c.sparse)) == 0);
    LogCapture log("cconfigfile", LEV_WARNING);
    settings.importFile(foreign);
    std::size_t refused = 0;
    for (const std::string& line : log.lines())
      if (line.find("refused") != std::string::npos && line.find(foreign) != std::string::npos) ++refused;
    CHECK(refused == c.refused);
    // Nothing of the damage reached the settings file.
    CHECK(readText(folder + "/profiler.conf") == "[Checked]\ndump format = ini\nclear on dump = yes\n");
  }
  // A copy of the right form is taken, a byte-order mark before it and all.
  writeText(foreign, "\xEF\xBB\xBF[Checked]\ndump format = csv\n!clear on dump =\n");
  LogCapture log("cconfigfile", LEV_WARNING);
  settings.importFile(foreign);
  for (const std::string& line : log.lines()) CHECK(line.find(foreign) == std::string::npos);
  CHECK(readText(folder + "/profiler.conf") == "[Checked]\ndump format = csv\n");
}

TEST_CASE("profiler: self test of the measuring cost") {
  CHECK(libbase::profilerSelfTest(true) >= 0.0);
  CHECK(libbase::profilerSelfTest(false) >= 0.0);
  std::string out = captureStdout([] { TProfiler::getGlobalProfiler().dump(); });
  CHECK(out.find(",    10000,") != std::string::npos);
  CHECK(out.find("ProfilerTestTimerDisabled") == std::string::npos);
}

}  // TEST_SUITE
