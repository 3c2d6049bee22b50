// The pool description in memory: objects with their attributes, children and source lines, read from XML files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PoolCompiler {

// Where a thing was written: file and line, for the messages of the checks.
struct SourcePos {
  std::string file;
  int line = 0;
  std::string text() const { return file + ":" + std::to_string(line); }
};

// A failure of the description; what() is "file:line: message".
struct DescriptionError {
  SourcePos where;
  std::string message;
  std::string text() const { return where.text() + ": " + message; }
};

struct ChildRef {
  uint16_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  SourcePos where;
};

struct Attribute {
  std::string value;
  SourcePos where;
};

struct Object {
  uint16_t id = 0;
  uint8_t type = 0;
  std::string element;  // the XML element name (the type's name in the description)
  std::string name;     // symbolic name for the header of ids, may be empty
  SourcePos where;
  std::map<std::string, Attribute> attributes;
  std::vector<ChildRef> children;     // child objects with positions, list items or keys (x, y unused)
  std::vector<uint16_t> languages;    // Working Set language codes
  std::string text;                   // value of strings (UTF-8), or the drawing of a picture
  bool hasText = false;
  int slot = 0;                       // language slot of a String Variable, 0 for none
  bool acknowledge = false;           // a Key that acknowledges an alarm (key code 0)
  uint16_t shownWith = 0xFFFF;        // a Soft Key Mask the program puts on that mask (for the gallery)
  std::string group;                  // the description file (screen group) it came from
  // Filled by the compiler:
  bool softKeyArea = false;
  std::vector<uint8_t> record;
  uint32_t offset = 0;

  const Attribute* attr(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? nullptr : &it->second;
  }
};

// A text of a slot that no object shows: drawn by the program itself.
struct SlotText {
  int slot = 0;
  std::string text;
  SourcePos where;
};

struct Description {
  std::vector<std::unique_ptr<Object>> objects;  // in stream order
  std::map<uint16_t, Object*> byId;
  std::vector<SlotText> slotTexts;               // slots without an object
  std::vector<std::string> files;                // every file read, for the build's dependencies

  Object* find(uint16_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }
};

// Reads the master file (a list of <include file="..."/>) and every file it names, in order.
// Throws DescriptionError on malformed XML, unknown elements, duplicated ids and bad numbers.
Description readDescription(const std::string& masterFile);

// Numbers as the description writes them: decimal, 0x hex, or a name from the table given.
int64_t parseNumber(const Attribute& a, int64_t min, int64_t max);

// The standard colour names (black, white, green, ...) to palette indices; -1 when not a name.
int colourByName(const std::string& name);

}  // namespace PoolCompiler
