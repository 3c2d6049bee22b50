// File store: file creation, write-behind batches with one sync, reads, failures and close.
#include "base/src/datastore/filestore.h"

#include <doctest/doctest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/tests/logCapture.h"
#include "tests/support/noAccessOverride.h"
#include "tests/support/testFolder.h"

namespace {

std::string makeFolder() {
  char name[] = "filestore-XXXXXX";
  REQUIRE(mkdtemp(name) != nullptr);
  char* absolute = realpath(name, nullptr);
  std::string folder(absolute);
  std::free(absolute);
  return folder;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void waitIdle() {
  for (int i = 0; i < 2000 && !filestoreIsIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  REQUIRE(filestoreIsIdle());
}

// The name joins folder and base name with a backslash, which the file helpers read as a folder
// separator on this terminal.
std::string dataFile(const std::string& folder) { return folder + "/fdatasto/fdatasto.dat"; }

}  // namespace

TEST_SUITE("base") {

TEST_CASE("file store: a new file is the header alone and writes land behind in one synced batch") {
  const std::string folder = makeFolder();
  CHECK_FALSE(filestoreClose());
  filestoreSetFolder(folder.c_str());
  REQUIRE(filestoreCreate());
  filestore* store = filestoreGet();
  REQUIRE(store != nullptr);
  CHECK(store->error() == FILESTORE_OK);
  CHECK(store->path() == folder + "\\fdatasto\\fdatasto.dat");
  waitIdle();
  CHECK(fileBytes(dataFile(folder)) == std::vector<uint8_t>(20, 0));

  const uint32_t first = 0x11111111, second = 0x22222222, other = 0xA5B2;
  CHECK(filestoreWrite(0, 5, 4, 4, const_cast<uint32_t*>(&first)));
  CHECK(filestoreWrite(0, 5, 4, 4, const_cast<uint32_t*>(&second)));
  CHECK(filestoreWrite(0, 0, 0, 4, const_cast<uint32_t*>(&other)));
  uint32_t read = 0;
  CHECK_FALSE(filestoreRead(0, 5, 4, 4, &read));  // still queued: beyond the end of the file
  const uint32_t syncsBefore = store->syncCount();
  filestoreFlush();
  waitIdle();
  CHECK(store->syncCount() == syncsBefore + 1);
  CHECK(filestoreRead(0, 5, 4, 4, &read));
  CHECK(read == second);
  const std::vector<uint8_t> bytes = fileBytes(dataFile(folder));
  REQUIRE(bytes.size() == 28);
  CHECK(bytes[20] == 0xB2);
  CHECK(bytes[21] == 0xA5);
  CHECK(bytes[24] == 0x22);

  // A flush without pending writes does not wake the thread; closing returns at once.
  filestoreFlush();
  CHECK(filestoreClose());
  CHECK(filestoreGet() == nullptr);
  CHECK_FALSE(filestoreWrite(0, 5, 4, 4, &read));
  CHECK_FALSE(filestoreClose());

  // A new store on the same file keeps the data and rewrites only the header byte.
  REQUIRE(filestoreCreate());
  CHECK(filestoreRead(0, 0, 0, 4, &read));
  CHECK(read == other);
  CHECK(filestoreClose());
}

TEST_CASE("file store: a file shorter than its header is made again and an unreadable one is left alone") {
  for (const size_t length : {size_t(0), size_t(1), size_t(19)}) {
    CAPTURE(length);
    const std::string folder = makeFolder();
    REQUIRE(mkdir((folder + "/fdatasto").c_str(), 0755) == 0);
    std::ofstream(dataFile(folder), std::ios::binary) << std::string(length, '\xAB');
    // The log's own output, whatever an earlier case left of its console option.
    LogCapture capture("cFileStore", LEV_WARNING);
    filestoreSetFolder(folder.c_str());
    REQUIRE(filestoreCreate());
    const uint32_t error = filestoreGet()->error();
    uint32_t value = 0x01020304;
    const bool written = filestoreWrite(0, 0, 0, 4, &value);  // just behind the header
    filestoreFlush();
    waitIdle();
    CHECK(filestoreClose());
    std::string log;
    for (const std::string& line : capture.lines()) log += line + "\n";
    CHECK(error == FILESTORE_OK);
    CHECK(written);
    std::vector<uint8_t> expected(20, 0);
    for (uint8_t byte : {4, 3, 2, 1}) expected.push_back(byte);
    const std::vector<uint8_t> got = fileBytes(dataFile(folder));
    CAPTURE(got.size());
    CHECK(got == expected);
    CHECK(log.find("unusable (" + std::to_string(length) + " bytes") != std::string::npos);
  }

  // Not readable: nothing of it is overwritten, and the store has no file.
  const std::string folder = makeFolder();
  REQUIRE(mkdir((folder + "/fdatasto").c_str(), 0755) == 0);
  std::ofstream(dataFile(folder), std::ios::binary) << std::string(5, 'x');
  REQUIRE(chmod(dataFile(folder).c_str(), 0) == 0);
  {
    NoAccessOverride permissionsChecked;
    REQUIRE(permissionsChecked.active());
    filestoreSetFolder(folder.c_str());
    REQUIRE(filestoreCreate());
    CHECK(filestoreGet()->error() == FILESTORE_NO_FILE);
    uint32_t value = 1;
    CHECK_FALSE(filestoreWrite(0, 0, 0, 4, &value));
    CHECK(filestoreClose());
  }
  REQUIRE(chmod(dataFile(folder).c_str(), 0644) == 0);
  CHECK(fileBytes(dataFile(folder)) == std::vector<uint8_t>(5, 'x'));
}

TEST_CASE("file store: waiting writes of one range are coalesced and beyond the limit refused") {
  const std::string folder = makeFolder();
  filestoreSetFolder(folder.c_str());
  REQUIRE(filestoreCreate());
  waitIdle();
  filestore& store = *filestoreGet();
  const uint8_t one = 1, two = 2;
  for (uint32_t offset = 0; offset < filestore::kRequestLimit; ++offset) REQUIRE(store.write(&one, 1, uint16_t(offset)));
  CHECK_FALSE(store.write(&one, 1, uint16_t(filestore::kRequestLimit)));
  CHECK(store.refusedCount() == 1);
  CHECK(store.write(&two, 1, 7));  // the same range as a waiting write: takes its place
  uint16_t pair = 0x0303;
  CHECK_FALSE(store.write(&pair, 2, 7));  // overlaps, but another range: would need a new entry
  CHECK(store.pendingCount() == filestore::kRequestLimit);
  store.wake();
  waitIdle();
  const std::vector<uint8_t> bytes = fileBytes(dataFile(folder));
  REQUIRE(bytes.size() == FILESTORE_HEADER_SIZE + filestore::kRequestLimit);
  CHECK(bytes[FILESTORE_HEADER_SIZE + 6] == 1);
  CHECK(bytes[FILESTORE_HEADER_SIZE + 7] == 2);
  CHECK(store.write(&pair, 2, 7));  // taken again once the writer caught up
  CHECK(filestoreClose());
}

TEST_CASE("file store: a failed write hands its batch back instead of syncing") {
  const std::string folder = makeFolder();
  filestoreSetFolder(folder.c_str());
  REQUIRE(filestoreCreate());
  waitIdle();
  // Files of this process may not grow beyond 30 bytes from here on.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{30, 30};
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit.rlim_max = saved.rlim_max;
  REQUIRE(setrlimit(RLIMIT_FSIZE, &limit) == 0);

  const uint32_t value = 0x01020304;
  const uint32_t syncs = filestoreGet()->syncCount();
  CHECK(filestoreWrite(0, 1, 0, 4, const_cast<uint32_t*>(&value)));
  CHECK(filestoreWrite(0, 7, 100, 4, const_cast<uint32_t*>(&value)));  // beyond the limit
  CHECK(filestoreWrite(0, 8, 4, 4, const_cast<uint32_t*>(&value)));    // dropped with the batch
  filestoreFlush();
  waitIdle();
  CHECK(filestoreGet()->syncCount() == syncs);
  uint32_t items[8] = {};
  const uint16_t count = filestoreFailedWrites(0, items, 8);
  REQUIRE(count == 2);
  CHECK(((items[0] == 7 && items[1] == 8) || (items[0] == 8 && items[1] == 7)));
  CHECK(filestoreFailedWrites(0, items, 8) == 0);

  setrlimit(RLIMIT_FSIZE, &saved);
  CHECK(filestoreWrite(0, 8, 4, 4, const_cast<uint32_t*>(&value)));
  filestoreFlush();
  waitIdle();
  CHECK(filestoreGet()->syncCount() == syncs + 1);
  CHECK(filestoreClose());
}

}  // TEST_SUITE
