// Tests of the stored text of the controller's persistent values and arrays.
#include <doctest/doctest.h>

#include <string>
#include <vector>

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
    writeText(path, "marker");  // a write would replace it
    {
      PersistentArray<unsigned short> counts("TestCounts", 0, 0, 0);
      counts.setAt(0, 7, true);  // the default beyond the end: nothing changes
      CHECK(counts.size() == 0);  // "marker" is a last line without its line end
      counts.clear();             // empty already: no write
    }
    CHECK(readText(path) == "marker");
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
    prepare<double>("TestDoubles", "0.123457\n4\nx\n6");
    PersistentArray<double> doubles("TestDoubles", -1.0, 0, 0);
    CHECK(doubles.size() == 3);  // the last line has no line end
    CHECK(doubles.at(0) == doctest::Approx(0.123457));
    CHECK(doubles.at(2) == -1.0);  // unreadable: the default element

    prepare<std::vector<unsigned short>>("TestLists", "1|2|3\n1|2|3|\n\n4|x|5|\n70000|\n");
    PersistentArray<std::vector<unsigned short>> lists("TestLists", {}, 0, 0);
    REQUIRE(lists.size() == 5);
    CHECK(lists.at(0) == std::vector<unsigned short>{1, 2});
    CHECK(lists.at(1) == std::vector<unsigned short>{1, 2, 3});
    CHECK(lists.at(2).empty());
    CHECK(lists.at(3) == std::vector<unsigned short>{4});  // reading ends at the letter
    CHECK(lists.at(4).empty());
  }
}

}  // TEST_SUITE
