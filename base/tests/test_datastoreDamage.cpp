// A damaged "fdatasto.dat" at start: named in the log with what was found, kept aside, what can
// be trusted taken, and the file written again whole.
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/datastore/filestore.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/tests/eventRecorder.h"
#include "tests/support/testFolder.h"

namespace {

constexpr size_t kHeader = 20;
constexpr size_t kComplete = 548;

// Every message of the log, as "category: text".
struct AllMessages : CDebugOutput {
  void write(const CDebugMsg& msg) override {
    std::lock_guard<std::mutex> guard(lock);
    text += msg.category + ": " + msg.message + "\n";
  }
  void flush() override {}
  std::mutex lock;
  std::string text;
};

std::vector<uint8_t> storeFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(std::vector<uint8_t>& file, size_t dataOffset, const void* value, size_t size) {
  std::memcpy(file.data() + kHeader + dataOffset, value, size);
}

// A store as this program writes it, with a few settings of the operator's.
std::vector<uint8_t> goodStore() {
  std::vector<uint8_t> file(kComplete, 0);
  const uint32_t marker = DATASTORE_INIT_VALUE;
  const uint16_t version = DSVCTRL_STORE_VERSION, second = 1, lossDelay = 77, alarm = 6000, damping = 10;
  const uint32_t turnCompensation = 1;
  put(file, 0, &marker, 4);
  put(file, 4, DSVCTRL_OEM_FOLDER, std::strlen(DSVCTRL_OEM_FOLDER));
  put(file, 29, &version, 2);
  put(file, 31, &second, 2);
  put(file, 369, &lossDelay, 2);        // item 25
  put(file, 380, &alarm, 2);            // item 30, 4000 to 25000
  put(file, 382, &damping, 2);          // item 31, 1 to 99
  put(file, 398, &turnCompensation, 4);  // item 38, a switch
  return file;
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  return bytes;
}

void waitStoreIdle() {
  for (int i = 0; i < 5000 && !filestoreIsIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  REQUIRE(filestoreIsIdle());
}

struct Started {
  uint32_t loaded;
  std::string log;
  std::vector<uint8_t> file;   // after the first update step
  std::vector<uint8_t> aside;  // empty when none was kept
  uint16_t lossDelay, alarm;
  uint32_t turnCompensation;
  bool lossDelayNeedsDefault, alarmNeedsDefault;
};

// Starts the store on the file in the folder as the terminal's platform does, up to its first
// update step.
Started start(const std::vector<uint8_t>& bytes, const std::string& home) {
  mkdir((home + "/fdatasto").c_str(), 0755);
  const std::string path = home + "/fdatasto/fdatasto.dat";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  dsvctrlSetApplDefaultsHook(nullptr);
  Started s{};
  // The version control tells an ordinary upgrade at the info level.
  Cdebug::getInstance().setRuleLevel("cInitFile", LEV_INFO, true);
  {
    auto messages = std::make_shared<AllMessages>();
    Cdebug::getInstance().setOutput(messages);
    filestoreSetFolder(home.c_str());
    REQUIRE(filestoreCreate());
    REQUIRE(datastoreInitEx(2) == DS_OK);
    REQUIRE(datastoreRegisterMemory(1, filestoreRead, filestoreWrite, 0));
    REQUIRE(datastoreRegisterFailedWrites(1, filestoreFailedWrites));
    REQUIRE(datastoreRegisterMemoryCheck(1, filestoreFoundLength, filestoreDamaged));
    s.loaded = datastoreNvmemInit();
    if (dsvctrlCheckVersion()) dsvctrlSetOemDefaults();
    datastoreUpdate();
    datastoreSave(true);
    filestoreFlush();
    waitStoreIdle();
    CHECK(filestoreClose());
    Cdebug::getInstance().flush();
    Cdebug::getInstance().setOutput(nullptr);
    std::lock_guard<std::mutex> guard(messages->lock);
    s.log = messages->text;
  }
  Cdebug::getInstance().setRuleLevel("cInitFile", LEV_INFO, false);
  // The events the load posted are dispatched and dropped, not cleared: clearing would leave their
  // wake-ups, and a later case's dispatch would return at once without the event it waits for.
  { EventRecorder drained; }
  s.file = storeFileBytes(path);
  s.aside = storeFileBytes(path + ".damaged");
  s.lossDelay = datastoreGetUint16(25);
  s.alarm = datastoreGetUint16(30);
  s.turnCompensation = datastoreGetBool(38);
  s.lossDelayNeedsDefault = datastoreNeedsDefault(25);
  s.alarmNeedsDefault = datastoreNeedsDefault(30);
  return s;
}

// The same in a folder of its own.
Started start(const std::vector<uint8_t>& bytes) {
  TestFolder folder;
  return start(bytes, folder.path());
}

}  // namespace

TEST_SUITE("base") {

TEST_CASE("data store: a damaged file is named kept aside taken where it holds and written again") {
  const std::vector<uint8_t> good = goodStore();
  std::vector<uint8_t> cut(good.begin(), good.begin() + kHeader + 372);  // ends after item 26
  std::vector<uint8_t> tooLong = good;
  const std::vector<uint8_t> tail = randomBytes(30u << 20, 7);
  tooLong.insert(tooLong.end(), tail.begin(), tail.end());
  std::vector<uint8_t> outOfRange = good;
  const uint16_t highAlarm = 30000;
  put(outOfRange, 380, &highAlarm, 2);
  std::vector<uint8_t> markerHit = good;
  markerHit[kHeader] ^= 0x01;
  std::vector<uint8_t> withBom = {0xEF, 0xBB, 0xBF};
  withBom.insert(withBom.end(), good.begin(), good.end());
  std::vector<uint8_t> olderVersion = good;
  const uint16_t seven = 7;
  put(olderVersion, 29, &seven, 2);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t loaded;
    std::vector<std::string> logged;  // each in the log; none when the file is not damaged
    size_t asideSize;                 // 0: nothing kept aside
    bool settingsKept;                // items 25, 30 and 38 as the good store holds them
    bool alarmNeedsDefault;
  } cases[] = {
      {"intact", good, DS_OK, {}, 0, true, false},
      {"random bytes", randomBytes(kComplete, 1), DS_FRESH_VALUES,
       {"was damaged (548 bytes, a complete store is 548): no valid marker (0x", "no item taken: every setting takes its default"},
       kComplete, false, true},
      {"cut short", cut, DS_OK,
       {"was damaged (392 bytes, a complete store is 548): cut short, items 27 to 88 lie beyond its end: they take their "
        "defaults, the other 27 items are taken"},
       cut.size(), false, true},
      {"a store and 30 MB after it", tooLong, DS_OK,
       {"was damaged (31457828 bytes, a complete store is 548): too long, every item taken",
        "(its first 65536 bytes); cut back and written again"},
       filestore::kAsideLimit, true, false},
      {"30 MB of random bytes", randomBytes(30u << 20, 2), DS_FRESH_VALUES,
       {"was damaged (31457280 bytes, a complete store is 548): too long", "no item taken", "cut back and written again"},
       filestore::kAsideLimit, false, true},
      {"one item out of its limits", outOfRange, DS_OK,
       {"item 30 holds 30000 (outside 4000 to 25000): it takes its default, the other 88 items are taken"}, kComplete,
       false, true},
      {"the marker alone hit", markerHit, DS_OK,
       {"no valid marker (0x0000A5B3 where a store holds 0x0000A5B2), every item holds a value it may hold: all 89 items "
        "taken"},
       kComplete, true, false},
      {"a byte-order mark before a store", withBom, DS_FRESH_VALUES, {"was damaged (551 bytes", "too long", "no item taken"},
       withBom.size(), false, true},
      {"an older store version", olderVersion, DS_OK, {"data store version 7"}, 0, true, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const Started s = start(c.bytes);
    CAPTURE(s.log);
    CHECK(s.loaded == c.loaded);
    for (const std::string& text : c.logged) CHECK(s.log.find(text) != std::string::npos);
    const bool reported = s.log.find("was damaged") != std::string::npos;
    CHECK(reported == (c.asideSize != 0));
    // The copy aside is the file as it was found, bounded.
    REQUIRE(s.aside.size() == c.asideSize);
    CHECK(std::equal(s.aside.begin(), s.aside.end(), c.bytes.begin()));
    // Written again whole: a complete store with its marker.
    REQUIRE(s.file.size() == kComplete);
    uint32_t marker = 0;
    std::memcpy(&marker, s.file.data() + kHeader, 4);
    CHECK(marker == DATASTORE_INIT_VALUE);
    uint16_t storedAlarm = 0;
    std::memcpy(&storedAlarm, s.file.data() + kHeader + 380, 2);
    CHECK(storedAlarm == s.alarm);
    CHECK(s.alarmNeedsDefault == c.alarmNeedsDefault);
    if (c.settingsKept) {
      CHECK(s.lossDelay == 77);
      CHECK(s.alarm == 6000);
      CHECK(s.turnCompensation == 1);
    } else {
      CHECK(s.alarm == 4000);  // zero clamped to its limit until its owner writes its default
    }
  }
  // The operator's settings before the damaged item are kept in a cut file.
  const Started s = start(cut);
  CHECK(s.lossDelay == 77);
  CHECK_FALSE(s.lossDelayNeedsDefault);
}

TEST_CASE("data store: a later damage never replaces the copy of an earlier one - the first and the last few stay") {
  TestFolder folder;
  const std::string first = folder.path() + "/fdatasto/fdatasto.dat.damaged";
  const auto copy = [&](int number) { return number == 1 ? first : first + "." + std::to_string(number); };
  // The first damage cuts the operator's store short; each later one is a file of random bytes of
  // its own, the next start finding it in place of the store the last one wrote again.
  std::vector<std::vector<uint8_t>> damage;
  const std::vector<uint8_t> good = goodStore();
  damage.emplace_back(good.begin(), good.begin() + kHeader + 400);
  const int damages = int(filestore::kLaterCopies) + 3;
  for (int k = 2; k <= damages; ++k) damage.push_back(randomBytes(kComplete, uint32_t(100 + k)));
  // A foreign file beside the copies is no copy and stays.
  REQUIRE(mkdir((folder.path() + "/fdatasto").c_str(), 0755) == 0);
  writeText(first + ".txt", "a note");

  for (int k = 1; k <= damages; ++k) {
    CAPTURE(k);
    const Started s = start(damage[size_t(k - 1)], folder.path());
    CAPTURE(s.log);
    // The store names its files with the folder separators it was given them with.
    std::string log = s.log;
    std::replace(log.begin(), log.end(), '\\', '/');
    CHECK(log.find("kept aside as " + copy(k) + " (") != std::string::npos);
    // Past the bound the oldest later copy goes, and the line says which.
    const int gone = k - int(filestore::kLaterCopies);
    CHECK((log.find(copy(gone) + " removed: the first copy and the last ") != std::string::npos) == (gone >= 2));
    if (k == 1) CHECK(s.lossDelay == 77);  // the cut store's settings before its end were taken
  }
  // What the first damage found is still there for a technician, and so is what the last few did.
  for (int k = 1; k <= damages; ++k) {
    CAPTURE(k);
    const bool kept = k == 1 || k > damages - int(filestore::kLaterCopies);
    REQUIRE(pathExists(copy(k)) == kept);
    if (kept) CHECK(storeFileBytes(copy(k)) == damage[size_t(k - 1)]);
  }
  CHECK(readText(first + ".txt") == "a note");
}

}  // TEST_SUITE
