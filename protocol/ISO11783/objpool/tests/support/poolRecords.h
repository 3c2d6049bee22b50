// Test support: packed object records built field by field, a sample record of every type with a class, and whole pools.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace pooltest {

using Bytes = std::vector<uint8_t>;

struct Child {
  Child(int childId, int xPos, int yPos)
      : id(static_cast<uint16_t>(childId)), x(static_cast<int16_t>(xPos)), y(static_cast<int16_t>(yPos)) {}
  uint16_t id;
  int16_t x;
  int16_t y;
};
struct MacroRef {
  uint8_t event;
  uint8_t macro;
};

// One record, little-endian, starting with its id and type.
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

// A stream of records after the Object Pool Transfer code.
inline Bytes poolOf(const std::vector<Bytes>& records) {
  Bytes pool{17};
  for (const Bytes& r : records) pool.insert(pool.end(), r.begin(), r.end());
  return pool;
}

// A VT that shows everything: version 4, every font size and style, 256 colours, 480 x 480.
inline TIsoVtInfo fullVt(uint8_t version = 4) {
  TIsoVtInfo info;
  info.vtVersion = version;
  info.softKeyWidth = 80;
  info.softKeyHeight = 80;
  info.virtualSoftKeys = 64;
  info.physicalSoftKeys = 6;
  info.fontSizes = 0x7F7F;
  info.fontTypeAttributes = 0xFF;
  info.graphicType = 2;
  info.dataMaskWidth = 480;
  info.dataMaskHeight = 480;
  return info;
}

// One record of every type that has a class, ids base, base + 1 ... in ascending order, with
// children, macros, texts, code planes and commands of every form, so that a round trip
// reaches every field. Macro ids 0 and 1 are Macro records of the set.
inline std::vector<Bytes> everyTypeRecords(uint16_t base) {
  uint16_t id = base;
  std::vector<Bytes> r;
  // Commands of a macro: Hide/Show (8 bytes), Change Child Position (9), Change String Value with
  // a two-byte text (7) and Change Attribute (8).
  const Bytes commands = {160, 0x10, 0x00, 1, 0xFF, 0xFF, 0xFF, 0xFF,
                          180, 0x01, 0x00, 0x02, 0x00, 0x05, 0x00, 0xFB, 0xFF,
                          179, 0x03, 0x00, 2, 0, 'o', 'k',
                          175, 0x04, 0x00, 2, 40, 0, 0, 0};
  r.push_back(Rec(0, 28).u16(static_cast<uint32_t>(commands.size())).raw(commands));
  r.push_back(Rec(1, 28).u16(8).raw({168, 0x20, 0x00, 0xFF, 1, 2, 3, 4}));
  r.push_back(Rec(id++, 1).u8(5).u16(0xFFFF).u8(2).u8(1).children({{base + 2, 10, -20}, {base + 3, 0, 0}}).macros({{3, 0}}));
  r.push_back(Rec(id++, 2).u8(12).u16(0xFFFF).u8(1).u8(2).u8(1).u8(0).children({{base + 2, 1, 2}}));
  r.push_back(Rec(id++, 3).u16(100).u16(50).u8(1).u8(1).u8(2).children({{base + 3, -3, 7}}).macros({{3, 0}, {4, 1}}));
  r.push_back(Rec(id++, 5).u8(4).u8(7).u8(1).u8(1).children({{base + 2, 5, 5}}).macros({{24, 1}}));
  r.push_back(Rec(id++, 6).u16(60).u16(30).u8(3).u8(4).u8(9).u8(0x03).u8(1).u8(0).children({{base + 2, 2, 2}}));
  r.push_back(Rec(id++, 7).u8(1).u16(16).u16(base + 14).u16(0xFFFF).u8(1).u8(1).u8(1).macros({{16, 0}}));
  r.push_back(Rec(id++, 8).u16(80).u16(20).u8(2).u16(base + 14).u16(base + 18).u8(1).u16(0xFFFF).u8(5).u8(4)
                  .text("abc ").u8(1).u8(1).macros({{16, 1}}));
  r.push_back(Rec(id++, 9).u16(70).u16(18).u8(3).u16(base + 14).u8(2).u16(base + 13).u32(1000).u32(0).u32(5000)
                  .u32(static_cast<uint32_t>(-500)).u32(0x3DCCCCCD).u8(1).u8(0).u8(2).u8(1).u8(0));
  r.push_back(Rec(id++, 10).u16(50).u16(16).u16(0xFFFF).u8(1).u8(3).u8(1).u8(1)
                  .u16(base + 2).u16(0xFFFF).u16(base + 3).macros({{22, 0}}));
  r.push_back(Rec(id++, 13).u16(base + 16).u16(40).u16(20).u8(1).u8(0));
  r.push_back(Rec(id++, 15).u16(base + 16).u16(30).u16(30).u8(2).u8(45).u8(135).u16(base + 17).u8(1).macros({{9, 1}}));
  r.push_back(Rec(id++, 18).u16(20).u16(100).u8(2).u8(3).u8(0x0C).u8(5).u16(0).u16(1000).u16(0xFFFF).u16(400)
                  .u16(0xFFFF).u16(600).u8(0));
  r.push_back(Rec(id++, 19).u16(100).u16(60).u8(4).u8(5).u8(0x03).u8(10).u8(170).u16(12).u16(0).u16(200)
                  .u16(base + 13).u16(50).u16(0xFFFF).u16(75).u8(0));
  r.push_back(Rec(id++, 21).u32(70000));
  r.push_back(Rec(id++, 23).u8(1).u8(2).u8(0).u8(0).u8(0));
  r.push_back(Rec(id++, 23).u8(0).u8(40).u8(1).u8(0x81).u8(1).macros({{11, 0}}));
  r.push_back(Rec(id++, 24).u8(1).u8(2).u16(0xAAAA).u8(0));
  r.push_back(Rec(id++, 25).u8(2).u8(6).u16(0xFFFF).u8(0));
  r.push_back(Rec(id++, 26).u8(0).u8(5).text("0123.").u8(1).macros({{16, 0}}));
  r.push_back(Rec(id++, 27).u16(base + 2));
  r.push_back(Rec(id++, 29).u8(3).u8(0).u8(1).children({{base + 3, 1, 1}}));
  r.push_back(Rec(id++, 30).u8(5).u8(2).u8(7).u8(1).children({{base + 3, 2, 2}}));
  r.push_back(Rec(id++, 31).u8(6).u8(0x41).u8(0));
  r.push_back(Rec(id++, 32).u8(7).u8(0x02).u8(2).children({{base + 3, 0, 1}, {base + 2, 1, 0}}));
  r.push_back(Rec(id++, 33).u8(1).u16(0xFFFF));
  r.push_back(Rec(id++, 35).u16(4).u8(3).u8(2).u8(1).u8(0));
  r.push_back(Rec(id++, 36).u16(200).u16(100).u16(static_cast<uint16_t>(-5)).u16(6).u16(400).u16(300).u8(2)
                  .u16(7).u16(static_cast<uint16_t>(-8)).u8(1).u8(0).u16(base + 14).u16(base + 16).u16(0xFFFF)
                  .u8(1).u8(2).u8(3));
  r.push_back(Rec(id++, 38).u8(1).u8(2).u8(0).u8(1).u16(0x20).u16(0x7E).u8(1).u8(2).u16(0x100).u16(0x17F)
                  .u16(0x180).u16(0x24F));
  // The working set, soft-key mask, output and picture classes.
  r.push_back(Rec(id++, 0).u8(1).u8(1).u16(base).u8(1).u8(1).u8(2).children({{base + 2, 4, 6}}).macros({{3, 0}})
                  .u16('e' | ('n' << 8)).u16('d' | ('e' << 8)));
  r.push_back(Rec(id++, 4).u8(2).u8(2).u8(1).u16(base + 3).u16(base + 3).macros({{4, 1}}));
  r.push_back(Rec(id++, 11).u16(80).u16(20).u8(3).u16(base + 14).u8(1).u16(0xFFFF).u8(2).u16(5).text("hello")
                  .u8(1).macros({{16, 0}}));
  r.push_back(Rec(id++, 12).u16(70).u16(18).u8(3).u16(base + 14).u8(2).u16(base + 13).u32(1000)
                  .u32(static_cast<uint32_t>(-500)).u32(0x3DCCCCCD).u8(1).u8(0).u8(2).u8(0));
  r.push_back(Rec(id++, 14).u16(base + 16).u16(40).u16(20).u8(5).u16(base + 17).u8(1).macros({{9, 1}}));
  r.push_back(Rec(id++, 16).u16(50).u16(40).u16(base + 16).u16(0xFFFF).u8(1).u8(3).u8(0).u16(0).u16(0).u16(50).u16(0)
                  .u16(25).u16(static_cast<uint16_t>(-3)));
  r.push_back(Rec(id++, 17).u16(80).u8(1).u8(2).u8(3).u8(0x0F).u8(5).u8(45).u8(135).u16(0).u16(100).u16(0xFFFF)
                  .u16(50).u8(0));
  r.push_back(Rec(id++, 20).u16(16).u16(8).u16(2).u8(0).u8(0).u8(1).u32(2).u8(1).u8(0xF0).u8(0x0F).macros({{3, 0}}));
  r.push_back(Rec(id++, 22).u16(4).text("abcd"));
  r.push_back(Rec(id++, 37).u16(50).u16(16).u16(0xFFFF).u8(1).u8(2).u8(1).u16(base + 30).u16(base + 32)
                  .macros({{16, 1}}));
  return r;
}

}  // namespace pooltest
