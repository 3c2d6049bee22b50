// The GUI object-id list: entries joined per element, names escaped so that the file stays a readable ini file, and the file in the configuration folder.
#include <doctest/doctest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <unistd.h>

#include "base/tests/logCapture.h"

#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "tests/support/testFolder.h"

using UtObjPool::GuiObjectIdList;

TEST_SUITE("widgets") {
  TEST_CASE("registrations of one element are joined by semicolons") {
    GuiObjectIdList& list = GuiObjectIdList::instance();
    list.clear();
    const struct {
      const char* key;
      uint16_t id;
      uint16_t second;
      const char* entry;  // the element's whole entry afterwards
    } steps[] = {
        {"ok", 23001, 0xFFFF, "23001"},
        {"ok", 0xFFFF, 0xFFFF, "23001;null"},
        {"ok", 23002, 23003, "23001;null;23002,23003"},
        {"cancel", 0xFFFF, 5, "null,5"},
    };
    for (const auto& s : steps) {
      CAPTURE(std::string(s.key));
      list.setObjectId("Setup", s.key, s.id, s.second);
      CHECK(list.getEntry("Setup", s.key) == s.entry);
    }
    list.setMaskId("Setup", 2000);
    CHECK(list.getEntry("Setup", "mask") == "2000");
    CHECK(list.getEntry("Other", "ok") == "");
    list.clear();
    CHECK(list.getEntry("Setup", "ok") == "");
  }

  TEST_CASE("names that would break the file are escaped") {
    const struct {
      const char* name;
      const char* written;
    } cases[] = {
        {"Rate 1", "Rate 1"},
        {"a=b", "a%3Db"},
        {"[x]", "%5Bx%5D"},
        {"one;two", "one%3Btwo"},
        {"line\nbreak\r", "line%0Abreak%0D"},
        {"50%", "50%25"},
        {"#1 and #2", "%231 and #2"},  // only a leading one starts a comment
        {"tab\tdel\x7F", "tab%09del%7F"},
        {"Düse", "Düse"},  // UTF-8 stays as it is
    };
    for (const auto& c : cases) {
      CAPTURE(std::string(c.name));
      CHECK(GuiObjectIdList::escapeName(c.name) == c.written);
    }
  }

  TEST_CASE("the list is written to ObjectIdList.ini in the configuration folder") {
    GuiObjectIdList& list = GuiObjectIdList::instance();
    list.clear();
    list.setMaskId("Home", 2000);
    list.setObjectId("Home", "rate=up", 23001, 0xFFFF);
    list.setObjectId("Setup]\n[Home", "ok", 23002, 0xFFFF);
    const std::string path = clStorageCfgDir() + "/ObjectIdList.ini";
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    REQUIRE(list.save());
    const std::string text = readText(path);
    CHECK(text.find("[Home]\n") != std::string::npos);
    CHECK(text.find("mask = 2000\n") != std::string::npos);
    CHECK(text.find("rate%3Dup = 23001\n") != std::string::npos);
    CHECK(text.find("[Setup%5D%0A%5BHome]\n") != std::string::npos);
    // Exactly the sections asked for: the escaped name made no second [Home].
    std::istringstream lines(text);
    size_t sections = 0;
    for (std::string line; std::getline(lines, line);) sections += !line.empty() && line[0] == '[' ? 1 : 0;
    CHECK(sections == 2);

    // A file that cannot be written is reported, and the list kept for a later save.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path + "/blocked");
    CHECK_FALSE(list.save());
    CHECK(list.getEntry("Home", "mask") == "2000");
    std::filesystem::remove_all(path);
    CHECK(list.save());
    list.clear();
  }

  TEST_CASE("a stored list that is no object-id list is named and written again at start") {
    GuiObjectIdList& list = GuiObjectIdList::instance();
    list.clear();
    const std::string path = clStorageCfgDir() + "/ObjectIdList.ini";
    std::filesystem::create_directories(clStorageCfgDir());
    std::string randomBytes;
    std::mt19937 random(23);
    for (int i = 0; i < 3000; ++i) randomBytes += static_cast<char>(random() & 0xFF);
    const std::string whole = "[Home]\nmask = 2000\nok = 23001;null;23002,23003\n[Setup%5D]\nrate%3Dup = null,5\n";
    const struct {
      std::string what;
      std::string content;
      uint64_t sparse;      // a sparse file of that size when the content is empty
      std::string logged;   // a part of the one line, empty for none
    } cases[] = {
        {"a list as written", whole, 0, ""},
        {"an empty list", "", 0, ""},
        {"random bytes", randomBytes, 0, "(3000 bytes, line 1"},
        {"cut in a line", whole.substr(0, 28), 0, "line 3 without its line end: \"ok = 2300\""},
        {"30 MB", "", 30u << 20, "(31457280 bytes, far more than a list holds)"},
        {"a byte-order mark", "\xEF\xBB\xBF" + whole, 0, ""},
        {"a quote in a line", "[Home]\nsay \"hi\" = 1 2\n", 0, "line 2: \"say \\\"hi\\\" = 1 2\")"},
        {"a word for an id", "[Home]\nmask = 20o0\n", 0, "line 2: \"mask = 20o0\""},
        {"no entry", "[Home]\nmask = \n", 0, "line 2"},
        {"an empty line", "[Home]\n\nmask = 2000\n", 0, "line 2: \"\""},
    };
    for (const auto& c : cases) {
      CAPTURE(c.what);
      list.clear();
      writeText(path, c.content);
      if (c.sparse != 0) REQUIRE(truncate(path.c_str(), static_cast<off_t>(c.sparse)) == 0);
      LogCapture log("cUtWidget", LEV_WARNING);
      const bool inOrder = list.checkStoredFile();
      const std::vector<std::string> logged = log.lines();
      CHECK(inOrder == c.logged.empty());
      if (c.logged.empty()) {
        CHECK(logged.empty());
        CHECK(readText(path) == c.content);
        continue;
      }
      REQUIRE(logged.size() == 1);
      CHECK(logged.front().find(path + " is no object-id list ") != std::string::npos);
      CHECK(logged.front().find(c.logged) != std::string::npos);
      CHECK(readText(path).empty());  // the list as it stands: nothing registered yet
      // Later registrations are written whole by the save at the end of the start.
      list.setMaskId("Home", 2000);
      REQUIRE(list.save());
      CHECK(readText(path) == "[Home]\nmask = 2000\n");
      CHECK(GuiObjectIdList::damageOf(readText(path)).empty());
    }
    std::filesystem::remove(path);
    CHECK(list.checkStoredFile());  // none yet: in order
    CHECK_FALSE(pathExists(path));
    list.clear();
  }
}
