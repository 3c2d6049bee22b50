// Reads the pool contract (ids and rules the program's code relies on) and the translation sources.
#include <fstream>
#include <sstream>

#include "apps/corrimal/pool/compiler/poolCompile.h"
#include "apps/corrimal/pool/compiler/poolTypes.h"

namespace PoolCompiler {
namespace {

std::string displayName(const std::string& path) {
  for (const char* root : {"apps/corrimal/pool/", "protocol/ISO11783/objpool/"}) {
    const size_t at = path.find(root);
    if (at != std::string::npos) return path.substr(at);
  }
  return path;
}

// "1001-1015" or "22002" into ids; false for anything else.
bool idRange(const std::string& word, std::vector<uint16_t>& out) {
  const size_t dash = word.find('-');
  const std::string first = word.substr(0, dash);
  const std::string last = dash == std::string::npos ? first : word.substr(dash + 1);
  char* stop = nullptr;
  const long from = std::strtol(first.c_str(), &stop, 10);
  if (first.empty() || *stop != '\0' || from < 0 || from > 65535) return false;
  const long to = std::strtol(last.c_str(), &stop, 10);
  if (last.empty() || *stop != '\0' || to < from || to > 65535) return false;
  for (long id = from; id <= to; ++id) out.push_back(static_cast<uint16_t>(id));
  return true;
}

}  // namespace

Contract readContract(const std::string& path) {
  Contract c;
  c.where = SourcePos{displayName(path), 0};
  std::ifstream in(path);
  if (!in) throw DescriptionError{c.where, "cannot read the contract"};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const SourcePos where{c.where.file, number};
    const size_t hash = line.find('#');
    std::istringstream words(hash == std::string::npos ? line : line.substr(0, hash));
    std::string verb;
    if (!(words >> verb)) continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto ids = [&](size_t from) {
      std::vector<uint16_t> out;
      for (size_t i = from; i < args.size(); ++i)
        if (!idRange(args[i], out)) throw DescriptionError{where, "not an id or range: " + args[i]};
      return out;
    };
    c.verbWhere.emplace(verb, where);
    if (verb == "require") {
      if (args.empty()) throw DescriptionError{where, "require TYPE IDS..."};
      const TypeSpec* spec = typeByElement(args[0]);
      if (!spec) throw DescriptionError{where, "unknown type " + args[0]};
      for (uint16_t id : ids(1)) {
        if (c.required.count(id) && c.required[id] != spec->type)
          throw DescriptionError{where, "id " + std::to_string(id) + " is required with two types"};
        c.required[id] = spec->type;
        c.requiredWhere[id] = where;
      }
    } else if (verb == "prescaled") {
      for (uint16_t id : ids(0)) {
        c.preScaled.push_back(id);
        c.listedWhere[id] = where;
      }
    } else if (verb == "neverscaled") {
      for (uint16_t id : ids(0)) {
        c.neverScaled.push_back(id);
        c.listedWhere[id] = where;
      }
    } else if (verb == "slot") {
      if (args.size() != 2) throw DescriptionError{where, "slot SLOT ID"};
      std::vector<uint16_t> slot, id;
      if (!idRange(args[0], slot) || !idRange(args[1], id) || slot.size() != 1 || id.size() != 1)
        throw DescriptionError{where, "slot SLOT ID"};
      c.slotRows[slot[0]] = id[0];
      c.slotWhere[slot[0]] = where;
    } else if (verb == "rows-without-object") {
      for (uint16_t slot : ids(0)) {
        c.rowsWithoutObject.insert(slot);
        c.slotWhere[slot] = where;
      }
    } else if (verb == "not-slots") {
      for (uint16_t id : ids(0)) c.notSlots.insert(id);
    } else if (verb == "must-be-slots") {
      for (uint16_t id : ids(0)) c.mustBeSlots.insert(id);
    } else if (verb == "slot-objects") {
      if (args.size() != 1) throw DescriptionError{where, "slot-objects COUNT"};
      c.slotObjectCount = std::stoi(args[0]);
    } else if (verb == "language-fonts") {
      c.languageFonts = ids(0);
    } else if (verb == "prescaled-fonts") {
      for (uint16_t id : ids(0)) c.preScaledFonts.insert(id);
    } else if (verb == "bare-keys") {
      for (uint16_t id : ids(0)) c.bareKeys.insert(id);
    } else if (verb == "picture-first") {
      for (uint16_t id : ids(0)) c.pictureFirst.insert(id);
    } else if (verb == "home-pointer") {
      const std::vector<uint16_t> one = ids(0);
      if (one.size() != 1) throw DescriptionError{where, "home-pointer ID"};
      c.homePointer = one[0];
    } else if (verb == "home-first-exempt") {
      for (uint16_t id : ids(0)) c.homeFirstExempt.insert(id);
    } else if (verb == "uncompressed") {
      for (uint16_t id : ids(0)) c.uncompressed.insert(id);
    } else {
      throw DescriptionError{where, "unknown contract line " + verb};
    }
  }
  return c;
}

Language readLanguage(const std::string& path) {
  Language l;
  l.file = SourcePos{displayName(path), 0};
  const size_t slash = path.find_last_of('/');
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // xlate-<ll>.txt
  if (base.size() != 12 || base.compare(0, 6, "xlate-") != 0 || base.compare(8, 4, ".txt") != 0)
    throw DescriptionError{l.file, "a translation source is named xlate-<ll>.txt"};
  l.code = base.substr(6, 2);
  std::ifstream in(path);
  if (!in) throw DescriptionError{l.file, "cannot read"};
  std::string line;
  int number = 0;
  bool inTexts = false;
  while (std::getline(in, line)) {
    ++number;
    const SourcePos where{l.file.file, number};
    if (line.empty() || line[0] == '#') continue;
    if (!inTexts) {
      if (line == "texts:") {
        inTexts = true;
        continue;
      }
      const size_t colon = line.find(':');
      if (colon == std::string::npos) throw DescriptionError{where, "expected 'key: value' or 'texts:'"};
      const std::string key = line.substr(0, colon);
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      if (key == "font_type") l.fontType = std::stoi(value);
      else if (key == "minor") l.minor = value;
      else if (key == "xlate") l.xlate = value;
      else if (key == "time") l.time = value;
      else throw DescriptionError{where, "unknown header key " + key};
      continue;
    }
    const size_t tab = line.find('\t');
    const std::string slotText = tab == std::string::npos ? std::string() : line.substr(0, tab);
    char* stop = nullptr;
    const long slot = std::strtol(slotText.c_str(), &stop, 10);
    if (slotText.empty() || *stop != '\0' || slot < 1 || slot > 420)
      throw DescriptionError{where, "expected '<slot 1..420><TAB><text>'"};
    if (l.texts.count(static_cast<int>(slot)))
      throw DescriptionError{where, "slot " + std::to_string(slot) + " twice (first at line " +
                                        std::to_string(l.where[static_cast<int>(slot)].line) + ")"};
    std::string text = line.substr(tab + 1);
    for (size_t at; (at = text.find("\\r\\n")) != std::string::npos;) text.replace(at, 4, "\n");
    for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
    l.texts[static_cast<int>(slot)] = text;
    l.where[static_cast<int>(slot)] = where;
  }
  return l;
}

}  // namespace PoolCompiler
