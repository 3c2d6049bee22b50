// Test support: object records built field by field and a small pool of every common kind, for the checker, the server and the renderer tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vtbuild {

using Bytes = std::vector<uint8_t>;

struct Child {
  uint16_t id;
  int16_t x;
  int16_t y;
};
struct MacroRef {
  uint8_t event;
  uint8_t macro;
};

class Rec {
public:
  Rec(uint16_t id, uint8_t type) { u16(id).u8(type); }
  Rec& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Rec& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Rec& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Rec& raw(const Bytes& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Rec& text(const std::string& t) { return raw(Bytes(t.begin(), t.end())); }
  Rec& children(std::initializer_list<Child> list) {
    for (const Child& c : list) u16(c.id).u16(static_cast<uint16_t>(c.x)).u16(static_cast<uint16_t>(c.y));
    return *this;
  }
  Rec& macros(std::initializer_list<MacroRef> list) {
    for (const MacroRef& m : list) u8(m.event).u8(m.macro);
    return *this;
  }
  operator Bytes() const { return b; }  // NOLINT: a record is its bytes

  Bytes b;
};

inline Bytes join(const std::vector<Bytes>& records, bool withCode = true) {
  Bytes out;
  if (withCode) out.push_back(17);
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// Records of the common kinds.
inline Bytes workingSet(uint16_t id, uint16_t mask, std::initializer_list<Child> children = {}) {
  return Rec(id, 0).u8(1).u8(1).u16(mask).u8(static_cast<uint32_t>(children.size())).u8(0).u8(0).children(children);
}
inline Bytes dataMask(uint16_t id, uint16_t softKeys, uint8_t background, std::initializer_list<Child> children,
                      std::initializer_list<MacroRef> macros = {}) {
  return Rec(id, 1).u8(background).u16(softKeys).u8(static_cast<uint32_t>(children.size()))
      .u8(static_cast<uint32_t>(macros.size())).children(children).macros(macros);
}
inline Bytes container(uint16_t id, uint16_t w, uint16_t h, bool hidden, std::initializer_list<Child> children) {
  return Rec(id, 3).u16(w).u16(h).u8(hidden ? 1 : 0).u8(static_cast<uint32_t>(children.size())).u8(0)
      .children(children);
}
inline Bytes softKeyMask(uint16_t id, std::initializer_list<uint16_t> keys) {
  Rec r(id, 4);
  r.u8(7).u8(static_cast<uint32_t>(keys.size())).u8(0);
  for (uint16_t k : keys) r.u16(k);
  return r;
}
inline Bytes key(uint16_t id, uint8_t code, uint8_t background, std::initializer_list<Child> children = {}) {
  return Rec(id, 5).u8(background).u8(code).u8(static_cast<uint32_t>(children.size())).u8(0).children(children);
}
inline Bytes button(uint16_t id, uint16_t w, uint16_t h, uint8_t code, std::initializer_list<Child> children = {}) {
  return Rec(id, 6).u16(w).u16(h).u8(7).u8(0).u8(code).u8(0).u8(static_cast<uint32_t>(children.size())).u8(0)
      .children(children);
}
inline Bytes outputString(uint16_t id, uint16_t w, uint16_t h, uint16_t font, const std::string& value,
                          uint8_t background = 1, uint8_t options = 0, uint8_t justification = 0,
                          uint16_t variable = 0xFFFF) {
  return Rec(id, 11).u16(w).u16(h).u8(background).u16(font).u8(options).u16(variable).u8(justification)
      .u16(static_cast<uint32_t>(value.size())).text(value).u8(0);
}
inline Bytes outputNumber(uint16_t id, uint16_t w, uint16_t h, uint16_t font, uint32_t value, uint16_t variable = 0xFFFF,
                          uint8_t decimals = 0, float scale = 1.0f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof scale, "float size");
  std::memcpy(&bits, &scale, sizeof bits);
  return Rec(id, 12).u16(w).u16(h).u8(1).u16(font).u8(0).u16(variable).u32(value).u32(0).u32(bits).u8(decimals)
      .u8(0).u8(0).u8(0);
}
inline Bytes inputNumber(uint16_t id, uint16_t w, uint16_t h, uint16_t font, uint32_t value, uint32_t min, uint32_t max,
                         uint16_t variable = 0xFFFF, std::initializer_list<MacroRef> macros = {}) {
  const float scale = 1.0f;
  uint32_t bits;
  std::memcpy(&bits, &scale, sizeof bits);
  return Rec(id, 9).u16(w).u16(h).u8(1).u16(font).u8(0).u16(variable).u32(value).u32(min).u32(max).u32(0).u32(bits)
      .u8(0).u8(0).u8(0).u8(1).u8(static_cast<uint32_t>(macros.size())).macros(macros);
}
inline Bytes inputString(uint16_t id, uint16_t w, uint16_t h, uint16_t font, const std::string& value) {
  return Rec(id, 8).u16(w).u16(h).u8(1).u16(font).u16(0xFFFF).u8(0).u16(0xFFFF).u8(0)
      .u8(static_cast<uint32_t>(value.size())).text(value).u8(1).u8(0);
}
inline Bytes rectangle(uint16_t id, uint16_t w, uint16_t h, uint16_t line, uint16_t fill,
                       std::initializer_list<MacroRef> macros = {}) {
  return Rec(id, 14).u16(line).u16(w).u16(h).u8(0).u16(fill).u8(static_cast<uint32_t>(macros.size())).macros(macros);
}
inline Bytes line(uint16_t id, uint16_t w, uint16_t h, uint16_t lineAttr, uint8_t direction) {
  return Rec(id, 13).u16(lineAttr).u16(w).u16(h).u8(direction).u8(0);
}
inline Bytes ellipse(uint16_t id, uint16_t w, uint16_t h, uint16_t lineAttr, uint16_t fill) {
  return Rec(id, 15).u16(lineAttr).u16(w).u16(h).u8(0).u8(0).u8(0).u16(fill).u8(0);
}
inline Bytes fontAttributes(uint16_t id, uint8_t colour, uint8_t size, uint8_t style = 0, uint8_t type = 0) {
  return Rec(id, 23).u8(colour).u8(size).u8(type).u8(style).u8(0);
}
inline Bytes lineAttributes(uint16_t id, uint8_t colour, uint8_t width, uint16_t art = 0xFFFF) {
  return Rec(id, 24).u8(colour).u8(width).u16(art).u8(0);
}
inline Bytes fillAttributes(uint16_t id, uint8_t type, uint8_t colour, uint16_t pattern = 0xFFFF) {
  return Rec(id, 25).u8(type).u8(colour).u16(pattern).u8(0);
}
inline Bytes numberVariable(uint16_t id, uint32_t value) { return Rec(id, 21).u32(value); }
inline Bytes stringVariable(uint16_t id, const std::string& value) {
  return Rec(id, 22).u16(static_cast<uint32_t>(value.size())).text(value);
}
inline Bytes objectPointer(uint16_t id, uint16_t value) { return Rec(id, 27).u16(value); }
inline Bytes macro(uint16_t id, const Bytes& commands) {
  return Rec(id, 28).u16(static_cast<uint32_t>(commands.size())).raw(commands);
}
inline Bytes picture(uint16_t id, uint16_t width, uint16_t actualWidth, uint16_t actualHeight, uint8_t format,
                     uint8_t options, const Bytes& data) {
  return Rec(id, 20).u16(width).u16(actualWidth).u16(actualHeight).u8(format).u8(options).u8(0)
      .u32(static_cast<uint32_t>(data.size())).u8(0).raw(data);
}

// A small pool: Working Set 1 showing Data Mask 100 (soft keys 500) with a rectangle, an output
// string, an output number on a number variable, an input number, a hidden container and an
// object pointer; fonts, line and fill attributes; a macro 7 that hides nothing harmful.
struct TSmallPool {
  static constexpr uint16_t kWs = 1, kMask = 100, kMask2 = 101, kRect = 200, kText = 201, kNumber = 202,
                            kInput = 203, kHidden = 204, kHiddenText = 205, kPointer = 206, kSoftKeys = 500,
                            kKey = 501, kKey2 = 502, kFont = 300, kLine = 301, kFill = 302, kVariable = 400,
                            kMacro = 7, kStringVar = 401;
  std::vector<Bytes> records() const {
    return {
        workingSet(kWs, kMask, {{kText, 0, 0}}),
        dataMask(kMask, kSoftKeys, 1,
                 {{kRect, 10, 10}, {kText, 10, 100}, {kNumber, 10, 150}, {kInput, 10, 200}, {kHidden, 200, 200},
                  {kPointer, 300, 10}}),
        dataMask(kMask2, 0xFFFF, 2, {{kText, 0, 0}}),
        rectangle(kRect, 100, 50, kLine, kFill),
        outputString(kText, 120, 20, kFont, "Hello"),
        outputNumber(kNumber, 80, 20, kFont, 0, kVariable),
        inputNumber(kInput, 80, 20, kFont, 5, 0, 100),
        container(kHidden, 50, 50, true, {{kHiddenText, 0, 0}}),
        outputString(kHiddenText, 50, 20, kFont, "secret"),
        objectPointer(kPointer, kRect),
        softKeyMask(kSoftKeys, {kKey, kKey2}),
        key(kKey, 11, 3, {{kText, 0, 0}}),
        key(kKey2, 12, 4),
        fontAttributes(kFont, 0, 2),
        lineAttributes(kLine, 0, 1),
        fillAttributes(kFill, 2, 12),
        numberVariable(kVariable, 42),
        stringVariable(kStringVar, "abc"),
        macro(kMacro, {160, 0xCC, 0x00, 1, 0xFF, 0xFF, 0xFF, 0xFF}),
    };
  }
  Bytes stream() const { return join(records()); }
};

}  // namespace vtbuild
