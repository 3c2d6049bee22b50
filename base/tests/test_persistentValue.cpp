// Tests of the persistent values.
#include <doctest/doctest.h>

#include <random>
#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/settings/persistentValue.h"
#include "base/tests/logCapture.h"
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
    // Only a text that is wholly a number of the type is taken; any other is logged and the file
    // written again with the value in force.
    std::string randomBytes;
    std::mt19937 random(5);
    for (int i = 0; i < 3072; ++i) randomBytes += static_cast<char>(random() & 0xFF);
    const struct {
      std::string stored;
      unsigned short value;
    } cases[] = {{" 300\n", 300}, {"junk", 254},   {"70000", 254}, {"   ", 254},
                 {"12abc", 254},   {"-5", 254},     {"+7", 254},    {randomBytes, 254}};
    for (const auto& c : cases) {
      CAPTURE(c.stored);
      writeText(path, c.stored);
      LogCapture log("cfilefunc", LEV_WARNING);
      {
        PersistentValue<unsigned short> value("TestNumber", 254, 0, 0);
        CHECK(value.get() == c.value);
      }
      const std::vector<std::string> logged = log.lines();
      const bool taken = c.value != 254;
      CHECK(readText(path) == (taken ? c.stored : "254"));
      CHECK(logged.size() == (taken ? 0u : 1u));
      if (!taken) CHECK(logged.front().find("could not read a value from " + path) != std::string::npos);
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
