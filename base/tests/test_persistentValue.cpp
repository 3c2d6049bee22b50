// Tests of the persistent values.
#include <doctest/doctest.h>

#include <random>
#include <string>
#include <unistd.h>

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

  TEST_CASE("a stored value is taken only when a setter could have stored it") {
    // The owner's check stands for its setters' range: 10..500 with the default 100.
    const PersistentValue<unsigned int>::Refusal range = [](const unsigned int& v) {
      return v >= 10 && v <= 500 ? std::string() : std::string("outside 10..500");
    };
    std::string path;
    {
      PersistentValue<unsigned int> probe("TestChecked", 100, 0, 0, range);
      path = probe.filePath();
    }
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
      std::string what;
      std::string stored;
      unsigned int value;
      std::string logged;  // part of the one log line, empty for none
    } cases[] = {
        {"a value in range", "300", 300, ""},
        {"a byte-order mark before the value", mark + "300\n", 300, ""},
        {"empty", "", 100, "(0 bytes, empty); writing it again with 100"},
        {"cut below the range", "3", 100, "could not take the value 3 from " + path + " (outside 10..500)"},
        {"beyond the range", "3000", 100, "could not take the value 3000 from "},
        {"only a byte-order mark", mark, 100, "could not read a value from "},
        {"a mark inside the value", "3" + mark + "00", 100, "could not read a value from "},
        {"another type", "3.5", 100, "(3 bytes, \"3.5\")"},
        {"a flag's text", "true", 100, "could not read a value from "},
        {"a quoted number", "\"7\"", 100, "(3 bytes, \"\\\"7\\\"\")"},
    };
    for (const auto& c : cases) {
      CAPTURE(c.what);
      writeText(path, c.stored);
      LogCapture log("cfilefunc", LEV_WARNING);
      {
        PersistentValue<unsigned int> value("TestChecked", 100, 0, 0, range);
        CHECK(value.get() == c.value);
      }
      const std::vector<std::string> logged = log.lines();
      if (c.logged.empty()) {
        CHECK(logged.empty());
        CHECK(readText(path) == c.stored);  // a value taken is not written again
        continue;
      }
      REQUIRE(logged.size() == 1);
      CHECK(logged.front().find(path) != std::string::npos);
      CHECK(logged.front().find(c.logged) != std::string::npos);
      CHECK(readText(path) == "100");
    }

    // An empty file is how the empty text is stored, and a flag is read after a mark as well.
    std::string textPath;
    std::string flagPath;
    {
      PersistentValue<std::string> text("TestCheckedText", "fallback", 0, 0);
      PersistentValue<bool> flag("TestCheckedFlag", false, 0, 0);
      textPath = text.filePath();
      flagPath = flag.filePath();
    }
    writeText(textPath, "");
    writeText(flagPath, mark + "1");
    {
      LogCapture log("cfilefunc", LEV_WARNING);
      {
        PersistentValue<std::string> text("TestCheckedText", "fallback", 0, 0);
        PersistentValue<bool> flag("TestCheckedFlag", false, 0, 0);
        CHECK(text.get() == "fallback");
        CHECK(flag.get());
      }
      CHECK(log.lines().empty());
    }
    writeText(textPath, mark + "two words");
    writeText(flagPath, "");
    LogCapture log("cfilefunc", LEV_WARNING);
    {
      PersistentValue<std::string> text("TestCheckedText", "fallback", 0, 0);
      PersistentValue<bool> flag("TestCheckedFlag", true, 0, 0);
      CHECK(text.get() == "two words");
      CHECK(flag.get());
    }
    const std::vector<std::string> logged = log.lines();
    REQUIRE(logged.size() == 1);
    CHECK(logged.front().find(flagPath + " (0 bytes, empty)") != std::string::npos);
    CHECK(readText(flagPath) == "1");
  }

  TEST_CASE("a value file far larger than any value is refused unread and its memory not kept") {
    std::string numberPath;
    std::string textPath;
    {
      PersistentValue<unsigned int> number("TestHuge", 15000, 0, 0);
      PersistentValue<std::string> text("TestHugeText", "kept", 0, 0);
      numberPath = number.filePath();
      textPath = text.filePath();
    }
    // Blanks around a number are allowed, so a blank-padded number at the bound is still one.
    const std::string padded = std::string(4095, ' ') + "7";
    const struct {
      std::string what;
      std::string path;
      uint64_t size;  // a sparse file of that size when the content is empty
      std::string content;
      std::string expected;  // the file afterwards
    } cases[] = {
        {"30 MB of a number file", numberPath, 30u << 20, "", "15000"},
        {"one byte past the bound", numberPath, 0, padded + " ", "15000"},
        {"a padded number at the bound", numberPath, 0, padded, padded},
        {"a megabyte of a text value", textPath, 1u << 20, "", "kept"},
    };
    for (const auto& c : cases) {
      CAPTURE(c.what);
      unlink(numberPath.c_str());
      unlink(textPath.c_str());
      if (c.size != 0) {
        writeText(c.path, "");
        REQUIRE(truncate(c.path.c_str(), static_cast<off_t>(c.size)) == 0);
      } else {
        writeText(c.path, c.content);
      }
      LogCapture log("cfilefunc", LEV_WARNING);
      const bool refused = c.expected != c.content;
      {
        PersistentValue<unsigned int> number("TestHuge", 15000, 0, 0);
        PersistentValue<std::string> text("TestHugeText", "kept", 0, 0);
        CHECK(number.get() == (c.what == "a padded number at the bound" ? 7u : 15000u));
        CHECK(text.get() == "kept");
        // What a refused file held is not kept in memory, neither read nor as spare room.
        CHECK(number.getData().capacity() < 8192);
        CHECK(text.getData().capacity() < 8192);
      }
      CHECK(readText(c.path) == c.expected);
      const std::vector<std::string> logged = log.lines();
      REQUIRE(logged.size() == (refused ? 1u : 0u));
      if (refused && c.size != 0) {
        CHECK(logged.front().find("could not read a value from " + c.path + " (" + std::to_string(c.size) +
                                  " bytes, far more than a value holds)") != std::string::npos);
      }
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
