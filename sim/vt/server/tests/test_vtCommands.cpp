// The change commands against the shadow: each command's response with its error bits, the shadow after it, version gating, macros that events and Execute Macro run, and the object dump.
#include <doctest/doctest.h>

#include <functional>

#include "sim/vt/pool/vtDump.h"
#include "sim/vt/server/tests/vtServerFixture.h"

using namespace SimVt;
using namespace vttest;
using vtbuild::Rec;
using P = vtbuild::TSmallPool;

namespace {

Bytes lo(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes cmd(std::initializer_list<Bytes> parts) {
  Bytes m;
  for (const Bytes& p : parts) m.insert(m.end(), p.begin(), p.end());
  while (m.size() < 8) m.push_back(0xFF);
  return m;
}
Bytes b(std::initializer_list<uint8_t> v) { return Bytes(v); }
Bytes l32(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)}; }

struct TReady : TVtFixture {
  explicit TReady(const std::vector<Bytes>& records = P().records(), TVtProfile p = TVtProfile()) : TVtFixture(p) {
    maintain(true);
    const Bytes eoop = upload(vtbuild::join(records));
    REQUIRE(eoop[1] == 0);
    output.sent.clear();
  }
  TPoolObject& obj(uint16_t id) {
    TPoolObject* o = vt->activeSession()->shadow.find(id);
    REQUIRE_MESSAGE(o != nullptr, "object " << id);
    return *o;
  }
  Bytes run(const Bytes& message) {
    send(message);
    return answer(message[0]);
  }
};

using TCheck = std::function<void(TReady&)>;

struct TCommandCase {
  const char* what;
  Bytes message;
  size_t errorAt;
  uint8_t error;
  TCheck check;
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("change commands answer with their error bits and change the shadow") {
  const std::vector<TCommandCase> cases = {
      {"show a hidden container", cmd({b({160}), lo(P::kHidden), b({1})}), 4, 0,
       [](TReady& f) { CHECK(f.obj(P::kHidden).get("hidden") == 0); }},
      {"hide/show of a rectangle", cmd({b({160}), lo(P::kRect), b({0})}), 4, 0x02, nullptr},
      {"hide/show of no object", cmd({b({160}), lo(999), b({0})}), 4, 0x02, nullptr},
      {"disable an input number", cmd({b({161}), lo(P::kInput), b({0})}), 4, 0,
       [](TReady& f) { CHECK((f.obj(P::kInput).get("options2") & 1) == 0); }},
      {"enable a rectangle", cmd({b({161}), lo(P::kRect), b({1})}), 4, 0x01, nullptr},
      {"enable value 2", cmd({b({161}), lo(P::kInput), b({2})}), 4, 0x02, nullptr},
      {"select a rectangle", cmd({b({162}), lo(P::kRect), b({0})}), 4, 0x02, nullptr},
      {"select an input with option 7", cmd({b({162}), lo(P::kInput), b({7})}), 4, 0x20, nullptr},
      {"child location +5 -3", cmd({b({165}), lo(P::kMask), lo(P::kRect), b({132, 124})}), 5, 0,
       [](TReady& f) {
         const uint8_t* e = f.obj(P::kMask).element("children", 0);
         CHECK(readU16(e + 2) == 15);
         CHECK(readU16(e + 4) == 7);
       }},
      {"child location of a stranger", cmd({b({165}), lo(P::kMask), lo(P::kFont), b({128, 128})}), 5, 0x02, nullptr},
      {"child location in a rectangle", cmd({b({165}), lo(P::kRect), lo(P::kText), b({128, 128})}), 5, 0x01, nullptr},
      {"child position -5 300", cmd({b({180}), lo(P::kMask), lo(P::kRect), lo(static_cast<uint16_t>(-5)), lo(300)}), 5, 0,
       [](TReady& f) {
         const uint8_t* e = f.obj(P::kMask).element("children", 0);
         CHECK(static_cast<int16_t>(readU16(e + 2)) == -5);
         CHECK(readU16(e + 4) == 300);
       }},
      {"size of a rectangle", cmd({b({166}), lo(P::kRect), lo(33), lo(44)}), 3, 0,
       [](TReady& f) {
         CHECK(f.obj(P::kRect).get("width") == 33);
         CHECK(f.obj(P::kRect).get("height") == 44);
       }},
      {"size of a font", cmd({b({166}), lo(P::kFont), lo(1), lo(1)}), 3, 0x01, nullptr},
      {"background of a mask", cmd({b({167}), lo(P::kMask), b({5})}), 4, 0,
       [](TReady& f) { CHECK(f.obj(P::kMask).get("background") == 5); }},
      {"numeric value of a variable", cmd({b({168}), lo(P::kVariable), b({0xFF}), l32(7)}), 3, 0,
       [](TReady& f) { CHECK(f.obj(P::kVariable).get("value") == 7); }},
      {"input number above its maximum", cmd({b({168}), lo(P::kInput), b({0xFF}), l32(101)}), 3, 0x04,
       [](TReady& f) { CHECK(f.obj(P::kInput).get("value") == 5); }},
      {"numeric value of a rectangle", cmd({b({168}), lo(P::kRect), b({0xFF}), l32(1)}), 3, 0x02, nullptr},
      {"object pointer to a font", cmd({b({168}), lo(P::kPointer), b({0xFF}), l32(P::kFont)}), 3, 0x04, nullptr},
      {"object pointer to nothing", cmd({b({168}), lo(P::kPointer), b({0xFF}), l32(0xFFFF)}), 3, 0,
       [](TReady& f) { CHECK(f.obj(P::kPointer).get("value") == 0xFFFF); }},
      {"end point of a rectangle", cmd({b({169}), lo(P::kRect), lo(1), lo(1), b({0})}), 3, 0x01, nullptr},
      {"font size 15", cmd({b({170}), lo(P::kFont), b({1, 15, 0, 0})}), 3, 0x04, nullptr},
      {"font type 3", cmd({b({170}), lo(P::kFont), b({1, 2, 3, 0})}), 3, 0x08, nullptr},
      {"font attributes", cmd({b({170}), lo(P::kFont), b({9, 4, 1, 2})}), 3, 0,
       [](TReady& f) {
         CHECK(f.obj(P::kFont).get("font colour") == 9);
         CHECK(f.obj(P::kFont).get("font size") == 4);
         CHECK(f.obj(P::kFont).get("font style") == 2);
       }},
      {"line attributes", cmd({b({171}), lo(P::kLine), b({4, 3}), lo(0xAAAA)}), 3, 0,
       [](TReady& f) { CHECK(f.obj(P::kLine).get("line art") == 0xAAAA); }},
      {"fill type 4", cmd({b({172}), lo(P::kFill), b({4, 1}), lo(0xFFFF)}), 3, 0x02, nullptr},
      {"fill pattern that is no picture", cmd({b({172}), lo(P::kFill), b({3, 1}), lo(P::kRect)}), 3, 0x08, nullptr},
      {"active mask", cmd({b({173}), lo(P::kWs), lo(P::kMask2)}), 3, 0,
       [](TReady& f) { CHECK(f.vt->shownMask() == P::kMask2); }},
      {"active mask of no working set", cmd({b({173}), lo(P::kMask), lo(P::kMask2)}), 3, 0x01, nullptr},
      {"active mask that is a rectangle", cmd({b({173}), lo(P::kWs), lo(P::kRect)}), 3, 0x02,
       [](TReady& f) { CHECK(f.vt->shownMask() == P::kMask); }},
      {"soft keys removed", cmd({b({174, 1}), lo(P::kMask), lo(0xFFFF)}), 5, 0,
       [](TReady& f) { CHECK(f.vt->shownSoftKeyMask() == 0xFFFF); }},
      {"soft keys that are a rectangle", cmd({b({174, 1}), lo(P::kMask), lo(P::kRect)}), 5, 0x02, nullptr},
      {"soft keys of an alarm mask that is a data mask", cmd({b({174, 2}), lo(P::kMask), lo(0xFFFF)}), 5, 0x01, nullptr},
      {"attribute: rectangle width", cmd({b({175}), lo(P::kRect), b({2}), l32(77)}), 4, 0,
       [](TReady& f) { CHECK(f.obj(P::kRect).get("width") == 77); }},
      {"attribute 99", cmd({b({175}), lo(P::kRect), b({99}), l32(1)}), 4, 0x02, nullptr},
      {"attribute: container hidden is read-only", cmd({b({175}), lo(P::kHidden), b({3}), l32(0)}), 4, 0x02, nullptr},
      {"attribute: line attributes naming a fill", cmd({b({175}), lo(P::kRect), b({1}), l32(P::kFill)}), 4, 0x04, nullptr},
      {"attribute: line width above 255", cmd({b({175}), lo(P::kLine), b({2}), l32(300)}), 4, 0x04, nullptr},
      {"attribute of no object", cmd({b({175}), lo(999), b({1}), l32(1)}), 4, 0x01, nullptr},
      {"priority of a data mask", cmd({b({176}), lo(P::kMask), b({1})}), 4, 0x01, nullptr},
      {"list item of a rectangle", cmd({b({177}), lo(P::kRect), b({0}), lo(P::kText)}), 6, 0x01, nullptr},
      {"string value padded", cmd({b({179}), lo(P::kText), lo(2), b({'H', 'i'})}), 5, 0,
       [](TReady& f) { CHECK(f.obj(P::kText).bytesOf("value") == "Hi   "); }},
      {"string value too long", cmd({b({179}), lo(P::kStringVar), lo(5), b({'a', 'b', 'c', 'd', 'e'})}), 5, 0x04,
       [](TReady& f) { CHECK(f.obj(P::kStringVar).bytesOf("value") == "abc"); }},
      {"string value cut short", cmd({b({179}), lo(P::kText), lo(9), b({'a', 'b', 'c'})}), 5, 0x08, nullptr},
      {"string value of a number", cmd({b({179}), lo(P::kNumber), lo(1), b({'a'})}), 5, 0x02, nullptr},
      {"object label without a label list", cmd({b({181}), lo(P::kRect), lo(P::kStringVar), b({0}), lo(0xFFFF)}), 3,
       0x08, nullptr},
      {"polygon point of a rectangle", cmd({b({182}), lo(P::kRect), b({0}), lo(1), lo(1)}), 3, 0x01, nullptr},
      {"polygon scale of a rectangle", cmd({b({183}), lo(P::kRect), lo(1), lo(1)}), 7, 0x01, nullptr},
      {"graphics context without one", cmd({b({184}), lo(P::kRect), b({0})}), 4, 0x01, nullptr},
      {"colour map none", cmd({b({186}), lo(0xFFFF)}), 3, 0, nullptr},
      {"colour map that is a rectangle", cmd({b({186}), lo(P::kRect)}), 3, 0x01, nullptr},
      {"lock the shown mask", cmd({b({189, 1}), lo(P::kMask), lo(1000)}), 2, 0,
       [](TReady& f) { CHECK(f.vt->activeSession()->maskLocked); }},
      {"lock a mask not shown", cmd({b({189, 1}), lo(P::kMask2), lo(1000)}), 2, 0x01, nullptr},
      {"unlock what is not locked", cmd({b({189, 0}), lo(P::kMask), lo(0)}), 2, 0x04, nullptr},
      {"execute macro 7 shows the container", cmd({b({190, P::kMacro})}), 2, 0,
       [](TReady& f) { CHECK(f.obj(P::kHidden).get("hidden") == 0); }},
      {"execute macro 8", cmd({b({190, 8})}), 2, 0x01, nullptr},
      {"execute a mask as a macro", cmd({b({190, P::kMask})}), 2, 0x02, nullptr},
      {"ESC with no input open", cmd({b({146})}), 3, 0x01, nullptr},
  };
  for (const TCommandCase& c : cases) {
    CAPTURE(c.what);
    TReady f;
    const Bytes a = f.run(c.message);
    REQUIRE(a.size() == 8);
    CHECK(int(a[c.errorAt]) == int(c.error));
    if (c.check) c.check(f);
  }
}

TEST_CASE("select input: shown and enabled and one open at a time until ESC closes it") {
  TReady f;
  Bytes a = f.run(cmd({b({162}), lo(P::kInput), b({0})}));
  CHECK(a[3] == 2);  // opened for data input
  CHECK(a[4] == 0);
  CHECK(f.vt->activeSession()->inputOpen);
  // While it is open its value is in use and another field cannot be selected.
  CHECK(f.run(cmd({b({168}), lo(P::kInput), b({0xFF}), l32(9)}))[3] == 0x08);
  CHECK(f.run(cmd({b({161}), lo(P::kInput), b({0})}))[4] == 0x04);
  CHECK(f.run(cmd({b({162}), lo(P::kKey), b({0xFF})}))[4] == 0x08);
  a = f.run(cmd({b({146})}));
  CHECK(lo(P::kInput) == Bytes(a.begin() + 1, a.begin() + 3));
  CHECK(a[3] == 0);
  CHECK_FALSE(f.vt->activeSession()->inputOpen);
  // A disabled field cannot be selected; a field on another mask is not shown.
  f.run(cmd({b({161}), lo(P::kInput), b({0})}));
  CHECK(f.run(cmd({b({162}), lo(P::kInput), b({0xFF})}))[4] == 0x01);
  f.run(cmd({b({161}), lo(P::kInput), b({1})}));
  f.run(cmd({b({173}), lo(P::kWs), lo(P::kMask2)}));
  CHECK(f.run(cmd({b({162}), lo(P::kInput), b({0xFF})}))[4] == 0x04);
}

TEST_CASE("commands of a later version are refused with a NACK and without a pool every object is unknown") {
  TVtProfile v3;
  v3.version = 3;
  TReady f(P().records(), v3);
  f.send(cmd({b({190, P::kMacro})}));
  CHECK(f.take(190).empty());
  const std::vector<Bytes> nacks = f.take(0, kPgnAcknowledgement);
  REQUIRE(nacks.size() == 1);
  CHECK(nacks[0][0] == 1);
  CHECK(nacks[0][1] == 190);
  CHECK(f.obj(P::kHidden).get("hidden") == 1);

  TVtFixture bare;
  bare.maintain(true);
  bare.send(cmd({b({160}), lo(P::kHidden), b({1})}));
  CHECK(bare.answer(160)[4] == 0x02);
  bare.send(cmd({b({178})}));
  CHECK(bare.answer(178)[1] == 0);
}

TEST_CASE("macros run on the events that commands and the first showing cause") {
  // Mask 101 runs macro 8 when shown (the variable becomes 9); the input number runs macro 9 on
  // a change of its value, which changes it again and again: the budget ends that.
  std::vector<Bytes> records = P().records();
  records[2] = vtbuild::dataMask(P::kMask2, 0xFFFF, 2, {{P::kText, 0, 0}}, {{3, 8}});
  records[6] = vtbuild::inputNumber(P::kInput, 80, 20, P::kFont, 5, 0, 100, 0xFFFF, {{16, 9}});
  // Mask 100 shows the hidden container when it is first shown (macro 7).
  records[1] = vtbuild::dataMask(P::kMask, P::kSoftKeys, 1,
                                 {{P::kRect, 10, 10}, {P::kText, 10, 100}, {P::kNumber, 10, 150}, {P::kInput, 10, 200},
                                  {P::kHidden, 200, 200}, {P::kPointer, 300, 10}},
                                 {{3, 7}});
  records.push_back(vtbuild::macro(8, cmd({b({168}), lo(P::kVariable), b({0xFF}), l32(9)})));
  records.push_back(vtbuild::macro(9, vtbuild::join({cmd({b({168}), lo(P::kInput), b({0xFF}), l32(1)}),
                                                     cmd({b({168}), lo(P::kInput), b({0xFF}), l32(2)})},
                                                    false)));
  TReady f(records);
  CHECK(f.obj(P::kHidden).get("hidden") == 0);
  CHECK(f.obj(P::kVariable).get("value") == 42);

  CHECK(f.run(cmd({b({173}), lo(P::kWs), lo(P::kMask2)}))[3] == 0);
  CHECK(f.obj(P::kVariable).get("value") == 9);

  CHECK(f.run(cmd({b({168}), lo(P::kInput), b({0xFF}), l32(50)}))[3] == 0);
  const uint32_t value = f.obj(P::kInput).get("value");
  CHECK((value == 1 || value == 2));
  // The VT still answers.
  CHECK(f.run(cmd({b({167}), lo(P::kMask), b({3})}))[4] == 0);
}

TEST_CASE("a dump names every attribute with its value with texts quoted and lists spelled out") {
  TReady f;
  f.run(cmd({b({179}), lo(P::kText), lo(4), b({'a', '"', 'b', 0x01})}));
  CHECK(dumpObject(f.obj(P::kRect)) ==
        "200 Output Rectangle: line attributes=301 width=100 height=50 line suppression=0 fill attributes=302 "
        "macro refs=[]");
  CHECK(dumpObject(f.obj(P::kText)).find("value=\"a\\\"b\\x01 \"") != std::string::npos);
  CHECK(dumpObject(f.obj(P::kSoftKeys)).find("keys=[501 502]") != std::string::npos);
  CHECK(dumpObject(f.obj(P::kMask)).find("children=[200@10,10 201@10,100") != std::string::npos);
  CHECK(dumpObject(f.obj(P::kMacro)).find("commands=<A0 CC 00 01 FF FF FF FF>") != std::string::npos);
}

}  // TEST_SUITE
