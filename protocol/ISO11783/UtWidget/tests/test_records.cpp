// The update records: the command each kind sends to its targets, sending only a change, committing only what the VT client took, and the position maps in ascending key order.
#include <doctest/doctest.h>

#include <functional>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/records/UtUpdateRecords.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"

using namespace UtObjPool;
using namespace widgetunit;

TEST_SUITE("widgets") {
  TEST_CASE("each record kind sends its command to every target once the value changed") {
    TUnitVt vt;
    struct Case {
      const char* name;
      std::function<bool()> send;  // sets up a record, changes it, sends it
      std::vector<Bytes> expected;
    };
    const Case cases[] = {
        {"hide",
         [] {
           TUpdate_ShowHide r(false);
           r.setTarget(300);
           r = true;
           return r.sendIfChanged();
         },
         {hideShow(300, false)}},
        {"enable two targets, 0xFFFF skipped",
         [] {
           TUpdate_Enable r(false);
           r.addTarget(301);
           r.addTarget(kNoId);
           r.addTarget(302);
           r = true;
           return r.sendIfChanged();
         },
         {enableDisable(301, true), enableDisable(302, true)}},
        {"size of a polygon and of a container",
         [] {
           TUpdate_IsoSize r(TIsoSize(10, 10));
           r.addTarget(303, true);
           r.addTarget(304, false);
           r = TIsoSize(40, 20);
           return r.sendIfChanged();
         },
         {command(183, {le16(303), le16(40), le16(20)}), changeSize(304, 40, 20)}},
        {"position of two children in one parent",
         [] {
           TUpdate_IsoPos r(TIsoPos(0, 0));
           r.setParent(305);
           r.addTarget(306);
           r.addTarget(307);
           r.data().y = -3;  // one component alone is a change too
           return r.sendIfChanged();
         },
         {childPosition(305, 306, 0, -3), childPosition(305, 307, 0, -3)}},
        {"position without a parent sends nothing",
         [] {
           TUpdate_IsoPos r;
           r.addTarget(306);
           r = TIsoPos(5, 5);
           return r.sendIfChanged() && !r.isChanged();
         },
         {}},
        {"text",
         [] {
           TUpdate_String r("a");
           r.addTarget(308);
           r = std::string("abc");
           return r.sendIfChanged();
         },
         {command(179, {le16(308), le16(3), {'a', 'b', 'c'}})}},
        {"number",
         [] {
           TUpdate_Num r(1);
           r.addTarget(309);
           r = 0x01020304u;
           return r.sendIfChanged();
         },
         {numericValue(309, 0x01020304u)}},
        {"polygon point, index first",
         [] {
           TUpdate_PolyPt r;
           r.addTarget(2, 310);
           r = TIsoPos(7, 9);
           return r.sendIfChanged();
         },
         {command(182, {le16(310), {2}, le16(7), le16(9)})}},
        {"attribute, attribute id first",
         [] {
           TUpdate_Attrib r(0);
           r.addTarget(5, 311);
           r = 12u;
           return r.sendIfChanged();
         },
         {attribute(311, 5, 12)}},
        {"an unchanged record sends nothing",
         [] {
           TUpdate_Num r(4);
           r.addTarget(312);
           r = 4u;
           return r.sendIfChanged();
         },
         {}},
        {"a forced record sends its unchanged value once",
         [] {
           TUpdate_ShowHide r(true);
           r.setTarget(313);
           r.force(true);
           r.force(false);  // no clearing but by commit
           const bool first = r.sendIfChanged();
           return first && r.sendIfChanged();
         },
         {hideShow(313, false)}},
    };
    for (const Case& c : cases) {
      CAPTURE(std::string(c.name));
      const size_t from = vt.mark();
      CHECK(c.send());
      CHECK(vt.since(from) == c.expected);
    }
  }

  TEST_CASE("an attribute record made with a value other than 0 is changed from the start") {
    TUnitVt vt;
    TUpdate_Attrib five(5), zero(0);
    five.addTarget(7, 400);
    zero.addTarget(7, 401);
    CHECK(five.isChanged());
    CHECK_FALSE(zero.isChanged());
    const size_t from = vt.mark();
    CHECK(five.sendIfChanged());
    CHECK(zero.sendIfChanged());
    CHECK(vt.since(from) == std::vector<Bytes>{attribute(400, 7, 5)});
    // Copies keep value, sent value and targets.
    TUpdate_Attrib copy(five);
    copy = 6u;
    CHECK(copy.isChanged());
    CHECK(copy.getSent() == 5);
  }

  TEST_CASE("a record the VT client refused stays changed and goes out with the next pass") {
    TUnitVt vt;
    TUpdate_Enable r(true);
    r.addTarget(500);
    r.addTarget(501);
    r = false;
    vt.link->refuseSends = true;
    CHECK_FALSE(r.sendIfChanged());
    CHECK(r.isChanged());
    CHECK(r.getSent() == true);
    vt.link->refuseSends = false;
    const size_t from = vt.mark();
    CHECK(r.sendIfChanged());
    CHECK_FALSE(r.isChanged());
    CHECK(vt.since(from) == std::vector<Bytes>{enableDisable(500, false), enableDisable(501, false)});
    // discard commits without sending, once.
    r = true;
    CHECK(r.discard());
    CHECK_FALSE(r.discard());
    CHECK(vt.mark() == from + 2);
  }

  TEST_CASE("position maps send their changed entries in ascending key order") {
    TUnitVt vt;
    TUpdate_ChildPosMap children;
    children.setParent(600);
    CHECK(children.get(40) == TIsoPos(0, 0));
    children[40] = TIsoPos(4, 0);
    children[7] = TIsoPos(1, 0);
    children[12] = TIsoPos(0, 0);  // a new entry at (0, 0) is unchanged
    children[12] = TIsoPos(2, 2);
    children[99];
    CHECK(children.has(99));
    CHECK_FALSE(children.has(98));
    size_t from = vt.mark();
    CHECK(children.flush());
    CHECK(vt.since(from) == std::vector<Bytes>{childPosition(600, 7, 1, 0), childPosition(600, 12, 2, 2),
                                               childPosition(600, 40, 4, 0)});
    CHECK_FALSE(children.isChanged());

    // One child in several parents: the parent is the key.
    TUpdate_ParentPosMap parents;
    parents.setChild(700);
    parents[9] = TIsoPos(3, 3);
    parents[8] = TIsoPos(1, 1);
    from = vt.mark();
    vt.link->refuseSends = true;
    CHECK_FALSE(parents.flush());
    CHECK(parents.isChanged());
    vt.link->refuseSends = false;
    CHECK(parents.flush());
    CHECK(vt.since(from) == std::vector<Bytes>{childPosition(8, 700, 1, 1), childPosition(9, 700, 3, 3)});
    parents[8] = TIsoPos(0, 0);
    parents.commit();
    CHECK_FALSE(parents.isChanged());
  }

  TEST_CASE("a plain record warns that its kind sends nothing and counts as sent") {
    TestFolder folder;
    StdoutCapture capture(folder.file("out.txt"));
    libbase::TUpdateData<int> plain(1);
    plain = 2;
    const bool sent = plain.sendIfChanged();
    const std::string out = capture.finish();
    CHECK(sent);
    CHECK_FALSE(plain.isChanged());
    const std::string name = typeid(plain).name();
    CHECK(out == "WARNING! This class doesn't override update() " + name + "\n");
  }
}
