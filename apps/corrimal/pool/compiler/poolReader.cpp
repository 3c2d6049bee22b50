// Reads the XML description: the master list of screen-group files, their objects, repeats and slot texts.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "apps/corrimal/pool/compiler/poolModel.h"
#include "apps/corrimal/pool/compiler/poolTypes.h"

namespace PoolCompiler {
namespace {

using Vars = std::map<std::string, int64_t>;

// One XML file with the line of each byte offset.
struct SourceFile {
  std::string path;
  std::string display;  // the path as messages show it
  std::string content;
  std::vector<size_t> lineStarts;
  pugi::xml_document doc;

  int lineOf(ptrdiff_t offset) const {
    if (offset < 0) return 0;
    auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), static_cast<size_t>(offset));
    return static_cast<int>(it - lineStarts.begin());
  }
  SourcePos pos(const pugi::xml_node& node) const { return SourcePos{display, lineOf(node.offset_debug())}; }
};

std::unique_ptr<SourceFile> loadFile(const std::string& path, const std::string& display, const SourcePos& from) {
  auto file = std::make_unique<SourceFile>();
  file->path = path;
  file->display = display;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DescriptionError{from, "cannot read " + path};
  std::ostringstream text;
  text << in.rdbuf();
  file->content = text.str();
  file->lineStarts.push_back(0);
  for (size_t i = 0; i < file->content.size(); ++i)
    if (file->content[i] == '\n') file->lineStarts.push_back(i + 1);
  const pugi::xml_parse_result result = file->doc.load_buffer(file->content.data(), file->content.size(),
                                                               pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!result)
    throw DescriptionError{SourcePos{display, file->lineOf(result.offset)}, std::string("XML: ") + result.description()};
  return file;
}

// Integer expressions of repeat variables: + - * / % and parentheses.
class Expression {
public:
  Expression(const std::string& text, const Vars& vars) : mText(text), mVars(vars) {}
  bool eval(int64_t& out) {
    if (!sum(out)) return false;
    skip();
    return mPos == mText.size();
  }

private:
  void skip() {
    while (mPos < mText.size() && std::isspace(static_cast<unsigned char>(mText[mPos]))) ++mPos;
  }
  bool sum(int64_t& out) {
    if (!product(out)) return false;
    for (;;) {
      skip();
      if (mPos >= mText.size() || (mText[mPos] != '+' && mText[mPos] != '-')) return true;
      const char op = mText[mPos++];
      int64_t rhs = 0;
      if (!product(rhs)) return false;
      out = op == '+' ? out + rhs : out - rhs;
    }
  }
  bool product(int64_t& out) {
    if (!atom(out)) return false;
    for (;;) {
      skip();
      if (mPos >= mText.size() || (mText[mPos] != '*' && mText[mPos] != '/' && mText[mPos] != '%')) return true;
      const char op = mText[mPos++];
      int64_t rhs = 0;
      if (!atom(rhs)) return false;
      if (op != '*' && rhs == 0) return false;
      out = op == '*' ? out * rhs : op == '/' ? out / rhs : out % rhs;
    }
  }
  bool atom(int64_t& out) {
    skip();
    if (mPos >= mText.size()) return false;
    const char c = mText[mPos];
    if (c == '(') {
      ++mPos;
      if (!sum(out)) return false;
      skip();
      if (mPos >= mText.size() || mText[mPos] != ')') return false;
      ++mPos;
      return true;
    }
    if (c == '-') {
      ++mPos;
      if (!atom(out)) return false;
      out = -out;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = mPos;
      while (end < mText.size() && std::isalnum(static_cast<unsigned char>(mText[end]))) ++end;
      char* stop = nullptr;
      const std::string digits = mText.substr(mPos, end - mPos);
      out = std::strtoll(digits.c_str(), &stop, 0);
      if (*stop != '\0') return false;
      mPos = end;
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t end = mPos;
      while (end < mText.size() && (std::isalnum(static_cast<unsigned char>(mText[end])) || mText[end] == '_')) ++end;
      auto it = mVars.find(mText.substr(mPos, end - mPos));
      if (it == mVars.end()) return false;
      out = it->second;
      mPos = end;
      return true;
    }
    return false;
  }

  const std::string& mText;
  const Vars& mVars;
  size_t mPos = 0;
};

class Reader {
public:
  explicit Reader(Description& out) : mOut(out) {}

  void readMaster(const std::string& masterPath) {
    const std::string folder = masterPath.substr(0, masterPath.find_last_of('/') + 1);
    auto master = loadFile(masterPath, displayName(masterPath), SourcePos{masterPath, 0});
    mOut.files.push_back(masterPath);
    const pugi::xml_node root = master->doc.document_element();
    if (std::string(root.name()) != "pool") throw DescriptionError{master->pos(root), "the master file's root is <pool>"};
    for (const pugi::xml_node& node : root.children()) {
      if (node.type() != pugi::node_element) continue;
      if (std::string(node.name()) != "include" || !node.attribute("file"))
        throw DescriptionError{master->pos(node), "the master file lists <include file=\"...\"/> only"};
      const std::string name = node.attribute("file").value();
      auto file = loadFile(folder + name, displayName(folder + name), master->pos(node));
      mOut.files.push_back(folder + name);
      mFile = file.get();
      mGroup = name.substr(0, name.find_last_of('.'));
      readGroup(file->doc.document_element());
      mFiles.push_back(std::move(file));
    }
  }

private:
  static std::string displayName(const std::string& path) {
    // Messages name the file from the pool folder on, as a developer finds it in the tree.
    const size_t at = path.find("apps/corrimal/pool/");
    return at == std::string::npos ? path : path.substr(at);
  }

  void fail(const pugi::xml_node& node, const std::string& message) const {
    throw DescriptionError{mFile->pos(node), message};
  }

  // Replaces every {expression} by its value.
  std::string expand(const pugi::xml_node& node, const std::string& text, const Vars& vars) const {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t open = text.find('{', pos);
      if (open == std::string::npos) {
        out += text.substr(pos);
        break;
      }
      const size_t close = text.find('}', open);
      if (close == std::string::npos) fail(node, "unclosed '{' in \"" + text + "\"");
      out += text.substr(pos, open - pos);
      int64_t value = 0;
      const std::string expr = text.substr(open + 1, close - open - 1);
      if (!Expression(expr, vars).eval(value)) fail(node, "cannot evaluate {" + expr + "}");
      out += std::to_string(value);
      pos = close + 1;
    }
    return out;
  }

  int64_t number(const pugi::xml_node& node, const char* attr, const Vars& vars) const {
    if (!node.attribute(attr)) fail(node, std::string("<") + node.name() + "> needs " + attr);
    int64_t value = 0;
    const std::string text = node.attribute(attr).value();
    if (!Expression(expand(node, text, vars), vars).eval(value)) fail(node, std::string(attr) + ": not a number: " + text);
    return value;
  }

  void readGroup(const pugi::xml_node& root) {
    if (std::string(root.name()) != "group") fail(root, "a screen-group file's root is <group>");
    Vars vars;
    for (const pugi::xml_node& node : root.children()) readTop(node, vars);
  }

  void readTop(const pugi::xml_node& node, const Vars& vars) {
    if (node.type() != pugi::node_element) return;
    const std::string element = node.name();
    if (element == "text") {
      SlotText text;
      text.slot = static_cast<int>(number(node, "slot", vars));
      text.text = expand(node, node.child_value(), vars);
      text.where = mFile->pos(node);
      mOut.slotTexts.push_back(text);
      return;
    }
    if (element == "repeat") {
      forEach(node, vars, [&](const pugi::xml_node& child, const Vars& inner) { readTop(child, inner); });
      return;
    }
    readObject(node, vars, nullptr);
  }

  void forEach(const pugi::xml_node& node, const Vars& vars,
               const std::function<void(const pugi::xml_node&, const Vars&)>& body) {
    const std::string var = node.attribute("var").value();
    if (var.empty()) fail(node, "<repeat> needs var");
    const int64_t from = number(node, "from", vars);
    const int64_t to = number(node, "to", vars);
    if (to - from > 10000) fail(node, "<repeat> of more than 10000 rounds");
    for (int64_t i = from; i <= to; ++i) {
      Vars inner = vars;
      inner[var] = i;
      for (const pugi::xml_node& child : node.children()) body(child, inner);
    }
  }

  // Reads an object element and the objects nested in it; returns its id.
  uint16_t readObject(const pugi::xml_node& node, const Vars& vars, Object* parent) {
    const std::string element = node.name();
    const TypeSpec* spec = typeByElement(element);
    if (!spec) {
      if (const char* reason = forbiddenTypeReason(element)) fail(node, "<" + element + ">: " + reason);
      fail(node, "unknown element <" + element + ">");
    }
    auto object = std::make_unique<Object>();
    object->type = spec->type;
    object->element = element;
    object->where = mFile->pos(node);
    object->group = mGroup;
    const int64_t id = number(node, "id", vars);
    if (id < 0 || id > 65534) fail(node, "id " + std::to_string(id) + " is not an object id");
    object->id = static_cast<uint16_t>(id);
    for (const pugi::xml_attribute& a : node.attributes()) {
      const std::string key = a.name();
      if (key == "id" || key == "pos_x" || key == "pos_y") continue;
      const std::string value = expand(node, a.value(), vars);
      if (key == "name") {
        object->name = value;
      } else if (key == "slot") {
        object->slot = static_cast<int>(number(node, "slot", vars));
      } else if (key == "shown_with") {
        object->shownWith = static_cast<uint16_t>(number(node, "shown_with", vars));
      } else if (key == "acknowledge") {
        object->acknowledge = value == "yes" || value == "true" || value == "1";
      } else {
        object->attributes[key] = Attribute{value, object->where};
      }
    }
    if (parent) attach(node, vars, *parent, object->id);
    if (const Object* earlier = mOut.find(object->id))
      fail(node, "id " + std::to_string(object->id) + " is defined twice (first at " + earlier->where.text() + ")");
    Object* self = object.get();
    mOut.byId[self->id] = self;
    mOut.objects.push_back(std::move(object));
    readNested(node, vars, *self);
    return self->id;
  }

  bool takesChildren(const Object& o) const {
    const TypeSpec* spec = typeByNumber(o.type);
    for (const FieldSpec& f : spec->fields)
      if (f.kind == FieldKind::Children || f.kind == FieldKind::Items) return true;
    return false;
  }

  void attach(const pugi::xml_node& node, const Vars& vars, Object& parent, uint16_t id) {
    if (!takesChildren(parent)) return;  // defined inside for readability, not a child
    ChildRef ref;
    ref.id = id;
    ref.where = mFile->pos(node);
    const bool items = parent.type == 4 || parent.type == 10;
    if (!items) {
      ref.x = static_cast<int32_t>(node.attribute("pos_x") ? number(node, "pos_x", vars) : 0);
      ref.y = static_cast<int32_t>(node.attribute("pos_y") ? number(node, "pos_y", vars) : 0);
    } else if (node.attribute("pos_x") || node.attribute("pos_y")) {
      fail(node, "keys of a soft-key mask and items of a list have no position");
    }
    parent.children.push_back(ref);
  }

  void readNested(const pugi::xml_node& node, const Vars& vars, Object& self) {
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() == pugi::node_pcdata) {
        std::string text = child.value();
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
          fail(node, "text inside <" + std::string(node.name()) + ">: give it as value=\"...\"");
        continue;
      }
      if (child.type() != pugi::node_element) continue;
      const std::string element = child.name();
      if (element == "include_object") {
        if (!takesChildren(self)) fail(child, "<" + self.element + "> has no children");
        const int64_t id = number(child, "id", vars);
        if (id < 0 || id > 65535) fail(child, "id " + std::to_string(id) + " is not an object id");
        attach(child, vars, self, static_cast<uint16_t>(id));
      } else if (element == "language") {
        const std::string code = child.attribute("code").value();
        if (self.type != 0 || code.size() != 2) fail(child, "<language code=\"xx\"/> belongs to the working set");
        self.languages.push_back(static_cast<uint16_t>(static_cast<uint8_t>(code[0]) | (static_cast<uint8_t>(code[1]) << 8)));
      } else if (element == "draw") {
        if (self.type != 20) fail(child, "<draw> belongs to a picture graphic");
        self.text = expand(child, child.child_value(), vars);
        self.hasText = true;
      } else if (element == "repeat") {
        forEach(child, vars, [&](const pugi::xml_node& inner, const Vars& innerVars) {
          if (inner.type() != pugi::node_element) return;
          if (std::string(inner.name()) == "include_object") {
            const int64_t id = number(inner, "id", innerVars);
            if (id < 0 || id > 65535) fail(inner, "id " + std::to_string(id) + " is not an object id");
            attach(inner, innerVars, self, static_cast<uint16_t>(id));
          } else {
            readObject(inner, innerVars, &self);
          }
        });
      } else {
        readObject(child, vars, &self);
      }
    }
  }

  Description& mOut;
  SourceFile* mFile = nullptr;
  std::string mGroup;
  std::vector<std::unique_ptr<SourceFile>> mFiles;
};

}  // namespace

Description readDescription(const std::string& masterFile) {
  Description out;
  Reader(out).readMaster(masterFile);
  return out;
}

int colourByName(const std::string& name) {
  static const char* const names[] = {"black", "white", "green", "teal", "maroon", "purple", "olive", "silver",
                                      "grey", "blue", "lime", "cyan", "red", "magenta", "yellow", "navy"};
  for (int i = 0; i < 16; ++i)
    if (name == names[i]) return i;
  return -1;
}

int64_t parseNumber(const Attribute& a, int64_t min, int64_t max) {
  const std::string& v = a.value;
  int64_t value = 0;
  if (v == "none") {
    value = 65535;
  } else if (v == "yes" || v == "true") {
    value = 1;
  } else if (v == "no" || v == "false") {
    value = 0;
  } else if (colourByName(v) >= 0) {
    value = colourByName(v);
  } else {
    char* stop = nullptr;
    if (v.empty()) throw DescriptionError{a.where, "empty number"};
    value = std::strtoll(v.c_str(), &stop, 0);
    if (*stop != '\0') throw DescriptionError{a.where, "not a number: \"" + v + "\""};
  }
  if (value < min || value > max)
    throw DescriptionError{a.where, "value " + v + " outside " + std::to_string(min) + ".." + std::to_string(max)};
  return value;
}

}  // namespace PoolCompiler
