// Platform start-up: the data file on fresh storage, restarts, truncated files, retried saves.
#include "platform/linux/orlanne/base/platform.h"

#include "platform/linux/base/src/util/applicationName.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/datastore/filestore.h"
#include "platform/linux/base/src/files/storageDirs.h"

#include <doctest/doctest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string dataFile() {
  setApplicationName("corrimal");
  return clStorageAppDir() + "/fdatasto/fdatasto.dat";
}

Bytes fileBytes() {
  std::ifstream in(dataFile(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const Bytes& bytes) {
  std::ofstream out(dataFile(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void waitIdle() {
  for (int i = 0; i < 3000 && !filestoreIsIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// One 100 ms step, then the file store's batch is allowed to land.
void step() {
  platformUpdate();
  waitIdle();
}

// The program's start: name, data-store folder, platform.
uint32_t startProgram() {
  setApplicationName("corrimal");
  filestoreSetFolder(clStorageAppDir().c_str());
  return platformInit(0, nullptr);
}

// Runs one program life in a child process; its exit status carries the first failed check.
template <typename F>
int inChild(F&& life) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    int result = life();
    filestoreClose();
    std::fflush(stdout);
    _exit(result);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

uint16_t g_previousVersion = 0xFFFF;
bool recordDefaults(uint16_t previous) {
  g_previousVersion = previous;
  datastoreSetUint16(31, 42);  // a default of this "application"
  return previous == 0;
}

uint16_t read16(const Bytes& bytes, size_t at) { return uint16_t(bytes[at] | (bytes[at + 1] << 8)); }

// The storage is the test program's, shared by its cases and their child programs: each case
// starts on a terminal that never ran (no data file, no file store open), as a program of its own
// would, and leaves it so with the program name it found, for the cases after it.
struct FreshStorage {
  FreshStorage() : m_name(applicationName()) { clear(); }
  ~FreshStorage() {
    clear();
    setApplicationName(m_name);
  }
  FreshStorage(const FreshStorage&) = delete;
  FreshStorage& operator=(const FreshStorage&) = delete;

  static void clear() {
    filestoreClose();
    const std::string file = dataFile();
    std::remove(file.c_str());
    std::remove((file + ".damaged").c_str());
  }

  std::string m_name;
};

// Writes beyond bytes fail (with SIGXFSZ ignored, as an error of the write) while it lives.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    const rlimit limit{bytes, m_saved.rlim_max};
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (m_set) setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_handler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  rlimit m_saved{};
  void (*m_handler)(int) = SIG_DFL;
  bool m_set = false;
};

}  // namespace

TEST_SUITE("base") {

TEST_CASE_FIXTURE(FreshStorage, "platform start-up: fresh storage has a complete data file after three steps") {
  REQUIRE(startProgram() == PLATFORM_OK);
  CHECK(datastoreIsRunningForTheVeryFirstTime());
  for (int i = 0; i < 3; ++i) step();
  const Bytes bytes = fileBytes();
  REQUIRE(bytes.size() == 548);
  CHECK(Bytes(bytes.begin(), bytes.begin() + 20) == Bytes(20, 0));
  CHECK(Bytes(bytes.begin() + 20, bytes.begin() + 24) == Bytes{0xB2, 0xA5, 0x00, 0x00});
  Bytes oem(25, 0);
  std::memcpy(oem.data(), "oem/VL_Tech/Corrimal", 20);
  CHECK(Bytes(bytes.begin() + 24, bytes.begin() + 49) == oem);
  CHECK(read16(bytes, 20 + 29) == 10);  // item 2: the data-store version
  CHECK(read16(bytes, 20 + 31) == 1);   // item 3
  CHECK(read16(bytes, 20 + 380) == 4000);  // item 30 at its minimum
  CHECK_FALSE(dsvctrlIsVersionChanged());
  filestoreClose();
}

TEST_CASE_FIXTURE(FreshStorage, "platform start-up: values survive a restart and a changed version fills defaults") {
  CHECK(inChild([] {
          if (startProgram() != PLATFORM_OK) return 1;
          for (int i = 0; i < 3; ++i) step();
          if (datastoreSetUint16(30, 12345) != DS_OK || datastoreSetSint32(23, 999) != DS_OK) return 2;
          step();
          return 0;
        }) == 0);
  CHECK(inChild([] {
          dsvctrlSetApplDefaultsHook(recordDefaults);
          if (startProgram() != PLATFORM_OK) return 1;
          if (dsvctrlIsVersionChanged() || g_previousVersion != 0xFFFF) return 2;  // no defaults
          if (datastoreIsRunningForTheVeryFirstTime()) return 3;
          if (datastoreGetUint16(30) != 12345 || datastoreGetSint32(23) != 999) return 4;
          return 0;
        }) == 0);

  Bytes bytes = fileBytes();
  REQUIRE(bytes.size() == 548);
  bytes[20 + 29] = 9;  // an older data-store version
  writeFileBytes(bytes);
  CHECK(inChild([] {
          dsvctrlSetApplDefaultsHook(recordDefaults);
          if (startProgram() != PLATFORM_OK) return 1;
          if (!dsvctrlIsVersionChanged() || g_previousVersion != 9) return 2;
          if (datastoreIsRunningForTheVeryFirstTime()) return 3;  // only version 0 starts afresh
          if (datastoreGetUint16(30) != 12345 || datastoreGetUint16(31) != 42) return 4;
          step();
          step();
          return datastoreGetUint16(2) == 10 ? 0 : 5;
        }) == 0);
  bytes = fileBytes();
  CHECK(read16(bytes, 20 + 29) == 10);
  CHECK(read16(bytes, 20 + 382) == 42);
}

TEST_CASE_FIXTURE(FreshStorage, "platform start-up: a truncated file loads without foreign bytes") {
  CHECK(inChild([] {
          if (startProgram() != PLATFORM_OK) return 1;
          for (int i = 0; i < 3; ++i) step();
          datastoreSetUint16(25, 777);   // offset 369
          datastoreSetUint16(28, 55);    // offset 376
          datastoreSetUint16(30, 20000); // offset 380
          step();
          return 0;
        }) == 0);
  Bytes bytes = fileBytes();
  REQUIRE(bytes.size() == 548);
  bytes.resize(20 + 377);  // cut inside item 28
  writeFileBytes(bytes);
  CHECK(inChild([] {
          if (startProgram() != PLATFORM_OK) return 1;
          if (datastoreGetUint16(25) != 777) return 2;
          if (datastoreGetUint16(28) != 0) return 3;     // not half of item 28 and half of nothing
          if (datastoreGetUint16(30) != 4000) return 4;  // not read: its default, the minimum
          step();
          return 0;
        }) == 0);
  CHECK(fileBytes().size() == 548);  // the load's defaults completed the file
}

TEST_CASE_FIXTURE(FreshStorage, "platform start-up: a data file cut short by a power cut is a fresh start and not a terminal that never starts") {
  for (const size_t length : {size_t(0), size_t(1), size_t(19)}) {
    CAPTURE(length);
    CHECK(inChild([] {
            if (startProgram() != PLATFORM_OK) return 1;
            step();
            return 0;
          }) == 0);
    writeFileBytes(Bytes(length, 0xAB));
    CHECK(inChild([] {
            if (startProgram() != PLATFORM_OK) return 1;
            if (!datastoreIsRunningForTheVeryFirstTime()) return 2;
            for (int i = 0; i < 3; ++i) step();
            return 0;
          }) == 0);
    const Bytes bytes = fileBytes();
    REQUIRE(bytes.size() == 548);
    CHECK(Bytes(bytes.begin() + 20, bytes.begin() + 24) == Bytes{0xB2, 0xA5, 0x00, 0x00});
  }
}

TEST_CASE_FIXTURE(FreshStorage, "platform start-up: a save that fails in the writer thread is made again") {
  REQUIRE(startProgram() == PLATFORM_OK);
  for (int i = 0; i < 3; ++i) step();
  {
    FileSizeLimit limit(100);
    REQUIRE(limit.m_set);
    REQUIRE(datastoreSetUint16(30, 15000) == DS_OK);
    step();
    CHECK(read16(fileBytes(), 20 + 380) == 4000);  // the write beyond the limit failed
  }
  step();  // the item came back dirty and is written now
  step();
  CHECK(read16(fileBytes(), 20 + 380) == 15000);
  filestoreClose();
}

}  // TEST_SUITE
