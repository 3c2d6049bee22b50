// The rectangle, container and ratio widgets: the objects of each rectangle form counted and placed, the fill records, and the ratio's numbers and direct commands.
#include <doctest/doctest.h>

#include <algorithm>
#include <map>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/ratio/UtWidgetCustomRatio.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjEllipse.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

using namespace UtObjPool;
using namespace widgetunit;
using S = TStateStyle;

namespace {

// The widget's objects by type, as the packed pool will hold them: the main container's
// children and what they refer to are all new objects of the pool.
std::map<uint32_t, int> typesOf(ObjectPool& pool) {
  std::map<uint32_t, int> count;
  for (isobaseObj* o : pool.NewObjects()) ++count[o->getObjectType()];
  return count;
}

struct Child {
  uint16_t id;
  TIsoPos at;
  isobaseObj* object;
};
std::vector<Child> childrenOf(ObjectPool& pool, const UtWidgetBase& w) {
  std::vector<Child> out;
  isoobjContainer* main = w.getMainObject();
  for (uint32_t i = 0; i < main->GetChildCount(); ++i) {
    TIsoPos at;
    const uint16_t id = main->GetChildAt(i, &at);
    out.push_back({id, at, pool.getObject<isobaseObj>(id)});
  }
  return out;
}

TStateStyle frameOfTwoLines() {
  TStateStyle f(0);
  f.add(S::kAll, 1, 4);
  f.add(S::kAll, 2, 5);
  return f;
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("a flat frame of one line gives one Rectangle with that line") {
    TUnitVt vt;
    UtWidgetCustomRectangle r(vt.pool, "M", "r", 80, 30, 6, TCornerList(), TStateStyle(0, S::kAll, 2, 9), 0);
    CHECK(r.isSingleForm());
    const auto types = typesOf(vt.pool);
    CHECK(types == std::map<uint32_t, int>{{isoobjContainer::kType, 2}, {25, 1}, {24, 1}, {isoobjRectangle::kType, 1}});
    auto* shape = vt.pool.getObject<isoobjRectangle>(r.getShapeId(UtWidgetCustomRectangle::kSingle));
    REQUIRE(shape != nullptr);
    CHECK(shape->GetWidth() == 80);
    CHECK(shape->GetHeight() == 30);
    CHECK(shape->GetFillAttributes() == r.getFillAttributesId());
    auto* line = vt.pool.getObject<isoobjLineAttrib>(shape->GetLineAttributes());
    REQUIRE(line != nullptr);
    CHECK(line->getLineWidth() == 2);
    CHECK(line->getLineColour() == 9);
    // Below the content: in front of the inner container, which sits inside the frame.
    const auto children = childrenOf(vt.pool, r);
    REQUIRE(children.size() == 2);
    CHECK(children[0].id == shape->getObjectId());
    CHECK(children[1].id == r.getInnerObjectId());
    CHECK(children[1].at == TIsoPos(2, 2));
    CHECK(r.getInnerSize() == TIsoSize(76, 26));
    // The form without a frame at all: a line of width 0.
    UtWidgetCustomRectangle bare(vt.pool, "M", "bare", 10, 10, 6, TCornerList(), TStateStyle(), 1);
    CHECK(bare.isSingleForm());
    CHECK(bare.getInnerObject() == nullptr);
  }

  TEST_CASE("a frame of two lines draws each side whole and one centre fill beneath them") {
    TUnitVt vt;
    UtWidgetCustomRectangle r(vt.pool, "M", "r", 80, 30, 6, TCornerList(), frameOfTwoLines(), 0);
    CHECK_FALSE(r.isSingleForm());
    // 2 containers, the fill, the no-line attributes, 4 sides x 2 lines x (attributes, Line), the centre.
    const auto types = typesOf(vt.pool);
    CHECK(types.at(isoobjLine::kType) == 8);
    CHECK(types.at(24) == 9);
    CHECK(types.at(isoobjRectangle::kType) == 1);
    CHECK(types.count(isoobjEllipse::kType) == 0);
    auto* centre = vt.pool.getObject<isoobjRectangle>(r.getShapeId(UtWidgetCustomRectangle::kCentre));
    REQUIRE(centre != nullptr);
    CHECK(centre->GetWidth() == 80);
    CHECK(centre->GetHeight() == 30);
    for (size_t s = UtWidgetCustomRectangle::kLeftStrip; s <= UtWidgetCustomRectangle::kBottomStrip; ++s)
      CHECK(r.getShapeId(s) == kNoId);
    // Lines on top, in side order: left 0 and 1, right 79 and 77, top, bottom.
    std::vector<std::pair<TIsoPos, TIsoSize>> lines;
    for (const Child& c : childrenOf(vt.pool, r))
      if (auto* l = dynamic_cast<isoobjLine*>(c.object)) lines.emplace_back(c.at, TIsoSize(l->GetWidth(), l->GetHeight()));
    const std::vector<std::pair<TIsoPos, TIsoSize>> expected = {
        {{0, 0}, {1, 30}},  {{1, 0}, {2, 30}},  {{79, 0}, {1, 30}}, {{77, 0}, {2, 30}},
        {{0, 0}, {80, 1}},  {{0, 1}, {80, 2}},  {{0, 29}, {80, 1}}, {{0, 27}, {80, 2}}};
    CHECK(lines == expected);
  }

  TEST_CASE("square corners are L shapes one dot wide in the corner's own colours") {
    TUnitVt vt;
    TStateStyle frame(0);
    frame.add(S::kLeft | S::kTop | S::kTopLeft, 2, 7);
    const TCornerList corners = {TStateStyleEntry(S::kAll, TStateStyleEntry::kSquare, TIsoSize(4, 4))};
    UtWidgetCustomRectangle r(vt.pool, "M", "r", 40, 20, 6, corners, frame, 1);
    // The top-left corner is the 2 x 2 square of its sides: two L shapes of one dot; the other
    // corners have a side of width 0 and draw nothing.
    std::vector<std::pair<TIsoPos, TIsoSize>> lines;
    for (const Child& c : childrenOf(vt.pool, r))
      if (auto* l = dynamic_cast<isoobjLine*>(c.object)) lines.emplace_back(c.at, TIsoSize(l->GetWidth(), l->GetHeight()));
    REQUIRE(lines.size() >= 4);
    CHECK(lines[0] == std::make_pair(TIsoPos(0, 0), TIsoSize(2, 1)));
    CHECK(lines[1] == std::make_pair(TIsoPos(0, 0), TIsoSize(1, 2)));
    CHECK(lines[2] == std::make_pair(TIsoPos(1, 1), TIsoSize(1, 1)));
    CHECK(lines[3] == std::make_pair(TIsoPos(1, 1), TIsoSize(1, 1)));
    // Then the sides between the corners: left from y 2, top from x 2.
    REQUIRE(lines.size() == 6);
    CHECK(lines[4] == std::make_pair(TIsoPos(0, 2), TIsoSize(2, 18)));
    CHECK(lines[5] == std::make_pair(TIsoPos(2, 0), TIsoSize(38, 2)));
  }

  TEST_CASE("round and chamfered corners get their own fill shapes and leave the strips the rest") {
    TUnitVt vt;
    const TCornerList corners = {TStateStyleEntry(S::kAll, TStateStyleEntry::kRound, TIsoSize(5, 5)),
                                 TStateStyleEntry(S::kBottomRight, TStateStyleEntry::kChamfer, TIsoSize(6, 6)),
                                 TStateStyleEntry(S::kBottomLeft, TStateStyleEntry::kRound, TIsoSize(0, 3))};
    UtWidgetCustomRectangle r(vt.pool, "M", "r", 60, 40, 6, corners, TStateStyle(), 0);
    CHECK_FALSE(r.isSingleForm());
    // Top left: a (2r + 1) box at the corner; its quarter is the 5 x 5 corner.
    auto* tl = vt.pool.getObject<isoobjEllipse>(r.getShapeId(UtWidgetCustomRectangle::kRoundFill));
    REQUIRE(tl != nullptr);
    CHECK(tl->GetWidth() == 11);
    CHECK(tl->GetStartAngle() == 45);  // kept in units of 2 degrees
    CHECK(tl->GetEllipseType() == 3);   // a section: the whole quarter, no notch inside the chord
    CHECK(tl->GetFillAttributes() == r.getFillAttributesId());
    auto* tr = vt.pool.getObject<isoobjEllipse>(r.getShapeId(UtWidgetCustomRectangle::kRoundFill + 1));
    REQUIRE(tr != nullptr);
    CHECK(r.getMainObject()->GetChildPosition(tr->getObjectId()) == TIsoPos(49, 0));
    // A size of 0 in one dimension is a square corner; the chamfer is a closed triangle.
    CHECK(r.getShapeId(UtWidgetCustomRectangle::kRoundFill + 2) == kNoId);
    auto* br = vt.pool.getObject<isoobjPolygon>(r.getShapeId(UtWidgetCustomRectangle::kChamferFill + 3));
    REQUIRE(br != nullptr);
    CHECK(r.getMainObject()->GetChildPosition(br->getObjectId()) == TIsoPos(54, 34));
    CHECK(br->GetPoints().size() == 4);
    // Strips fill what the corners leave (a corner is its radius wide): left 5 wide below the
    // top-left corner, right 6 wide between the corners, and the centre.
    auto rect = [&](size_t shape) { return vt.pool.getObject<isoobjRectangle>(r.getShapeId(shape)); };
    REQUIRE(rect(UtWidgetCustomRectangle::kLeftStrip) != nullptr);
    CHECK(rect(UtWidgetCustomRectangle::kLeftStrip)->GetWidth() == 5);
    CHECK(rect(UtWidgetCustomRectangle::kLeftStrip)->GetHeight() == 35);
    REQUIRE(rect(UtWidgetCustomRectangle::kRightStrip) != nullptr);
    CHECK(rect(UtWidgetCustomRectangle::kRightStrip)->GetWidth() == 6);
    CHECK(r.getMainObject()->GetChildPosition(r.getShapeId(UtWidgetCustomRectangle::kRightStrip)) == TIsoPos(54, 5));
    REQUIRE(rect(UtWidgetCustomRectangle::kCentre) != nullptr);
    CHECK(rect(UtWidgetCustomRectangle::kCentre)->GetWidth() == 49);
    CHECK(rect(UtWidgetCustomRectangle::kCentre)->GetHeight() == 29);
  }

  TEST_CASE("a round corner smaller than its frame gets a fill of no size") {
    TUnitVt vt;
    TStateStyle frame(0);
    frame.add(S::kAll, 4, 5);
    frame.add(S::kAll, 1, 3);  // two lines: the framed form
    const TCornerList corners = {TStateStyleEntry(S::kAll, TStateStyleEntry::kRound, TIsoSize(1, 1))};
    UtWidgetCustomRectangle r(vt.pool, "M", "r", 60, 40, 6, corners, frame, 0);
    // A 3 x 3 box inset by 4 on each side leaves nothing, not a fill of nearly 65536 dots.
    auto* fill = vt.pool.getObject<isoobjEllipse>(r.getShapeId(UtWidgetCustomRectangle::kRoundFill));
    REQUIRE(fill != nullptr);
    CHECK(fill->GetWidth() == 0);
    CHECK(fill->GetHeight() == 0);
  }

  TEST_CASE("fill colour and flat state travel as attribute changes of the shared fill") {
    TUnitVt vt;
    const TCornerList corners = {TStateStyleEntry(S::kTopLeft, TStateStyleEntry::kRound, TIsoSize(4, 4))};
    UtWidgetCustomRectangle r(vt.pool, "M", "r", 40, 20, 6, corners, TStateStyle(), 1);
    r.refresh(true);
    vt.upload();
    const uint16_t fill = r.getFillAttributesId();
    const uint16_t ellipse = r.getShapeId(UtWidgetCustomRectangle::kRoundFill);
    const uint16_t centre = r.getShapeId(UtWidgetCustomRectangle::kCentre);
    size_t from = vt.mark();
    r.setHighlightColour(12);
    CHECK(r.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{attribute(fill, 2, 12)});

    // Flat twice: the references go once; not flat on a filled rectangle: nothing.
    from = vt.mark();
    r.setFlat(true);
    r.setFlat(true);
    CHECK(r.refresh(true));
    std::vector<Bytes> sent = vt.since(from);
    CHECK(std::count(sent.begin(), sent.end(), attribute(ellipse, 7, 0xFFFF)) == 1);
    CHECK(std::count(sent.begin(), sent.end(), attribute(centre, 5, 0xFFFF)) == 1);
    CHECK(vt.pool.getObject<isoobjRectangle>(centre)->GetFillAttributes() == kNoId);

    // Back to normal: colour and fill references together, so a later setFlat (true) works again.
    from = vt.mark();
    r.clearHighlight();
    CHECK_FALSE(r.isFlat());
    CHECK(r.refresh(true));
    sent = vt.since(from);
    CHECK(std::count(sent.begin(), sent.end(), attribute(fill, 2, 6)) == 1);
    CHECK(std::count(sent.begin(), sent.end(), attribute(centre, 5, fill)) == 1);
    CHECK(vt.pool.getObject<isoobjRectangle>(centre)->GetFillAttributes() == fill);
    from = vt.mark();
    r.setFlat(false);
    CHECK(r.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("a frame wider than the rectangle leaves an empty inner area") {
    TUnitVt vt;
    UtWidgetCustomRectangle r(vt.pool, "M", "r", 6, 4, 6, TCornerList(), frameOfTwoLines(), 0);
    CHECK(r.getInnerSize() == TIsoSize(0, 0));
  }

  TEST_CASE("a container takes children through the base only") {
    TUnitVt vt;
    UtWidgetCustomContainer c(vt.pool, "M", "c", 50, 20, 0);
    CHECK_FALSE(c.isVisible());
    CHECK_FALSE(c.addInnerChild(1234, 0, 0));
    CHECK(c.addChild(1234, 1, 2, kNoId));
    CHECK(c.getMainObject()->GetChildAt(0) == 1234);
  }

  TEST_CASE("a ratio shows two numbers around a slash and sends changed values at once") {
    TUnitVt vt;
    UtWidgetCustomRatio ratio(vt.pool, "M", "pages", 100, 30, 0, 3, 0);  // 12 x 16 characters
    auto* first = vt.pool.getObject<isoobjOutputNumber>(ratio.getFirstNumberId());
    auto* second = vt.pool.getObject<isoobjOutputNumber>(ratio.getSecondNumberId());
    REQUIRE(first != nullptr);
    REQUIRE(second != nullptr);
    CHECK(first->GetRawValue() == 1000000000u);
    CHECK(first->GetWidth() == 44);
    CHECK(first->GetJustification() == 2);
    CHECK(second->GetJustification() == 0);
    CHECK(ratio.getMainObject()->GetChildPosition(second->getObjectId()) == TIsoPos(56, 7));
    // In reading order: the first number, the slash, the second number.
    const std::vector<Child> parts = childrenOf(vt.pool, ratio);
    REQUIRE(parts.size() == 3);
    CHECK(parts[0].id == first->getObjectId());
    CHECK(parts[1].at == TIsoPos(44, 7));
    CHECK(parts[2].id == second->getObjectId());
    // Built: local changes only.
    CHECK_FALSE(ratio.setFirstValue(-5));
    CHECK(first->GetRawValue() == 999999995u);
    vt.upload();
    size_t from = vt.mark();
    CHECK(ratio.setFirstValue(-5));  // shown already: nothing to send
    CHECK(vt.since(from).empty());
    CHECK(ratio.setSecondValue(12));
    CHECK(vt.since(from) == std::vector<Bytes>{numericValue(second->getObjectId(), 1000000012u)});
    // With a variable the value goes to the variable.
    makeObjectWithId<isoobjNumberVariable>(vt.pool, 900, 0u);
    from = vt.mark();
    CHECK(ratio.setSecondVariable(900));
    CHECK(ratio.setSecondValue(3));
    CHECK(vt.since(from) == std::vector<Bytes>{attribute(second->getObjectId(), 6, 900), numericValue(900, 1000000003u)});
    // A refused command leaves the local value as the VT has it, so the same call sends again.
    vt.link->refuseSends = true;
    CHECK_FALSE(ratio.setFirstValue(7));
    CHECK(first->GetRawValue() == 999999995u);
    vt.link->refuseSends = false;
    from = vt.mark();
    CHECK(ratio.setFirstValue(7));
    CHECK(vt.since(from).size() == 1);
  }

  TEST_CASE("a ratio narrower than one character gets numbers of no width") {
    TUnitVt vt;
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    UtWidgetCustomRatio ratio(vt.pool, "M", "tiny", 8, 30, 0, 3, 0);
    const std::string log = capture.finish();
    auto* first = vt.pool.getObject<isoobjOutputNumber>(ratio.getFirstNumberId());
    REQUIRE(first != nullptr);
    CHECK(first->GetWidth() == 0);
    CHECK(log.find("less than one character") != std::string::npos);
  }
}
