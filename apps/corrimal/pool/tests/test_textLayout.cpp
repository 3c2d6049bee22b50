// The screens' texts in every shipped language as an operator reads them: a label keeps clear of
// the value beside it, the pictures of the keys and modes every language shares carry signs, and
// the demo mode's warning says what the mode holds back.
#include <doctest/doctest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolModel.h"
#include "apps/corrimal/pool/compiler/poolTypes.h"

namespace {

using namespace PoolCompiler;

const std::string kTranslations = std::string(NOZZLE_POOL_SOURCE_DIR) + "/../../../protocol/ISO11783/objpool/data";

int64_t number(const Object& o, const std::string& key, int64_t fallback) {
  const Attribute* a = o.attr(key);
  return a != nullptr ? parseNumber(*a, -2147483648LL, 4294967295LL) : fallback;
}

// A child where its parent draws it.
struct TField {
  const Object* object;
  int32_t x, y, w, h;
};

// The parents of the mask's fields: the mask and every container in it, each with its children.
void parents(const Description& d, const Object& parent, std::vector<std::vector<TField>>& out) {
  std::vector<TField> children;
  for (const ChildRef& c : parent.children) {
    const Object* o = d.find(c.id);
    if (o == nullptr) continue;
    children.push_back({o, c.x, c.y, static_cast<int32_t>(number(*o, "width", 0)), static_cast<int32_t>(number(*o, "height", 0))});
    if (o->type == 3) parents(d, *o, out);  // a container
  }
  out.push_back(children);
}

// The texts of a label, an Output String showing a language's String Variable: the built-in one
// and each language's, without the blanks that end them; none for any other field.
std::vector<std::pair<std::string, std::string>> labelTexts(const Description& d, const Object& o,
                                                            const std::vector<Language>& languages) {
  std::vector<std::pair<std::string, std::string>> out;
  if (o.type != 11 || number(o, "justification", 0) != 0) return out;
  const Object* var = d.find(static_cast<uint16_t>(number(o, "variable_reference", 65535)));
  if (var == nullptr || var->slot <= 0) return out;
  const auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
  const Attribute* value = var->attr("value");
  out.emplace_back("en", trimmed(value != nullptr ? value->value : std::string()));
  for (const Language& l : languages) {
    auto it = l.texts.find(var->slot);
    if (it != l.texts.end()) out.emplace_back(l.code, trimmed(it->second));
  }
  return out;
}

}  // namespace

TEST_SUITE("app") {
  TEST_CASE("in every language a label ends before the value beside it on its line") {
    const Description d = readDescription(std::string(NOZZLE_POOL_SOURCE_DIR) + "/pool.xml");
    const std::vector<Language> languages = {readLanguage(kTranslations + "/xlate-de.txt"),
                                             readLanguage(kTranslations + "/xlate-el.txt")};
    for (const auto& m : d.objects) {
      if (m->type != 1) continue;  // data masks
      std::vector<std::vector<TField>> all;
      parents(d, *m, all);
      for (const std::vector<TField>& siblings : all)
        for (const TField& label : siblings) {
          const Object* font = d.find(static_cast<uint16_t>(number(*label.object, "font_attributes", 65535)));
          if (font == nullptr) continue;
          const int cell = fontCellWidth(static_cast<int>(number(*font, "font_size", 0)));
          for (const auto& [code, text] : labelTexts(d, *label.object, languages))
            for (const TField& value : siblings) {
              // Another field beginning within the label's row, right of the label's start.
              if (value.object == label.object || value.x <= label.x || value.x > label.x + label.w) continue;
              if (value.y >= label.y + label.h || label.y >= value.y + value.h || value.w == 0) continue;
              CAPTURE(m->id);
              CAPTURE(label.object->id);
              CAPTURE(value.object->id);
              CAPTURE(code);
              CAPTURE(text);
              CHECK(label.x + static_cast<int32_t>(textLength(text)) * cell < value.x);
            }
        }
    }
  }

  TEST_CASE("About's values stand flush right in their fields so that they line up on every VT") {
    // Labels begin at the left margin; the values (maker, versions, serial number, address) are
    // padded for the smallest font only, so a larger font would leave them ragged unless the
    // fields themselves align them right.
    const Description d = readDescription(std::string(NOZZLE_POOL_SOURCE_DIR) + "/pool.xml");
    const Object* about = d.find(1004);
    REQUIRE(about != nullptr);
    std::vector<std::vector<TField>> all;
    parents(d, *about, all);
    size_t values = 0;
    for (const std::vector<TField>& siblings : all)
      for (const TField& f : siblings) {
        if (f.object->type != 11 || f.x <= 4) continue;  // Output Strings right of the labels
        CAPTURE(f.object->id);
        CHECK((number(*f.object, "justification", 0) & 3) == 2);
        ++values;
      }
    CHECK(values == 5);
  }

  TEST_CASE("the keys that page the driver modules draw a module of drivers and no boom interface module's label") {
    const Description d = readDescription(std::string(NOZZLE_POOL_SOURCE_DIR) + "/pool.xml");
    for (uint16_t key : {5031, 5032}) {
      CAPTURE(key);
      const Object* k = d.find(key);
      REQUIRE(k != nullptr);
      REQUIRE(!k->children.empty());
      const Object* picture = d.find(k->children[0].id);
      REQUIRE(picture != nullptr);
      std::istringstream drawing(picture->text);
      int boxes = 0;
      for (std::string line; std::getline(drawing, line);) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        CHECK(verb != "text");  // a word names no module kind on a key every language shares
        boxes += verb == "box" ? 1 : 0;
      }
      CHECK(boxes >= 3);  // the module's drivers
    }
  }

  TEST_CASE("the duty-cycle keys and the duty-cycle mode pictures carry the per-cent sign and no word") {
    const Description d = readDescription(std::string(NOZZLE_POOL_SOURCE_DIR) + "/pool.xml");
    for (uint16_t id : {20955, 20956, 20063, 20173}) {
      CAPTURE(id);
      const Object* picture = d.find(id);
      REQUIRE(picture != nullptr);
      std::istringstream drawing(picture->text);
      std::string signs;
      for (std::string line; std::getline(drawing, line);) {
        std::istringstream words(line);
        std::string verb, x, y;
        words >> verb >> x >> y;
        if (verb == "bigtext") words >> x;  // its scale
        if (verb != "text" && verb != "bigtext") continue;
        std::string shown;
        std::getline(words >> std::ws, shown);
        signs += shown;
      }
      CHECK(signs == "%");
    }
  }

  TEST_CASE("the demo mode's warning and sign say that the alarms are off and nothing of the nozzles in every language") {
    const Description d = readDescription(std::string(NOZZLE_POOL_SOURCE_DIR) + "/pool.xml");
    const std::vector<Language> languages = {readLanguage(kTranslations + "/xlate-de.txt"),
                                             readLanguage(kTranslations + "/xlate-el.txt")};
    // Each language's word for the alarms and for the nozzles, as its other texts use them.
    const std::vector<std::tuple<std::string, std::string, std::string>> words = {
        {"en", "larm", "ozzle"}, {"de", "Alarm", "Düse"}, {"el", "υναγερμ", "κροφύσ"}};
    for (uint16_t id : {22017, 22776}) {
      const Object* var = d.find(id);
      REQUIRE(var != nullptr);
      std::vector<std::pair<std::string, std::string>> texts;
      const Attribute* value = var->attr("value");
      REQUIRE(value != nullptr);
      texts.emplace_back("en", value->value);
      for (const Language& l : languages) {
        auto it = l.texts.find(var->slot);
        REQUIRE(it != l.texts.end());
        texts.emplace_back(l.code, it->second);
      }
      for (const auto& [code, text] : texts) {
        CAPTURE(code);
        CAPTURE(text);
        for (const auto& [language, alarm, nozzle] : words) {
          if (language != code) continue;
          CHECK(text.find(alarm) != std::string::npos);
          CHECK(text.find(nozzle) == std::string::npos);
        }
      }
    }
  }

  TEST_CASE("the start screen's line holds the text that the controller service is away in every language") {
    // The program points the line at this text while the service is away: no screen of the
    // description shows it, so the build's own check of texts against their fields never sees it.
    const Description d = readDescription(std::string(NOZZLE_POOL_SOURCE_DIR) + "/pool.xml");
    const std::vector<Language> languages = {readLanguage(kTranslations + "/xlate-de.txt"),
                                             readLanguage(kTranslations + "/xlate-el.txt")};
    const Object* line = d.find(11016);
    const Object* away = d.find(22775);
    REQUIRE(line != nullptr);
    REQUIRE(away != nullptr);
    const Object* font = d.find(static_cast<uint16_t>(number(*line, "font_attributes", 65535)));
    REQUIRE(font != nullptr);
    const int cell = fontCellWidth(static_cast<int>(number(*font, "font_size", 0)));
    const Attribute* english = away->attr("value");
    REQUIRE(english != nullptr);
    std::vector<std::pair<std::string, std::string>> texts = {{"en", english->value}};
    for (const Language& l : languages) {
      auto it = l.texts.find(away->slot);
      REQUIRE(it != l.texts.end());
      texts.emplace_back(l.code, it->second);
    }
    for (const auto& [code, text] : texts) {
      CAPTURE(code);
      CAPTURE(text);
      CHECK(!text.empty());
      CHECK(static_cast<int64_t>(textLength(text)) * cell <= number(*line, "width", 0));
    }
  }
}
