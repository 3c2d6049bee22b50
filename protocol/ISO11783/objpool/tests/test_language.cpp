// Language file: header check flags, truncated and hostile files, the text block in blocks, registration, selection, texts by slot and language records.
#include <doctest/doctest.h>

#include <cstring>
#include <string>

#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"
#include "protocol/ISO11783/objpool/tests/support/languageFiles.h"
#include "tests/support/testFolder.h"

using xlatetest::LanguageFile;

namespace {

constexpr uint16_t code(char a, char b) { return static_cast<uint16_t>(a | (b << 8)); }

TIsoFontSupport latinVt() { return TIsoFontSupport{0x3, false}; }
TIsoFontSupport fullVt() { return TIsoFontSupport{0xB7, true}; }  // 0, 1, 2, 4, 5, 7 and wide

bool parses(const std::string& file, const TIsoFontSupport& support, TXlateHeader* out = nullptr) {
  TXlateHeader header;
  const bool ok = xlateParseHeader(file.data(), file.size(), support, header);
  if (out != nullptr) *out = header;
  return ok;
}

std::string str(const uint8_t* text) { return text != nullptr ? reinterpret_cast<const char*>(text) : "<null>"; }

// Loads a text block from memory.
bool loadBlock(TXlateTexts& texts, const std::string& block) {
  size_t at = 0;
  return texts.Load(
      [&](uint8_t* bytes, uint32_t count) {
        if (at + count > block.size()) return false;
        std::memcpy(bytes, block.data() + at, count);
        at += count;
        return true;
      },
      static_cast<uint32_t>(block.size()));
}

// The module's state is process-wide: every test starts from English in its own folder, without a pool.
struct Module {
  Module() {
    xlateSetBasePath(folder.path());
    xlateLoad(nullptr, latinVt());
    xlateSelectLanguage(kXlateEnglish);
  }
  ~Module() {
    xlateLoad(nullptr, latinVt());
    xlateSelectLanguage(kXlateEnglish);
    xlateSetBasePath("");
  }
  // Writes a file into the module's folder.
  void write(const std::string& name, const std::string& bytes) const { writeText(folder / name, bytes); }
  TestFolder folder;
};

}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("a language header needs all six check flags") {
    const LanguageFile good;
    TXlateHeader header;
    REQUIRE(parses(good.bytes(), latinVt(), &header));
    CHECK(header.checkFlags == kXlateCheckAll);
    CHECK(header.textCount == 3);
    CHECK(header.FileVersion() == 10407);
    CHECK(std::string(header.time) == "2024-05-14 10:30:00");
    struct Case {
      const char* what;
      void (*change)(LanguageFile&);
      bool accepted;
    };
    const Case cases[] = {
        {"contents of another file", [](LanguageFile& f) { f.contents = "Velmora ISOBUS Lang"; }, false},
        {"font type the VT lacks", [](LanguageFile& f) { f.fontType = "7"; }, false},
        {"font type 263, whose low byte is 7", [](LanguageFile& f) { f.fontType = "263"; }, false},
        {"font type 1 with blanks before it", [](LanguageFile& f) { f.fontType = "  1"; }, true},
        {"negative font type", [](LanguageFile& f) { f.fontType = "-1"; }, false},
        {"wide texts on a VT without them", [](LanguageFile& f) { f.wideCount = "2"; }, false},
        {"major revision 2", [](LanguageFile& f) { f.major = "2"; }, false},
        {"implement name with more after it", [](LanguageFile& f) { f.implement = "Velmora Pulsara PX7720 rev B"; }, true},
        {"implement name of another product", [](LanguageFile& f) { f.implement = "Velmora Pulsara PX77"; }, false},
        {"system description of another system", [](LanguageFile& f) { f.system = "Other ISOBUS system"; }, false},
        {"no text block", [](LanguageFile& f) { f.withText = false; }, true},
        {"text block before the language", [](LanguageFile& f) { f.languageBeforeText = false; }, true},
    };
    for (const Case& c : cases) {
      LanguageFile file;
      c.change(file);
      CAPTURE(c.what);
      CHECK(parses(file.bytes(), latinVt()) == c.accepted);
    }
    LanguageFile wide;
    wide.wideCount = "2";
    CHECK(parses(wide.bytes(), fullVt()));
    LanguageFile greek;
    greek.fontType = "7";
    CHECK(parses(greek.bytes(), fullVt()));
    // A file without a LANGUAGE element never showed its flags.
    CHECK_FALSE(parses("<FILE><HEADER><CONTENTS>Velmora ISOBUS Language File</CONTENTS></HEADER></FILE>", fullVt()));
    CHECK_FALSE(parses("", fullVt()));
  }

  TEST_CASE("a language file cut anywhere before its end is refused") {
    LanguageFile file;
    file.text("Eins").text("Zwei").text("Drei");
    const std::string bytes = file.bytes();
    const size_t end = bytes.rfind("</FILE>") + 7;
    for (size_t length = 0; length < bytes.size(); ++length) {
      const std::string cut = bytes.substr(0, length);  // exact size, for the address sanitizer
      CAPTURE(length);
      CHECK(parses(cut, latinVt()) == (length >= end));
    }
  }

  TEST_CASE("the text block gives slots in order and leaves out a last text without its terminator") {
    TXlateTexts texts;
    REQUIRE(loadBlock(texts, std::string("Eins\0Zwei\0\0Vier", 15)));
    CHECK(texts.TextCount() == 3);
    CHECK(str(texts.Text(1)) == "Eins");
    CHECK(str(texts.Text(2)) == "Zwei");
    CHECK(str(texts.Text(3)).empty());
    CHECK(texts.Text(4) == nullptr);
    CHECK(texts.Text(0) == nullptr);
    CHECK(texts.Text(421) == nullptr);
    // Wide texts are measured as wide texts; a wide text cut off inside its units is left out.
    LanguageFile wide;
    wide.wide(u"\u0391\u03A9").text("x").wide(u"ab");
    const std::string cut = wide.texts.substr(0, wide.texts.size() - 1);
    REQUIRE(loadBlock(texts, cut));
    CHECK(texts.TextCount() == 2);
    CHECK(isostrLength(texts.Text(1)) == 2);
    CHECK(str(texts.Text(2)) == "x");
    REQUIRE(loadBlock(texts, ""));
    CHECK(texts.TextCount() == 0);
    CHECK(texts.IsLoaded());
  }

  TEST_CASE("a large text block is read in blocks and a text that crosses a block end is found whole") {
    // 40000 bytes, the second text crossing the first block's end at 16000.
    std::string block(15990, 'a');
    block.push_back('\0');
    std::string crossing(19, 'b');
    block += crossing + '\0';
    while (block.size() + 100 <= 39990) block += std::string(99, 'c') + '\0';
    block += std::string(40000 - block.size() - 1, 'd') + '\0';
    REQUIRE(block.size() == 40000);
    TXlateTexts texts;
    REQUIRE(loadBlock(texts, block));
    CHECK(texts.BlocksPlanned() == 4);
    CHECK(texts.BlockCount() == 3);
    CHECK(str(texts.Text(1)).size() == 15990);
    CHECK(str(texts.Text(2)) == crossing);
    CHECK(str(texts.Text(texts.TextCount())).find('d') == 0);
  }

  TEST_CASE("texts carried from block to block need more blocks than planned and all stay readable") {
    // Texts of 15000 bytes: each block ends inside the next text, so every block carries one.
    std::string block;
    for (char c = 'A'; c < 'A' + 40; ++c) block += std::string(14999, c) + '\0';
    TXlateTexts texts;
    REQUIRE(loadBlock(texts, block));
    CHECK(texts.BlockCount() > texts.BlocksPlanned());
    REQUIRE(texts.TextCount() == 40);
    for (uint32_t slot = 1; slot <= 40; ++slot) {
      const std::string text = str(texts.Text(slot));
      CAPTURE(slot);
      CHECK(text.size() == 14999);
      CHECK(text.front() == static_cast<char>('A' + slot - 1));
    }
  }

  TEST_CASE("a text of more than 16000 bytes or a short read fails the load and leaves nothing") {
    TXlateTexts texts;
    REQUIRE(loadBlock(texts, std::string("ok\0", 3)));
    CHECK_FALSE(loadBlock(texts, std::string("ok\0", 3) + std::string(16000, 'x') + '\0' + "after"));
    CHECK_FALSE(texts.IsLoaded());
    CHECK(texts.Text(1) == nullptr);
    // A text of exactly 16000 bytes with its terminator is the largest that fits a block.
    REQUIRE(loadBlock(texts, std::string("ok\0", 3) + std::string(15999, 'x') + '\0' + "after" + '\0'));
    CHECK(str(texts.Text(2)).size() == 15999);
    CHECK(str(texts.Text(3)) == "after");
    CHECK_FALSE(texts.Load([](uint8_t*, uint32_t) { return false; }, 10));
    CHECK_FALSE(texts.IsLoaded());
  }

  TEST_CASE("at most 421 texts are taken from a block") {
    std::string block;
    for (int i = 0; i < 500; ++i) block += std::to_string(i) + '\0';
    TXlateTexts texts;
    REQUIRE(loadBlock(texts, block));
    CHECK(texts.TextCount() == 421);
    CHECK(str(texts.Text(420)) == "419");
    CHECK(texts.Text(421) == nullptr);
  }

  TEST_CASE("languages are registered from the folder's valid files in any letter case") {
    Module module;
    ObjectPool pool(0, 10, true);
    auto* workingSet = new isoobjWorkingSet(&pool, 0, 1000, 1, true);
    CHECK_FALSE(xlateLoad(&pool, latinVt()));  // no file: only English
    CHECK(workingSet->GetLanguageCount() == 1);
    CHECK(workingSet->GetLanguageCode(0) == kXlateEnglish);

    LanguageFile german;
    german.text("Düse");
    module.write("CORRIMALXLATE.DE", german.bytes());
    LanguageFile greek;
    greek.fontType = "7";
    module.write("corrimalxlate.el", greek.bytes());
    module.write("corrimalxlate.frx", german.bytes());  // not a language file name
    module.write("corrimalxlate.f1", german.bytes());
    CHECK_FALSE(xlateLoad(&pool, latinVt()));  // the last file, el, needs font type 7
    CHECK(workingSet->GetLanguageCount() == 2);
    CHECK(workingSet->GetLanguageCode(1) == code('d', 'e'));
    CHECK(xlateLoad(&pool, fullVt()));
    CHECK(workingSet->GetLanguageCount() == 3);
    CHECK(workingSet->GetLanguageCode(2) == code('e', 'l'));
    CHECK(xlateLoad(nullptr, latinVt()) == false);
  }

  TEST_CASE("selecting a language loads its texts and falls back to English for a file that cannot be used") {
    Module module;
    ObjectPool pool(0, 10, true);
    new isoobjWorkingSet(&pool, 0, 1000, 1, true);
    new isoobjStringVariable(&pool, 22002, reinterpret_cast<const uint8_t*>("Target rate"), 0);
    pool.MergeNewObjects();
    xlateLoad(&pool, latinVt());
    // Built-in texts: the slot table's, then the pool's String Variables.
    CHECK(str(xlateGetText(285)) == "New Software Found");
    uint16_t id = 0;
    CHECK(str(xlateGetTextByIndex(2, &id)) == "Target rate");
    CHECK(id == 22002);
    CHECK(str(xlateGetTextForObject(22002)) == "Target rate");
    CHECK(xlateGetTextForObject(23000) == nullptr);
    CHECK(xlateGetText(3) == nullptr);
    CHECK(xlateGetText(0) == nullptr);
    CHECK(xlateGetText(421) == nullptr);
    CHECK(xlateGetFileVersion() == kXlateNoFileVersion);

    LanguageFile german;
    german.minor = "123";
    german.xlate = "45";
    german.fontType = "1";
    german.text("Beispieltext").text("Zielmenge");
    module.write("corrimalxlate.de", german.bytes());
    CHECK_FALSE(xlateSelectLanguage(code('f', 'r')));  // no file: nothing changes
    CHECK(xlateGetLanguageCode() == kXlateEnglish);
    REQUIRE(xlateSelectLanguage(code('D', 'E')));
    CHECK(xlateGetLanguageCode() == code('d', 'e'));
    CHECK(xlateGetFileVersion() == 12345);
    CHECK(str(xlateGetText(1)) == "Beispieltext");
    CHECK(str(xlateGetTextForObject(22002)) == "Zielmenge");
    CHECK(str(xlateGetText(285)) == "New Software Found");  // past the file's texts
    uint32_t fontType = 9;
    CHECK(xlateGetFontObject(0, &fontType) == 23003);
    CHECK(fontType == 1);
    CHECK(xlateGetFontObject(5) == 23015);
    CHECK(xlateGetFontObject(6) == 0xFFFF);

    // The same file broken: back to English, with the built-in texts.
    german.major = "2";
    module.write("corrimalxlate.de", german.bytes());
    CHECK_FALSE(xlateSelectLanguage(code('d', 'e')));
    CHECK(xlateGetLanguageCode() == kXlateEnglish);
    CHECK(str(xlateGetText(1)) == "sample text");
    CHECK(xlateGetFileVersion() == kXlateNoFileVersion);
    xlateGetFontObject(0, &fontType);
    CHECK(fontType == 0);
    CHECK(xlateSelectLanguage(kXlateEnglish));
  }

  TEST_CASE("a file without texts keeps the built-in texts and still gives its version") {
    Module module;
    LanguageFile empty;
    empty.minor = "2";
    empty.xlate = "3";
    module.write("corrimalxlate.nl", empty.bytes());
    REQUIRE(xlateSelectLanguage(code('n', 'l')));
    CHECK(xlateGetFileVersion() == 10203);
    CHECK(str(xlateGetText(1)) == "sample text");
    // Registration reads other headers; the loaded file's version stays.
    LanguageFile other;
    other.minor = "9";
    module.write("corrimalxlate.sv", other.bytes());
    ObjectPool pool(0, 10, true);
    new isoobjWorkingSet(&pool, 0, 1000, 1, true);
    xlateLoad(&pool, latinVt());
    CHECK(xlateGetFileVersion() == 10203);
  }

  TEST_CASE("a language pool gets a String Variable with its text for every slot that names one") {
    Module module;
    LanguageFile french;
    french.text("exemple").text("D\xE9" "bit");
    module.write("corrimalxlate.fr", french.bytes());
    REQUIRE(xlateSelectLanguage(code('f', 'r')));
    ObjectPool languagePool(0, 500, true);
    CHECK(xlateApplyToPool(&languagePool));
    CHECK(languagePool.GetNewObjectTotal() == 390);
    const auto* variable = languagePool.getObject<isoobjStringVariable>(22002);
    REQUIRE(variable != nullptr);
    CHECK(std::string(reinterpret_cast<const char*>(variable->getValue()), variable->getLength()) == "D\xE9" "bit");
    const auto* empty = languagePool.getObject<isoobjStringVariable>(22003);
    REQUIRE(empty != nullptr);
    CHECK(empty->getLength() == 0);
    CHECK(languagePool.getObject<isoobjStringVariable>(22001) == nullptr);  // slot 1 is drawn by the application
  }

  TEST_CASE("texts are no longer read from a pool once it is destroyed") {
    Module module;
    {
      ObjectPool pool(0, 10, true);
      new isoobjWorkingSet(&pool, 0, 1000, 1, true);
      new isoobjStringVariable(&pool, 22002, reinterpret_cast<const uint8_t*>("Target rate"), 0);
      pool.MergeNewObjects();
      xlateLoad(&pool, latinVt());
      CHECK(str(xlateGetText(2)) == "Target rate");
    }
    CHECK(xlateGetText(2) == nullptr);
  }

  TEST_CASE("the sample language files load with their own characters") {
    Module module;
    xlateSetBasePath(NOZZLE_LANGUAGE_DIR);
    ObjectPool pool(0, 10, true);
    auto* workingSet = new isoobjWorkingSet(&pool, 0, 1000, 1, true);
    // Greek needs font type 7: a VT with only 0 and 1 gets English and German.
    CHECK(xlateLoad(&pool, latinVt()));
    CHECK(workingSet->GetLanguageCount() == 2);
    CHECK(workingSet->GetLanguageCode(1) == code('d', 'e'));
    CHECK(xlateLoad(&pool, fullVt()));
    CHECK(workingSet->GetLanguageCount() == 3);
    REQUIRE(xlateSelectLanguage(code('d', 'e')));
    CHECK(str(xlateGetText(285)) == "Neue Software gefunden");
    CHECK(str(xlateGetText(292)) == "Druck");
    CHECK(str(xlateGetText(290)).find("H\xE4ndler") != std::string::npos);
    REQUIRE(xlateSelectLanguage(code('e', 'l')));
    uint32_t fontType = 0;
    xlateGetFontObject(0, &fontType);
    CHECK(fontType == 7);
    CHECK(str(xlateGetText(292)) == "\xD0\xDF\xE5\xF3\xE7");  // Greek for pressure in ISO 8859-7
    REQUIRE(xlateSelectLanguage(kXlateEnglish));
    CHECK(xlateGetFileVersion() != kXlateNoFileVersion);  // the English file is loaded like any other
    CHECK(str(xlateGetText(285)) == "New Software Found");
  }

  TEST_CASE("language records compare field by field") {
    const TIsoLanguageInfo a;
    TIsoLanguageInfo b;
    CHECK(TIsoLanguageInfo::Compare(a, b) == 0);
    CHECK(a.decimalSymbol == 3);
    CHECK(a.dateFormat == 0);
    b.languageCode = code('d', 'e');
    b.pressureUnits = 1;
    CHECK(TIsoLanguageInfo::Compare(a, b) == 513);
    TIsoLanguageInfo c;
    c.languageCode2 = 1;
    c.genericUnits = 0;
    c.timeFormat = 1;
    CHECK(TIsoLanguageInfo::Compare(a, c) == (TIsoLanguageInfo::kLanguageCode | TIsoLanguageInfo::kGenericUnits |
                                              TIsoLanguageInfo::kTimeFormat));
  }
}
