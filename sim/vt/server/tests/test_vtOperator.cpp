// Operator input without a bus: key and button activations with their parents and key codes, focus and opening, entered numbers and texts into the shadow and its variables, ESC, touches, the macros of key events, and the Language command.
#include <doctest/doctest.h>

#include "sim/vt/server/tests/vtServerFixture.h"

using namespace SimVt;
using namespace vttest;
using vtbuild::Rec;
using P = vtbuild::TSmallPool;

namespace {

constexpr uint16_t kButton = 210, kLatch = 211, kString = 212, kList = 213;

// The small pool with a button, a latchable button, an input string on a string variable and an
// input list on the mask; key 502 runs macro 8 (the variable becomes 77) when pressed.
std::vector<Bytes> records() {
  std::vector<Bytes> r = P().records();
  r[1] = vtbuild::dataMask(P::kMask, P::kSoftKeys, 1,
                           {{P::kRect, 10, 10}, {P::kText, 10, 100}, {P::kNumber, 10, 150}, {P::kInput, 10, 200},
                            {P::kHidden, 200, 200}, {P::kPointer, 300, 10}, {P::kHidden + 100, 0, 300}});
  r.push_back(vtbuild::container(P::kHidden + 100, 400, 100, false, {{kButton, 0, 0}, {kLatch, 100, 0}, {kString, 0, 50},
                                                                     {kList, 200, 50}}));
  r.push_back(vtbuild::button(kButton, 80, 40, 33));
  r.push_back(Rec(kLatch, 6).u16(80).u16(40).u8(7).u8(0).u8(34).u8(0x01).u8(0).u8(0));
  r.push_back(Rec(kString, 8).u16(120).u16(20).u8(1).u16(P::kFont).u16(0xFFFF).u8(0).u16(P::kStringVar).u8(0).u8(3)
                  .text("   ").u8(1).u8(0));
  r.push_back(Rec(kList, 10).u16(50).u16(20).u16(0xFFFF).u8(0).u8(2).u8(1).u8(0).u16(P::kRect).u16(P::kText));
  r[12] = vtbuild::Rec(P::kKey2, 5).u8(4).u8(12).u8(0).u8(1).macros({{24, 8}});
  r.push_back(vtbuild::macro(8, {168, static_cast<uint8_t>(P::kVariable), static_cast<uint8_t>(P::kVariable >> 8), 0xFF, 77,
                                 0, 0, 0}));
  // The string variable must hold the input's three characters.
  r[17] = vtbuild::stringVariable(P::kStringVar, "abcdefghijkl");
  return r;
}

struct TShown : TVtFixture {
  explicit TShown(TVtProfile p = TVtProfile()) : TVtFixture(p) {
    maintain(true);
    REQUIRE(upload(vtbuild::join(records()))[1] == 0);
    output.sent.clear();
  }
  // Runs one operator action and returns the messages it sent to the working set, in order.
  template <typename F>
  std::vector<Bytes> act(F action, bool expect = true) {
    std::string why;
    const bool ok = action(*vt, why);
    CHECK_MESSAGE(ok == expect, why);
    vt->tick(now);
    std::vector<Bytes> out;
    for (const TSent& s : output.sent)
      if (s.pgn == kPgnVtToEcu && s.data[0] != 0xFE) out.push_back(s.data);
    output.sent.clear();
    return out;
  }
  TPoolObject& obj(uint16_t id) { return *vt->activeSession()->shadow.find(id); }
};

Bytes head(const Bytes& m, size_t n) { return Bytes(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(n)); }

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("soft keys and buttons: activation codes and parents and key codes and latching and the key macros") {
  TShown f;
  auto m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorKey(P::kKey, 1, 0, why); });
  REQUIRE(m.size() == 1);
  CHECK(m[0] == Bytes{0, 1, 0xF5, 0x01, 100, 0, 11, 0xFF});  // key 501 pressed on mask 100, key code 11
  CHECK(f.vt->activeSession()->pressed == P::kKey);
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorKey(P::kKey, 0, 0, why); });
  CHECK(m[0][1] == 0);
  CHECK(f.vt->activeSession()->pressed == 0xFFFF);
  // Pressing key 502 runs its On Key Press macro.
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorKey(P::kKey2, 1, 0, why); });
  CHECK(f.obj(P::kVariable).get("value") == 77);
  // A key that is no key of the shown soft-key mask, a button not on the mask.
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorKey(P::kRect, 1, 0, why); }, false);
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorButton(P::kRect, 1, 0, why); }, false);

  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorButton(kButton, 3, 0, why); });
  REQUIRE(m.size() == 1);
  CHECK(m[0] == Bytes{1, 3, 210, 0, 0x30, 0x01, 33, 0xFF});  // aborted; parent: its container 304
  // A latchable button toggles on each press and reports the state.
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorButton(kLatch, 1, 0, why); });
  CHECK(m[0][1] == 1);
  CHECK((f.obj(kLatch).get("options") & 0x02) != 0);
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorButton(kLatch, 1, 0, why); });
  CHECK(m[0][1] == 0);
  // A disabled button is not pressed.
  f.obj(kButton).set("options", 0x10);
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorButton(kButton, 1, 0, why); }, false);

  TVtProfile v3;
  v3.version = 3;
  TShown old(v3);
  m = old.act([](TVtServer& vt, std::string& why) { return vt.operatorKey(P::kKey, 1, 0, why); });
  CHECK(head(m[0], 6) == Bytes{0, 1, 0xF5, 0x01, 0xF4, 0x01});  // the soft-key mask 500 as parent
}

TEST_CASE("focus and entered values and texts and ESC: the messages in order and the shadow after them") {
  TShown f;
  auto m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorSelect(P::kInput, true, 0, why); });
  REQUIRE(m.size() == 1);
  CHECK(head(m[0], 5) == Bytes{3, 203, 0, 1, 1});  // selected, open for input
  // Focus moves: the old field is deselected first.
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorSelect(P::kKey, false, 0, why); });
  REQUIRE(m.size() == 2);
  CHECK(head(m[0], 4) == Bytes{3, 203, 0, 0});
  CHECK(head(m[1], 5) == Bytes{3, 0xF5, 0x01, 1, 0});
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorEsc(0, why); }, false);  // nothing open

  // A value: focus and open, then the value; above the maximum it is refused.
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorNumber(P::kInput, 50, 0, why); });
  REQUIRE(m.size() == 3);
  CHECK(m[2] == Bytes{5, 203, 0, 0xFF, 50, 0, 0, 0});
  CHECK(f.obj(P::kInput).get("value") == 50);
  CHECK_FALSE(f.vt->activeSession()->inputOpen);
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorNumber(P::kInput, 101, 0, why); }, false);
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorNumber(kList, 2, 0, why); }, false);
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorNumber(kList, 1, 0, why); });
  CHECK(f.obj(kList).get("value") == 1);

  // A text goes into the input's string variable, padded to its length; longer is refused.
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorString(kString, "hello world", 0, why); });
  REQUIRE(!m.empty());
  CHECK(m.back().size() == 15);
  CHECK(head(m.back(), 4) == Bytes{8, kString, 0, 11});
  CHECK(f.obj(P::kStringVar).bytesOf("value") == "hello world ");
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorString(kString, "far too long a text", 0, why); }, false);

  // ESC on an open field closes it.
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorSelect(P::kInput, true, 0, why); });
  m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorEsc(0, why); });
  CHECK(head(m[0], 4) == Bytes{4, 203, 0, 0});
  // A field on a hidden container or another mask cannot be chosen.
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorSelect(P::kHiddenText, false, 0, why); }, false);
}

TEST_CASE("touches: inside the data mask only with the touch state from version 4 on") {
  TShown f;
  auto m = f.act([](TVtServer& vt, std::string& why) { return vt.operatorPoint(300, 20, 1, 0, why); });
  CHECK(head(m[0], 6) == Bytes{2, 0x2C, 0x01, 20, 0, 1});
  f.act([](TVtServer& vt, std::string& why) { return vt.operatorPoint(480, 0, 1, 0, why); }, false);
  TVtProfile v3;
  v3.version = 3;
  TShown old(v3);
  m = old.act([](TVtServer& vt, std::string& why) { return vt.operatorPoint(1, 2, 1, 0, why); });
  CHECK(m[0][5] == 0xFF);
  TVtFixture none;
  std::string why;
  CHECK_FALSE(none.vt->operatorPoint(1, 1, 1, 0, why));
  CHECK(why == "no working set shows a mask");
}

TEST_CASE("the Language command carries the language and decimal symbol and formats and units") {
  TVtFixture f;
  TVtLanguage l = f.vt->profile().language;
  std::string error;
  REQUIRE(parseLanguage(l, "de decimal=comma time=12 date=2 units=imperial temperature=us", error));
  f.vt->setLanguage(l, 0);
  f.vt->tick(0);
  std::vector<Bytes> sent = f.take(0, kPgnLanguage);
  REQUIRE(sent.size() == 1);
  CHECK(sent[0] == Bytes{'d', 'e', 0x1F, 2, 0x55, 0x95, 0xFF, 0xFF});
  // A request for it answers with the same.
  f.vt->onLanguageRequest(f.ws, 10);
  f.vt->tick(10);
  CHECK(f.take(0, kPgnLanguage) == sent);
  CHECK_FALSE(parseLanguage(l, "de decimal=dot", error));
}

}  // TEST_SUITE
