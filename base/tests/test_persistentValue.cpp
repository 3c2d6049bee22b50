// Tests of the persistent values.
#include <doctest/doctest.h>

#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/settings/persistentValue.h"
#include "tests/support/testFolder.h"

TEST_SUITE("base") {
  TEST_CASE("a persistent text comes back whole after a restart") {
    std::string path;
    {
      PersistentValue<std::string> value("TestText", "fallback", 100, 10000);
      CHECK(value.get() == "fallback");
      value.set("two words\nand a line");
      path = value.filePath();
    }
    CHECK(readText(path) == "two words\nand a line");
    {
      PersistentValue<std::string> value("TestText", "fallback", 100, 10000);
      CHECK(value.get() == "two words\nand a line");
      PersistentValue<std::string> twin("TestText", "other", 100, 10000);  // same name, same file
      CHECK(twin.get() == "two words\nand a line");
      value.set("");
    }
    PersistentValue<std::string> value("TestText", "fallback", 100, 10000);
    CHECK(value.get() == "fallback");  // an empty stored text gives the default
  }

  TEST_CASE("persistent numbers read back as numbers or fall back to the default") {
    std::string path;
    {
      PersistentValue<unsigned short> value("TestNumber", 254, 0, 0);
      CHECK(value.get() == 254);
      value.set(300);
      path = value.filePath();
    }
    CHECK(readText(path) == "300");
    {
      PersistentValue<unsigned short> value("TestNumber", 254, 0, 0);
      CHECK(value.get() == 300);
    }
    for (const char* stored : {"junk", "70000", "   "}) {
      writeText(path, stored);
      PersistentValue<unsigned short> value("TestNumber", 254, 0, 0);
      CAPTURE(stored);
      CHECK(value.get() == 254);
    }
  }

  TEST_CASE("a persistent value takes new values through its change slot") {
    std::string path;
    {
      libbase::Signal<std::string> entered;
      PersistentValue<std::string> value("TestSlot", "", 100, 10000);
      entered.connect(&value.changeSlot());
      entered.emit("from the signal");
      CHECK(value.get() == "from the signal");
      path = value.filePath();
    }
    CHECK(readText(path) == "from the signal");
  }
}
