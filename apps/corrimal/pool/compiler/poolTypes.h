// The object types the description may use: their element names, ISO type numbers and record fields in order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PoolCompiler {

enum class FieldKind {
  U8,      // unsigned byte
  Bool,    // 0 or 1 (also "yes"/"no", "true"/"false")
  Colour,  // palette index 0..255 or a colour name
  U16,
  I16,
  U32,
  I32,
  F32,
  Ref,        // object id, 65535 ("none") allowed when optional
  StringLen8,   // the object's value: 8-bit length then the bytes (Input String)
  StringLen16,  // the object's value: 16-bit length then the bytes
  Children,     // count byte; the list is written after the fixed part
  Macros,       // count byte (always 0 here: the design has no macros)
  Items,        // count byte of list items or keys
  Languages,    // count byte of language codes
  RawData,      // 32-bit length of the picture's data
};

struct FieldSpec {
  FieldSpec(const char* n, FieldKind k, const char* d, std::vector<uint8_t> types = {}, bool none = false)
      : name(n), kind(k), defaultValue(d), allowedTypes(std::move(types)), optional(none) {}
  const char* name;
  FieldKind kind;
  const char* defaultValue;           // null: the attribute is required
  std::vector<uint8_t> allowedTypes;  // for Ref fields; empty: any type
  bool optional;                      // for Ref fields: "none" allowed
};

struct TypeSpec {
  uint8_t type;
  const char* element;
  const char* isoName;
  std::vector<FieldSpec> fields;
  // Types allowed as children (or items, or keys); empty when the object has none.
  std::vector<uint8_t> childTypes;
};

// The spec of an element name, null when it names no object type of the description.
const TypeSpec* typeByElement(const std::string& element);
// The spec of a type number, null when the description cannot use it.
const TypeSpec* typeByNumber(uint8_t type);
const char* typeName(uint8_t type);

// Types a version-2 VT does not know or that this design leaves out, with the reason.
const char* forbiddenTypeReason(const std::string& element);

// Font size codes: the character cell.
int fontCellWidth(int sizeCode);
int fontCellHeight(int sizeCode);

}  // namespace PoolCompiler
