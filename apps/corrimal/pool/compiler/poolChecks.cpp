// The build-time checks: id space, references, soft-key area, contract, key codes, slots, text fit and bounds.
#include <algorithm>
#include <functional>
#include <sstream>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolTypes.h"

namespace PoolCompiler {
namespace {

std::string idText(const Object& o) { return std::string(typeName(o.type)) + " " + std::to_string(o.id); }

int64_t num(const Object& o, const char* key, int64_t fallback) {
  const Attribute* a = o.attr(key);
  if (!a) return fallback;
  try {
    return parseNumber(*a, INT32_MIN, 4294967295LL);
  } catch (const DescriptionError&) {
    return fallback;
  }
}

// Line breaks of the description and the sources as one "\n".
std::string canonical(std::string text) {
  for (size_t at; (at = text.find("\\r\\n")) != std::string::npos;) text.replace(at, 4, "\n");
  for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

class Checker {
public:
  Checker(const Description& d, const Contract& c, const std::vector<Language>& l, Errors& e)
      : d(d), c(c), languages(l), errors(e) {}

  void run() {
    idSpace();
    references();
    softKeyAreaLast();
    contract();
    keys();
    softKeyMasks();
    fonts();
    textFit();
    bounds();
  }

private:
  void error(const SourcePos& where, const std::string& message) { errors.push_back(DescriptionError{where, message}); }

  void idSpace() {
    int workingSets = 0;
    for (const auto& o : d.objects) {
      if (o->type == 0) {
        ++workingSets;
        if (o->id != 0) error(o->where, "the working set is object 0, not " + std::to_string(o->id));
        if (std::find(o->languages.begin(), o->languages.end(), 'e' | ('n' << 8)) == o->languages.end())
          error(o->where, "the working set offers English (<language code=\"en\"/>)");
      } else if (o->id < 256 || o->id > 49999) {
        error(o->where, "id " + std::to_string(o->id) +
                            " outside 256..49999 (0..255 are macro ids, 50000 and up are made at run time)");
      }
    }
    if (workingSets != 1) error(d.objects.empty() ? SourcePos{} : d.objects.front()->where,
                                "the pool needs exactly one working set, it has " + std::to_string(workingSets));
  }

  // An Object Pointer chain ends at what it shows; null for none or a loop.
  const Object* resolve(const Object* o) const {
    for (int hops = 0; o && o->type == 27 && hops < 8; ++hops) {
      const int64_t value = num(*o, "value", 65535);
      o = value == 65535 ? nullptr : d.find(static_cast<uint16_t>(value));
    }
    return o && o->type == 27 ? nullptr : o;
  }

  void references() {
    for (const auto& o : d.objects) {
      const TypeSpec* spec = typeByNumber(o->type);
      for (const FieldSpec& f : spec->fields) {
        if (f.kind != FieldKind::Ref) continue;
        const Attribute* a = o->attr(f.name);
        const int64_t value = num(*o, f.name, f.defaultValue && std::string(f.defaultValue) == "none" ? 65535 : -1);
        if (value == 65535) {
          if (!f.optional) error(a ? a->where : o->where, std::string(f.name) + " of " + idText(*o) + " cannot be none");
          continue;
        }
        if (value < 0) continue;  // missing required attribute: reported by the encoder
        const Object* target = d.find(static_cast<uint16_t>(value));
        if (!target) {
          error(a ? a->where : o->where, std::string(f.name) + " of " + idText(*o) + " names " +
                                              std::to_string(value) + ", which the description does not define");
          continue;
        }
        if (!f.allowedTypes.empty() &&
            std::find(f.allowedTypes.begin(), f.allowedTypes.end(), target->type) == f.allowedTypes.end())
          error(a ? a->where : o->where, std::string(f.name) + " of " + idText(*o) + " names " + idText(*target) +
                                              ", a type it cannot take");
      }
      for (const ChildRef& ref : o->children) {
        const Object* child = d.find(ref.id);
        if (!child) {
          if (!(ref.id == 65535 && o->type == 10))
            error(ref.where, idText(*o) + " lists " + std::to_string(ref.id) + ", which the description does not define");
          continue;
        }
        if (std::find(spec->childTypes.begin(), spec->childTypes.end(), child->type) == spec->childTypes.end())
          error(ref.where, idText(*o) + " cannot hold " + idText(*child));
        if (o->type == 4) {
          const Object* shown = resolve(child);
          if (child->type == 27 && shown && shown->type != 5)
            error(ref.where, "soft-key mask " + std::to_string(o->id) + " lists pointer " + std::to_string(child->id) +
                                 ", which shows " + idText(*shown) + " instead of a key");
        }
      }
    }
  }

  void softKeyAreaLast() {
    const Object* first = nullptr;
    for (const auto& o : d.objects) {
      if (o->softKeyArea && !first) first = o.get();
      if (first && !o->softKeyArea) {
        error(o->where, "the soft-key area is not last: " + idText(*o) + " belongs to the data-mask area but follows " +
                            idText(*first) + " (" + first->where.text() + "), where the soft-key area begins");
        return;
      }
    }
  }

  void contract() {
    for (const auto& [id, type] : c.required) {
      const Object* o = d.find(id);
      if (!o)
        error(c.requiredWhere.at(id), "the program needs " + std::string(typeName(type)) + " " + std::to_string(id) +
                                          ", which the description does not define");
      else if (o->type != type)
        error(o->where, "the program needs " + std::to_string(id) + " as a " + typeName(type) + ", not a " +
                            typeName(o->type));
    }
    for (uint16_t id : c.preScaled)
      if (!d.find(id)) error(c.listedWhere.at(id), "pre-scaled object " + std::to_string(id) + " is missing");
    for (uint16_t id : c.neverScaled)
      if (!d.find(id)) error(c.listedWhere.at(id), "never-scaled object " + std::to_string(id) + " is missing");
    for (uint16_t id : c.uncompressed) {
      const Object* o = d.find(id);
      if (o && o->type == 20 && ((num(*o, "options", 0) & 4) || num(*o, "format", 0) != 0))
        error(o->where, "picture " + std::to_string(id) + " is recoloured at run time: format 0 without run-length code");
    }
    for (uint16_t id : c.bareKeys) {
      const Object* o = d.find(id);
      if (!o) continue;
      for (const ChildRef& ref : o->children) {
        const Object* child = resolve(d.find(ref.id));
        if (child && child->type == 20)
          error(ref.where, "key " + std::to_string(id) + " gets its symbol from the program: it holds no picture");
      }
    }
    for (uint16_t id : c.pictureFirst) {
      const Object* o = d.find(id);
      if (!o) continue;
      const Object* first = o->children.empty() ? nullptr : d.find(o->children.front().id);
      if (!first || first->type != 20) error(o->where, "the first child of key " + std::to_string(id) + " is a picture graphic");
    }
  }

  void keys() {
    std::set<uint16_t> alarmKeyMasks;
    for (const auto& o : d.objects)
      if (o->type == 2) {
        const int64_t skm = num(*o, "soft_key_mask", 65535);
        if (skm != 65535) alarmKeyMasks.insert(static_cast<uint16_t>(skm));
      }
    std::set<uint16_t> keysOfAlarmMasks;
    for (uint16_t mask : alarmKeyMasks)
      if (const Object* m = d.find(mask))
        for (const ChildRef& ref : m->children) keysOfAlarmMasks.insert(ref.id);
    for (const auto& o : d.objects) {
      if (o->type != 5) continue;
      const int64_t code = num(*o, "key_code", -1);
      if (code == 0 && !o->acknowledge)
        error(o->where, "key " + std::to_string(o->id) +
                            " has key code 0, which acknowledges the alarm instead of running the key's handler");
      if (code != 0 && o->acknowledge) error(o->where, "acknowledge key " + std::to_string(o->id) + " needs key code 0");
      if (o->acknowledge && !keysOfAlarmMasks.count(o->id))
        error(o->where, "acknowledge key " + std::to_string(o->id) + " belongs only on the soft-key masks of alarm masks");
    }
  }

  void softKeyMasks() {
    // A font lying in the data-mask area scales with the masks: a key's text in it would outgrow
    // its key on a large VT, so the soft-key area has fonts of its own.
    for (const auto& o : d.objects) {
      if (!o->softKeyArea) continue;
      const Attribute* a = o->attr("font_attributes");
      if (!a) continue;
      const Object* font = d.find(static_cast<uint16_t>(num(*o, "font_attributes", 65535)));
      if (font && font->type == 23 && !font->softKeyArea)
        error(a->where, typeName(o->type) + std::string(" ") + std::to_string(o->id) + " of the soft-key area takes font " +
                            std::to_string(font->id) + ", which lies in the data-mask area and scales with the masks");
    }
    for (const auto& o : d.objects) {
      if (o->shownWith == 0xFFFF) continue;
      const Object* mask = d.find(o->shownWith);
      if (o->type != 4)
        error(o->where, "only a Soft Key Mask is shown with a mask");
      else if (!mask || (mask->type != 1 && mask->type != 2))
        error(o->where, "Soft Key Mask " + std::to_string(o->id) + " is shown with " + std::to_string(o->shownWith) +
                            ", which is no data or alarm mask");
    }
    if (c.homePointer == 0xFFFF) return;
    for (const auto& o : d.objects) {
      if (o->type != 4 || c.homeFirstExempt.count(o->id)) continue;
      if (o->children.empty() || o->children.front().id != c.homePointer)
        error(o->where, "soft-key mask " + std::to_string(o->id) + " starts with the home pointer " +
                            std::to_string(c.homePointer));
    }
  }

  bool preScaled(uint16_t id) const { return std::find(c.preScaled.begin(), c.preScaled.end(), id) != c.preScaled.end(); }

  void fonts() {
    for (const auto& o : d.objects) {
      if (o->type == 23) {
        const int64_t type = num(*o, "font_type", 0);
        if (type != 0) error(o->where, "texts are designed in font type 0 (ISO 8859-1); the language switches the type");
        const int64_t size = num(*o, "font_size", 0);
        if (size > 14) error(o->where, "font size " + std::to_string(size) + " is no ISO 11783-6 size code");
        if (num(*o, "font_style", 0) & ~int64_t{0x7F}) error(o->where, "font style bits beyond version 3");
      }
      const int64_t font = num(*o, "font_attributes", 65535);
      if (font != 65535 && c.preScaledFonts.count(static_cast<uint16_t>(font)) && !preScaled(o->id))
        error(o->attr("font_attributes")->where, idText(*o) + " uses font " + std::to_string(font) +
                                                    ", which is pre-scaled: only pre-scaled objects may use it");
      if ((o->type == 11 || o->type == 8 || o->type == 12 || o->type == 9) && (num(*o, "justification", 0) & ~int64_t{3}))
        error(o->attr("justification")->where, "vertical justification needs VT version 4");
    }
  }

  // Each text's lines must fit the field in its font, in every shipped language.
  void textFit() {
    for (const auto& o : d.objects) {
      if (o->type != 11) continue;
      const Object* font = d.find(static_cast<uint16_t>(num(*o, "font_attributes", 65535)));
      if (!font || font->type != 23) continue;
      const int cellW = fontCellWidth(static_cast<int>(num(*font, "font_size", 0)));
      const int cellH = fontCellHeight(static_cast<int>(num(*font, "font_size", 0)));
      const int width = static_cast<int>(num(*o, "width", 0));
      const int height = static_cast<int>(num(*o, "height", 0));
      const bool wrap = num(*o, "options", 0) & 2;
      const int64_t ref = num(*o, "variable_reference", 65535);
      const Object* var = ref == 65535 ? nullptr : d.find(static_cast<uint16_t>(ref));
      std::vector<std::pair<std::string, std::string>> texts;  // language, text
      auto attrText = [](const Object& x) { const Attribute* v = x.attr("value"); return v ? v->value : std::string(); };
      if (var && var->type == 22) {
        texts.emplace_back("en", attrText(*var));
        if (var->slot > 0) {
          bool isLanguageFont = std::find(c.languageFonts.begin(), c.languageFonts.end(), font->id) != c.languageFonts.end();
          if (!isLanguageFont)
            error(o->where, idText(*o) + " shows translated slot " + std::to_string(var->slot) + " in font " +
                                std::to_string(font->id) + ", which is not one of the fonts that follow the language");
          for (const Language& l : languages) {
            auto it = l.texts.find(var->slot);
            if (it == l.texts.end())
              error(var->where, "slot " + std::to_string(var->slot) + " (" + std::to_string(var->id) + ") has no text in " +
                                    l.file.file);
            else
              texts.emplace_back(l.code, it->second);
          }
        }
      } else {
        texts.emplace_back("en", attrText(*o));
      }
      for (const auto& [code, raw] : texts) {
        const std::string text = canonical(raw);
        std::vector<std::string> lines;
        std::istringstream split(text);
        for (std::string line; std::getline(split, line, '\n');) {
          if (!wrap) {
            lines.push_back(line);
            continue;
          }
          std::string current;
          std::istringstream words(line);
          for (std::string word; words >> word;) {
            const std::string next = current.empty() ? word : current + " " + word;
            if (static_cast<int>(textLength(next)) * cellW <= width || current.empty()) current = next;
            else { lines.push_back(current); current = word; }
          }
          lines.push_back(current);
        }
        if (lines.empty()) lines.push_back("");
        size_t longest = 0;
        std::string longestLine;
        for (const std::string& line : lines)
          if (textLength(line) > longest) { longest = textLength(line); longestLine = line; }
        const SourcePos& where = code == "en" ? (var ? var->where : o->where)
                                              : languageWhere(code, var ? var->slot : 0);
        if (static_cast<int>(longest) * cellW > width)
          error(where, "\"" + longestLine + "\" (" + code + ") is " + std::to_string(longest * static_cast<size_t>(cellW)) +
                           " wide in font " + std::to_string(font->id) + ", but " + idText(*o) + " is " +
                           std::to_string(width) + " wide (" + o->where.text() + ")");
        if (static_cast<int>(lines.size()) * cellH > height)
          error(where, "the text (" + code + ") takes " + std::to_string(lines.size()) + " lines of " +
                           std::to_string(cellH) + ", but " + idText(*o) + " is " + std::to_string(height) +
                           " high (" + o->where.text() + ")");
      }
    }
  }

  const SourcePos& languageWhere(const std::string& code, int slot) const {
    for (const Language& l : languages)
      if (l.code == code) {
        auto it = l.where.find(slot);
        return it == l.where.end() ? l.file : it->second;
      }
    return c.where;
  }

  // Design size of what an object draws; false when it draws nothing of its own size.
  bool size(const Object* o, int& w, int& h, int depth = 0) const {
    if (!o || depth > 8) return false;
    switch (o->type) {
      case 0: case 5: w = 60; h = 32; return true;
      case 1: case 2: w = 200; h = 200; return true;
      case 7: case 17: w = h = static_cast<int>(num(*o, "width", 0)); return true;
      case 20: {
        const int64_t aw = num(*o, "actual_width", 1), ah = num(*o, "actual_height", 0);
        w = static_cast<int>(num(*o, "width", 0));
        h = aw > 0 ? static_cast<int>(ah * w / aw) : 0;
        return true;
      }
      case 27: {
        const int64_t value = num(*o, "value", 65535);
        return value != 65535 && size(d.find(static_cast<uint16_t>(value)), w, h, depth + 1);
      }
      case 3: case 6: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 18: case 19:
        w = static_cast<int>(num(*o, "width", 0));
        h = static_cast<int>(num(*o, "height", 0));
        return true;
      default: return false;
    }
  }

  void bounds() {
    // A line runs corner to corner of its box: a box 0 high or wide slants it by a pixel.
    for (const auto& o : d.objects)
      if (o->type == 13 && (num(*o, "width", 1) == 0 || num(*o, "height", 1) == 0))
        error(o->where, "Output Line " + std::to_string(o->id) + " has a box 0 pixels wide or high: a straight line is 1");
    for (const auto& o : d.objects) {
      if (o->type == 4 || o->type == 10) continue;  // keys and list items have no position
      int pw = 0, ph = 0;
      if (!size(o.get(), pw, ph)) continue;
      if (o->type == 27) continue;
      for (const ChildRef& ref : o->children) {
        int w = 0, h = 0;
        const Object* child = d.find(ref.id);
        if (!size(child, w, h)) continue;
        if (ref.x < 0 || ref.y < 0 || ref.x + w > pw || ref.y + h > ph)
          error(ref.where, idText(*child) + " at " + std::to_string(ref.x) + "," + std::to_string(ref.y) + " size " +
                               std::to_string(w) + "x" + std::to_string(h) + " lies outside " + idText(*o) + " (" +
                               std::to_string(pw) + "x" + std::to_string(ph) + ")");
      }
    }
  }

  const Description& d;
  const Contract& c;
  const std::vector<Language>& languages;
  Errors& errors;
};

}  // namespace

void checkDescription(const Description& d, const Contract& c, const std::vector<Language>& languages, Errors& errors) {
  Checker(d, c, languages, errors).run();
  checkSlots(d, c, errors);
}

void checkSlots(const Description& d, const Contract& c, Errors& errors) {
  std::map<int, const Object*> objectSlots;
  std::map<int, SourcePos> textSlots;
  for (const auto& o : d.objects) {
    if (o->slot == 0) continue;
    if (o->type != 22) {
      errors.push_back({o->where, "only a String Variable takes a language slot"});
      continue;
    }
    if (o->slot < 2 || o->slot > 420) {
      errors.push_back({o->where, "slot " + std::to_string(o->slot) + " outside 2..420"});
      continue;
    }
    if (objectSlots.count(o->slot))
      errors.push_back({o->where, "slot " + std::to_string(o->slot) + " repeats (first " +
                                      objectSlots[o->slot]->where.text() + ")"});
    objectSlots[o->slot] = o.get();
    if (c.rowsWithoutObject.count(o->slot))
      errors.push_back({o->where, "slot " + std::to_string(o->slot) + " is a row the program draws itself: it names no object"});
    if (c.notSlots.count(o->id))
      errors.push_back({o->where, "String Variable " + std::to_string(o->id) +
                                      " is written at run time: a language change would overwrite it, so it takes no slot"});
    if (o->id < 22002 || o->id > 22999)
      errors.push_back({o->where, "slot String Variables are 22002..22999, not " + std::to_string(o->id)});
  }
  for (const SlotText& t : d.slotTexts) {
    if (t.slot < 1 || t.slot > 420) errors.push_back({t.where, "slot " + std::to_string(t.slot) + " outside 1..420"});
    if (textSlots.count(t.slot) || objectSlots.count(t.slot))
      errors.push_back({t.where, "slot " + std::to_string(t.slot) + " repeats"});
    textSlots[t.slot] = t.where;
    if (!c.rowsWithoutObject.count(t.slot))
      errors.push_back({t.where, "slot " + std::to_string(t.slot) + " names an object: give its text to the String Variable"});
  }
  for (const auto& [slot, id] : c.slotRows) {
    auto it = objectSlots.find(slot);
    if (it == objectSlots.end() || it->second->id != id)
      errors.push_back({c.slotWhere.count(slot) ? c.slotWhere.at(slot) : c.where,
                        "slot " + std::to_string(slot) + " must name String Variable " + std::to_string(id)});
  }
  for (uint16_t id : c.mustBeSlots) {
    const Object* o = d.find(id);
    if (!o || o->type != 22 || o->slot == 0)
      errors.push_back({o ? o->where : c.lineOf("must-be-slots"), "String Variable " + std::to_string(id) + " needs a language slot"});
  }
  for (int slot : c.rowsWithoutObject)
    if (slot > 0 && !textSlots.count(slot))
      errors.push_back({c.slotWhere.count(slot) ? c.slotWhere.at(slot) : c.where,
                        "slot " + std::to_string(slot) + " needs its built-in text (<text slot=\"" +
                                     std::to_string(slot) + "\">)"});
  if (c.slotObjectCount && static_cast<int>(objectSlots.size()) != c.slotObjectCount)
    errors.push_back({c.lineOf("slot-objects"), std::to_string(objectSlots.size()) + " slots name String Variables; the table has " +
                                   std::to_string(c.slotObjectCount) + " such rows"});
}

}  // namespace PoolCompiler
