// Tests of the stored text of the controller's persistent values and arrays.
#include <doctest/doctest.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/tests/logCapture.h"

#include "base/src/settings/persistentValue.h"
#include "controller/base/src/settings/persistentArray.h"
#include "tests/support/testFolder.h"

namespace {

// The content an object leaves in its file once it is destroyed (which writes what is pending).
template <typename Object, typename Fill>
std::string storedText(const std::string& name, Fill fill) {
  std::string path;
  {
    Object object(name, typename Object::value_type{}, 0, 0);
    fill(object);
    path = object.filePath();
  }
  return readText(path);
}

template <typename T>
struct ArrayOf : PersistentArray<T> {
  using value_type = T;
  using PersistentArray<T>::PersistentArray;
};

template <typename T>
void prepare(const std::string& name, const std::string& content) {
  std::string path;
  {
    PersistentArray<T> probe(name, T{}, 0, 0);
    path = probe.filePath();
  }
  writeText(path, content);
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("persistent values of the controller read their stored text") {
  struct Case {
    const char* stored;
    bool flag;
    unsigned number;
  };
  // Defaults: true and 77; a text that is not wholly a value gives the default.
  const std::vector<Case> cases = {
      {"1", true, 1}, {"0", false, 0}, {"yes", true, 77}, {"3000\n", true, 3000}, {"abc", true, 77}, {"12abc", true, 77},
  };
  for (const Case& c : cases) {
    CAPTURE(c.stored);
    std::string flagPath;
    std::string numberPath;
    {
      PersistentValue<bool> flag("TestFlag", true, 0, 0);
      PersistentValue<unsigned int> number("TestCount", 77, 0, 0);
      flagPath = flag.filePath();
      numberPath = number.filePath();
    }
    writeText(flagPath, c.stored);
    writeText(numberPath, c.stored);
    PersistentValue<bool> flag("TestFlag", true, 0, 0);
    PersistentValue<unsigned int> number("TestCount", 77, 0, 0);
    CHECK(flag.get() == c.flag);
    CHECK(number.get() == c.number);
  }
  // Values are written as digits, a flag as 0 or 1, and a set of the same value writes again.
  std::string path;
  {
    PersistentValue<bool> flag("TestFlag", true, 0, 0);
    flag.set(false);
    path = flag.filePath();
  }
  CHECK(readText(path) == "0");
  writeText(path, "1");
  {
    PersistentValue<bool> flag("TestFlag", false, 0, 0);
    REQUIRE(flag.get());
    flag.set(true);
  }
  CHECK(readText(path) == "1");
}

TEST_CASE("a persistent array stores one line per element") {
  SUBCASE("setAt grows with default elements and equal values write nothing") {
    std::string path;
    {
      PersistentArray<unsigned short> counts("TestCounts", 0, 0, 0);
      path = counts.filePath();
      counts.setAt(5, 3, true);
      CHECK(counts.size() == 4);
      CHECK(counts.at(9) == 0);
      CHECK(counts.size() == 4);  // reading beyond the end does not grow it
    }
    CHECK(readText(path) == "0\n0\n0\n5\n");
    writeText(path, " 9\n");  // a write would make it "9\n"
    {
      PersistentArray<unsigned short> counts("TestCounts", 0, 0, 0);
      counts.setAt(0, 7, true);  // the default beyond the end: nothing changes
      counts.setAt(9, 0, true);  // the value it holds: nothing changes
      CHECK(counts.size() == 1);
    }
    CHECK(readText(path) == " 9\n");
    std::remove(path.c_str());
    {
      PersistentArray<unsigned short> counts("TestCounts", 0, 0, 0);
      counts.clear();  // empty already: no write
    }
    CHECK_FALSE(pathExists(path));
    {
      PersistentArray<unsigned short> counts("TestCounts", 0, 0, 0);
      counts[1] = 9;
      CHECK(unsigned(counts[1]) == 9);
    }
    CHECK(readText(path) == "0\n9\n");
  }

  SUBCASE("element texts") {
    CHECK(storedText<ArrayOf<double>>("TestDoubles", [](ArrayOf<double>& a) {
            a.setAt(0.1, 0, false);
            a.setAt(1234567, 1, false);
            a.setAt(0.00001, 2, false);
            a.setAt(0.123456789, 3, true);
          }) == "0.1\n1.23457e+06\n1e-05\n0.123457\n");
    CHECK(storedText<ArrayOf<std::vector<unsigned short>>>("TestLists", [](ArrayOf<std::vector<unsigned short>>& a) {
            a.setAt({12, 0, 7}, 0, false);
            a.setAt({}, 2, false);  // equal to the default: nothing
            a.setAt({3}, 1, true);
          }) == "12|0|7|\n3|\n");
  }

  SUBCASE("reading back") {
    prepare<double>("TestDoubles", "0.123457\n-4\n1.23457e+06\n1e-05\n");
    PersistentArray<double> doubles("TestDoubles", -1.0, 0, 0);
    REQUIRE(doubles.size() == 4);
    CHECK(doubles.at(0) == doctest::Approx(0.123457));
    CHECK(doubles.at(1) == -4.0);
    CHECK(doubles.at(3) == doctest::Approx(1e-05));

    prepare<std::vector<unsigned short>>("TestLists", "1|2|3|\n\n65535|0|\n");
    PersistentArray<std::vector<unsigned short>> lists("TestLists", {}, 0, 0);
    REQUIRE(lists.size() == 3);
    CHECK(lists.at(0) == std::vector<unsigned short>{1, 2, 3});
    CHECK(lists.at(1).empty());
    CHECK(lists.at(2) == std::vector<unsigned short>{65535, 0});
  }
}

// Writes the content as the array's file, builds the array and tells what it took, what it
// logged and what its file holds afterwards.
template <typename T>
struct Loaded {
  std::size_t size = 0;
  std::vector<std::string> logged;
  std::string file;
};

template <typename T>
Loaded<T> loadArray(const std::string& name, const std::string& content, uint64_t sparseSize = 0,
                    PersistentEmptyFile emptyFile = PersistentEmptyFile::silent) {
  std::string path;
  {
    PersistentArray<T> probe(name, T{}, 0, 0);
    path = probe.filePath();
  }
  writeText(path, content);
  if (sparseSize != 0) REQUIRE(truncate(path.c_str(), static_cast<off_t>(sparseSize)) == 0);
  Loaded<T> loaded;
  LogCapture log("cfilefunc", LEV_WARNING);
  {
    PersistentArray<T> array(name, T{}, 0, 0, emptyFile);
    loaded.size = array.size();
  }
  loaded.logged = log.lines();
  loaded.file = readText(path);
  return loaded;
}

TEST_CASE("an array after a byte-order mark is read and an empty file is the empty array") {
  const std::string mark = "\xEF\xBB\xBF";
  const Loaded<unsigned short> counts = loadArray<unsigned short>("TestMarkedCounts", mark + "3\n4\n");
  CHECK(counts.size == 2);
  CHECK(counts.logged.empty());
  const auto lists = loadArray<std::vector<unsigned short>>("TestMarkedLists", mark + "1|2|\n\n");
  CHECK(lists.size == 2);
  CHECK(lists.logged.empty());
  const Loaded<unsigned short> marked = loadArray<unsigned short>("TestMarkedCounts", mark + "\n");
  CHECK(marked.size == 0);
  CHECK(marked.logged.size() == 1);  // a mark before an empty line: no element of the type

  // Empty: silent for an array that is cleared in normal use, named for one that never is.
  for (const PersistentEmptyFile emptyFile : {PersistentEmptyFile::silent, PersistentEmptyFile::named}) {
    const bool named = emptyFile == PersistentEmptyFile::named;
    CAPTURE(named);
    const Loaded<unsigned short> empty = loadArray<unsigned short>("TestEmptyCounts", "", 0, emptyFile);
    CHECK(empty.size == 0);
    CHECK(empty.file.empty());
    REQUIRE(empty.logged.size() == (named ? 1u : 0u));
    if (named) CHECK(empty.logged.front().find("PersistentTestEmptyCounts is empty (0 bytes)") != std::string::npos);
  }
}

TEST_CASE("a damaged array file is refused whole, logged once and written again") {
  std::string randomBytes;
  std::mt19937 random(11);
  for (int i = 0; i < 100; ++i) randomBytes += static_cast<char>(random() & 0xFF);
  randomBytes += '\n';  // so that a line end alone does not decide
  struct Case {
    std::string what;
    std::string content;
    uint64_t sparse;
  };
  SUBCASE("counts") {
    const std::vector<Case> cases = {
        {"a sign", "-1\n", 0},          {"a plus sign", "+3\n", 0},     {"letters after a number", "3abc\n", 0},
        {"beyond the range", "70000\n", 0}, {"letters", "abc\n", 0},  {"cut", "3\n4", 0},
        {"an empty line", "3\n\n", 0},      {"random bytes", randomBytes, 0}, {"a huge file", "", 30u << 20},
    };
    for (const Case& c : cases) {
      CAPTURE(c.what);
      const Loaded<unsigned short> loaded = loadArray<unsigned short>("TestDamagedCounts", c.content, c.sparse);
      CHECK(loaded.size == 0);
      REQUIRE(loaded.logged.size() == 1);
      CHECK(loaded.logged.front().find("could not read an array from ") != std::string::npos);
      CHECK(loaded.logged.front().find("PersistentTestDamagedCounts") != std::string::npos);
      CHECK(loaded.file.empty());
      // Written again, the file reads back without a word.
      const Loaded<unsigned short> again = loadArray<unsigned short>("TestDamagedCounts", loaded.file);
      CHECK(again.logged.empty());
    }
  }
  SUBCASE("lists of counts") {
    const std::vector<Case> cases = {
        {"signs", "-1|-1|\n", 0},       {"cut in a line", "1|2|3|\n4|5", 0}, {"no last bar", "1|2|3\n", 0},
        {"a letter", "4|x|5|\n", 0},    {"an empty count", "4||5|\n", 0},     {"beyond the range", "70000|\n", 0},
        {"random bytes", randomBytes, 0}, {"a huge file", "", 1u << 20},
    };
    for (const Case& c : cases) {
      CAPTURE(c.what);
      const auto loaded = loadArray<std::vector<unsigned short>>("TestDamagedLists", c.content, c.sparse);
      CHECK(loaded.size == 0);
      CHECK(loaded.logged.size() == 1);
      CHECK(loaded.file.empty());
    }
  }
  SUBCASE("numbers") {
    const std::vector<Case> cases = {
        {"letters after a number", "0.5abc\n", 0}, {"letters", "x\n", 0}, {"cut", "0\n0\n1", 0},
        {"beyond the range", "1e999\n", 0},       {"random bytes", randomBytes, 0},
    };
    for (const Case& c : cases) {
      CAPTURE(c.what);
      const Loaded<double> loaded = loadArray<double>("TestDamagedNumbers", c.content, c.sparse);
      CHECK(loaded.size == 0);
      CHECK(loaded.logged.size() == 1);
      CHECK(loaded.file.empty());
    }
  }
}

}  // TEST_SUITE
