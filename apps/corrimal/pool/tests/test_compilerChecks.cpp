// The pool compiler on small descriptions: each build-time check fails with its message, file and line.
#include <doctest/doctest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolPictures.h"

using namespace PoolCompiler;

namespace {

// A folder with a master file, one group file, a contract and a German source.
class Fixture {
public:
  Fixture() {
    char name[] = "/tmp/poolc-test-XXXXXX";
    const char* made = mkdtemp(name);
    REQUIRE(made != nullptr);
    mDir = made;
  }
  ~Fixture() { std::filesystem::remove_all(mDir); }

  const std::string& dir() const { return mDir; }
  void write(const std::string& file, const std::string& text) const { std::ofstream(mDir + "/" + file) << text; }

  // Compiles the group (lines as given) with the contract; every error, or the reader's one.
  Errors compile(const std::string& group, const std::string& contract = "",
                 const std::string& german = "font_type: 0\ntexts:\n2\tHallo\n") const {
    write("pool.xml", "<pool><include file=\"screens.xml\"/></pool>\n");
    write("screens.xml", group);
    write("contract.txt", "language-fonts 23003\n" + contract);
    write("xlate-de.txt", german);
    Errors errors;
    try {
      Description d = readDescription(mDir + "/pool.xml");
      const Contract c = readContract(mDir + "/contract.txt");
      const std::vector<Language> languages = {readLanguage(mDir + "/xlate-de.txt")};
      encodeRecords(d, errors);
      markSoftKeyArea(d);
      checkDescription(d, c, languages, errors);
    } catch (const DescriptionError& e) {
      errors.push_back(e);
    }
    return errors;
  }

private:
  std::string mDir;
};

// A valid pool: one mask with a translated text, a soft-key mask with one key, the working set.
std::string group(const std::string& dataArea, const std::string& keyArea = "") {
  return "<group>\n"
         "  <fontattributes id=\"23003\" font_size=\"0\"/>\n"
         "  <stringvariable id=\"22002\" slot=\"2\" value=\"Hello\"/>\n"
         "  <datamask id=\"1001\" soft_key_mask=\"4000\">\n"
         "    <outputstring id=\"11001\" pos_x=\"0\" pos_y=\"0\" width=\"60\" height=\"8\" font_attributes=\"23003\""
         " variable_reference=\"22002\"/>\n" +
         dataArea +
         "  </datamask>\n"
         "  <softkeymask id=\"4000\"><key id=\"5001\" key_code=\"1\"/></softkeymask>\n" +
         keyArea + "  <workingset id=\"0\" active_mask=\"1001\"><language code=\"en\"/></workingset>\n</group>\n";
}

// The errors one a line, for the failure report.
std::string listed(const Errors& errors) {
  std::string all;
  for (const DescriptionError& e : errors) all += e.text() + "\n";
  return all;
}

}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("a valid description compiles without errors and puts the keys in the soft-key area") {
    Fixture f;
    const Errors errors = f.compile(group(""));
    CHECK_MESSAGE(errors.empty(), listed(errors));
  }

  TEST_CASE("each check names its fault with the description file and line") {
    struct Case {
      const char* what;
      std::string dataArea;  // inserted into mask 1001 at line 6
      std::string keyArea;   // inserted after the soft-key mask at line 8
      std::string contract;
      const char* message;
      int line;  // 0: any line
    };
    const std::vector<Case> cases = {
        {"duplicated id", "    <outputrectangle id=\"11001\" width=\"1\" height=\"1\" line_attributes=\"24005\"/>\n", "", "",
         "defined twice", 6},
        {"id in the run-time range", "    <outputline id=\"50001\" width=\"1\" height=\"1\" line_attributes=\"24005\"/>\n", "",
         "", "outside 256..49999", 6},
        {"referenced but missing", "    <outputline id=\"13001\" width=\"1\" height=\"1\" line_attributes=\"24005\"/>\n", "", "",
         "does not define", 6},
        {"reference of a type the field cannot take",
         "    <outputstring id=\"11002\" width=\"6\" height=\"8\" font_attributes=\"22002\" value=\"x\"/>\n", "", "",
         "a type it cannot take", 6},
        {"child of a type the parent cannot hold", "    <include_object id=\"4000\" pos_x=\"0\" pos_y=\"0\"/>\n", "", "",
         "cannot hold", 6},
        {"field value beyond its width", "    <container id=\"3001\" width=\"70000\" height=\"1\"/>\n", "", "",
         "outside 0..65535", 6},
        {"attribute the type does not have", "    <container id=\"3001\" width=\"1\" height=\"1\" colour=\"red\"/>\n", "",
         "", "has no attribute colour", 6},
        {"object outside its parent", "    <container id=\"3001\" pos_x=\"150\" pos_y=\"0\" width=\"60\" height=\"10\"/>\n",
         "", "", "lies outside Data Mask 1001", 6},
        {"line box without height", "    <outputline id=\"13001\" width=\"10\" height=\"0\" line_attributes=\"24005\"/>\n",
         "  <lineattributes id=\"24005\"/>\n", "", "a straight line is 1", 6},
        {"type beyond version 2", "    <outputlist id=\"3001\"/>\n", "", "", "needs VT version 4", 6},
        {"a macro of the design's own", "    <macro id=\"3001\"/>\n", "", "", "no macros", 6},
        {"vertical justification", "    <outputstring id=\"11002\" width=\"6\" height=\"8\" font_attributes=\"23003\" justification=\"4\" value=\"x\"/>\n",
         "", "", "vertical justification", 6},
        {"text wider than its field",
         "    <outputstring id=\"11002\" width=\"12\" height=\"8\" font_attributes=\"23003\" value=\"abc\"/>\n", "", "",
         "wide in font 23003", 0},
        {"slot repeated", "", "  <stringvariable id=\"22003\" slot=\"2\" value=\"again\"/>\n", "", "slot 2 repeats", 0},
        {"runtime variable in a slot", "", "  <stringvariable id=\"22038\" slot=\"38\" value=\"ip\"/>\n",
         "not-slots 22038\n", "written at run time", 0},
        {"soft-key area not last", "", "  <outputline id=\"13001\" width=\"1\" height=\"1\" line_attributes=\"24005\"/>\n"
                                       "  <lineattributes id=\"24005\"/>\n  <datamask id=\"1002\"/>\n",
         "", "the soft-key area is not last", 0},
        {"named id missing", "", "", "require container 3333\n", "needs Container 3333", 2},
        {"named id of another type", "", "", "require container 1001\n", "not a Data Mask", 4},
        {"pre-scaled id missing", "", "", "prescaled 3400\n", "pre-scaled object 3400 is missing", 2},
        {"never-scaled id missing", "", "", "neverscaled 13003\n", "never-scaled object 13003 is missing", 2},
        {"slot row on another variable", "", "", "slot 2 22003\n", "slot 2 must name String Variable 22003", 2},
        {"key code 0 without acknowledging", "", "  <softkeymask id=\"4001\"><key id=\"5002\" key_code=\"0\"/></softkeymask>\n",
         "", "key code 0", 8},
        {"acknowledge key outside an alarm mask", "",
         "  <softkeymask id=\"4001\"><key id=\"5002\" key_code=\"0\" acknowledge=\"yes\"/></softkeymask>\n", "",
         "only on the soft-key masks of alarm masks", 8},
        {"key text in a data-mask font", "",
         "  <key id=\"5002\" key_code=\"2\">\n    <outputstring id=\"11003\" width=\"58\" height=\"8\" font_attributes=\"23003\""
         " value=\"x\"/>\n  </key>\n",
         "", "lies in the data-mask area", 9},
        {"soft-key mask shown with no mask", "", "  <softkeymask id=\"4001\" shown_with=\"4000\"/>\n", "",
         "no data or alarm mask", 8},
        {"soft-key mask without the home pointer first", "", "  <objectpointer id=\"27013\" value=\"5001\"/>\n",
         "home-pointer 27013\n", "starts with the home pointer", 7},
        {"translated text outside the language fonts",
         "    <outputstring id=\"11002\" width=\"60\" height=\"8\" font_attributes=\"23004\" variable_reference=\"22002\"/>\n",
         "  <fontattributes id=\"23004\" font_size=\"0\"/>\n", "", "not one of the fonts", 6},
        {"program-drawn key with a picture", "",
         "  <key id=\"5002\" key_code=\"2\">\n    <picturegraphic id=\"20900\" width=\"8\" actual_width=\"8\" actual_height=\"8\">"
         "<draw>fill</draw></picturegraphic>\n  </key>\n",
         "bare-keys 5002\n", "holds no picture", 9},
    };
    for (const Case& c : cases) {
      const std::string what = c.what;
      CAPTURE(what);
      Fixture f;
      const Errors errors = f.compile(group(c.dataArea, c.keyArea), c.contract);
      REQUIRE_FALSE(errors.empty());
      bool found = false;
      for (const DescriptionError& e : errors) {
        if (e.message.find(c.message) == std::string::npos) continue;
        found = true;
        CAPTURE(e.text());
        CHECK((e.where.file.find("screens.xml") != std::string::npos || e.where.file.find("contract.txt") != std::string::npos));
        if (c.line) CHECK(e.where.line == c.line);
      }
      CAPTURE(errors.front().text());
      CHECK(found);
    }
  }

  TEST_CASE("a translation that does not fit its field or is missing fails in its source's line") {
    Fixture f;
    Errors errors = f.compile(group(""), "", "font_type: 0\ntexts:\n2\tDieser Text ist zu lang\n");
    REQUIRE_MESSAGE(errors.size() == 1, listed(errors));
    CHECK(errors[0].where.file.find("xlate-de.txt") != std::string::npos);
    CHECK(errors[0].where.line == 3);
    CHECK(errors[0].message.find("(de) is 138 wide") != std::string::npos);

    errors = f.compile(group(""), "", "font_type: 0\ntexts:\n3\tandere\n");
    REQUIRE_MESSAGE(errors.size() == 1, listed(errors));
    CHECK(errors[0].message.find("slot 2 (22002) has no text") != std::string::npos);
  }

  TEST_CASE("wrapped texts fit by lines of whole words") {
    Fixture f;
    std::string pool = group("    <outputstring id=\"11002\" width=\"30\" height=\"16\" font_attributes=\"23003\" options=\"2\""
                             " variable_reference=\"22003\"/>\n");
    pool.insert(pool.find("  <datamask"), "  <stringvariable id=\"22003\" slot=\"3\" value=\"one two\"/>\n");
    // Two lines of at most five characters hold "one two", not three words.
    Errors errors = f.compile(pool, "", "font_type: 0\ntexts:\n2\tHallo\n3\teins zwei drei\n");
    REQUIRE_MESSAGE(errors.size() == 1, listed(errors));
    CHECK(errors[0].message.find("(de) takes 3 lines") != std::string::npos);
    errors = f.compile(pool, "", "font_type: 0\ntexts:\n2\tHallo\n3\teins zwei\n");
    CHECK_MESSAGE(errors.empty(), listed(errors));
  }

  TEST_CASE("malformed XML and bad repeats are reported at their line") {
    Fixture f;
    Errors errors = f.compile("<group>\n  <container id=\"3001\" width=\"1\" height=\"1\">\n</group>\n");
    REQUIRE_MESSAGE(errors.size() == 1, listed(errors));
    CHECK(errors[0].message.find("XML") != std::string::npos);
    errors = f.compile("<group>\n  <repeat var=\"i\" from=\"1\" to=\"2\">\n    <container id=\"{3000+j}\" width=\"1\" height=\"1\"/>\n  </repeat>\n</group>\n");
    REQUIRE_MESSAGE(errors.size() == 1, listed(errors));
    CHECK(errors[0].where.line == 3);
    CHECK(errors[0].message.find("cannot evaluate") != std::string::npos);
  }

  TEST_CASE("repeats expand ids and positions and texts") {
    Fixture f;
    const std::string rows =
        "    <repeat var=\"i\" from=\"0\" to=\"2\">\n"
        "      <outputnumber id=\"{12000+i}\" pos_x=\"{10*i}\" pos_y=\"20\" width=\"8\" height=\"8\" font_attributes=\"23003\" value=\"{i*i}\"/>\n"
        "    </repeat>\n";
    const Errors errors = f.compile(group(rows));
    CHECK_MESSAGE(errors.empty(), listed(errors));
    const Description d = readDescription(f.dir() + "/pool.xml");
    const Object* last = d.find(12002);
    REQUIRE(last != nullptr);
    CHECK(last->attr("value")->value == "4");
    const Object* mask = d.find(1001);
    REQUIRE(mask->children.size() == 4);
    CHECK(mask->children[3].x == 20);
    CHECK(mask->children[3].where.line == 7);
  }

  TEST_CASE("pictures are drawn from their commands and packed one bit a pixel with rows padded to bytes") {
    const Raster r = drawPicture(10, 3, "box 0 0 10 1\npen white\nbox 9 0 1 1\npen black\nline 0 2 9 2", SourcePos{"x", 1});
    // Black is 0 and white 1: row 0 black but its last pixel, row 1 white, row 2 black.
    CHECK(packMonochrome(r) == std::vector<uint8_t>{0x00, 0x40, 0xFF, 0xC0, 0x00, 0x00});
    CHECK_THROWS_AS(drawPicture(8, 8, "circle 1 2", SourcePos{"x", 1}), DescriptionError);
    try {
      drawPicture(8, 8, "fill\nsquiggle 1 2", SourcePos{"pic.xml", 10});
    } catch (const DescriptionError& e) {
      CHECK(e.where.line == 12);
      CHECK(e.message.find("unknown command") != std::string::npos);
    }
  }
}
