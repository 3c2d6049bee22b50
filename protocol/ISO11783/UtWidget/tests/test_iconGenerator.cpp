// The icon generator refuses descriptions that break a rule of the icon set, naming each fault, and writes nothing then.
#include <doctest/doctest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/testFolder.h"

namespace {

// Runs icongen on the description; its exit status, and what it printed in output.
int generate(TestFolder& folder, const std::string& description, std::string& output) {
  const std::string file = folder.file("iconset.txt");
  writeText(file, description);
  const std::string log = folder.file("log.txt");
  const std::string command = std::string(NOZZLE_ICONGEN) + " " + file + " --source " + folder.file("out.cpp") +
                              " --ids " + folder.file("out.h") + " > " + log + " 2>&1";
  const int status = std::system(command.c_str());
  output = readText(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  REQUIRE(at != std::string::npos);
  return text.replace(at, from.size(), to);
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the icon generator names every broken rule of the set and writes nothing") {
    const std::string set = readText(NOZZLE_ICONSET);
    REQUIRE(!set.empty());
    const struct {
      const char* what;
      std::string description;
      std::string fault;
    } cases[] = {
        {"an id without icon", replaced(set, "icon 210 nextPage : tile nextChevrons\n", ""),
         "id 210 has no icon"},
        {"an id outside the set", set + "icon 3 extra : tile home:silver\n", "id 3 is not an id of the set"},
        {"a size row of the wrong count", replaced(set, "size 20x10 24x12 36x18 48x24 60x30 : 65-68",
                                                     "size 20x10 24x12 36x18 48x24 60x30 : 65-67\n"
                                                     "size 20x20 24x24 36x36 48x48 60x60 : 68"),
         "has 3 icons instead of 4"},
        {"variants off the ratio", replaced(set, "size 6x6 8x8 12x12 16x16 20x20 : 48-51", "size 6x6 8x8 12x12 18x18 20x20 : 48-51"),
         "sizes 6x6 8x8 12x12 18x18 20x20 are no row of the set"},
        {"a transparency colour moved", replaced(set, "transparent 12 : 26", "transparent 1 : 26"),
         "the transparent icons do not have the set's transparency colours and counts"},
        {"two icons alike", replaced(set, "icon 210 nextPage : tile nextChevrons", "icon 210 nextPage : tile home:silver"),
         "looks exactly like another icon"},
        {"a transparent icon without its colour", replaced(set, "icon 26 envelopeSmall\n  fill red", "icon 26 envelopeSmall\n  fill white"),
         "icon 26 is transparent but shows no pixel of its transparency colour"},
        {"an unknown glyph", replaced(set, "icon 210 nextPage : tile nextChevrons", "icon 210 nextPage : tile nothing"),
         "unknown glyph 'nothing'"},
    };
    TestFolder folder;
    std::string output;
    REQUIRE(generate(folder, set, output) == 0);
    CHECK(output.find("420 icons, 2100 variants") != std::string::npos);
    for (const auto& c : cases) {
      CAPTURE(c.what);
      writeText(folder.file("out.cpp"), "");
      CHECK(generate(folder, c.description, output) == 1);
      CHECK(output.find(c.fault) != std::string::npos);
      CHECK(readText(folder.file("out.cpp")).empty());
      if (output.find(c.fault) == std::string::npos) MESSAGE(output);
    }
  }
}
