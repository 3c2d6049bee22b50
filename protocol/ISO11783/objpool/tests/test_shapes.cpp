// Shapes and graphs: bar-graph scaling and values, end points, angles and the size values of macro commands.
#include <doctest/doctest.h>

#include <vector>

#include "protocol/ISO11783/objpool/src/objects/isoobjArchedBarGraph.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjEllipse.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLinearBarGraph.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/tests/support/poolRecords.h"

namespace {
isoobjArchedBarGraph* arched(ObjectPool* pool, uint16_t id, uint16_t width, uint16_t barWidth, uint16_t variable) {
  return new isoobjArchedBarGraph(pool, id, width, 50, barWidth, 0, 100, 0, 0, 180, variable, 0, kIsoNoObject, 0, 1, 2);
}
}  // namespace

TEST_SUITE("objpool") {
  TEST_CASE("an arched bar graph's bar stays narrower than half its width and never wraps below zero") {
    struct Case {
      uint16_t width;
      uint16_t bar;
      float factor;
      uint16_t newWidth;
      uint16_t newBar;
    };
    for (const Case c : {Case{100, 30, 2.0f, 200, 60}, Case{100, 30, 0.5f, 50, 15}, Case{50, 30, 1.0f, 50, 24},
                         Case{100, 30, 0.01f, 1, 0}, Case{1, 1, 1.0f, 1, 0}, Case{0, 5, 1.0f, 0, 0}}) {
      std::unique_ptr<isoobjArchedBarGraph> graph(arched(nullptr, 1, c.width, c.bar, kIsoNoObject));
      CAPTURE(c.width);
      CAPTURE(c.factor);
      REQUIRE(graph->ScaleBy(c.factor));
      CHECK(graph->GetWidth() == c.newWidth);
      CHECK(graph->GetBarWidth() == c.newBar);
    }
  }

  TEST_CASE("bar-graph values: the variable's limited or cut to 16 bits and change events up to 65535") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(pooltest::fullVt());
    new isoobjNumberVariable(&pool, 30, 70000);
    auto* linear = new isoobjLinearBarGraph(&pool, 1, 20, 100, 0, 1000, 0, 5, 30, 0, 30, 0, 1, 2);
    auto* arch = arched(&pool, 2, 100, 10, 30);
    auto* own = new isoobjLinearBarGraph(&pool, 3, 20, 100, 0, 1000, 0, 5, kIsoNoObject, 7, kIsoNoObject, 8, 1, 2);
    pool.MergeNewObjects();
    CHECK(linear->GetValue() == 65535);
    CHECK(linear->GetTargetValue() == 4464);
    CHECK(arch->GetValue() == 4464);
    CHECK(own->GetValue() == 7);
    TIsoEventNumericValue tooBig(kEvChangeValue, 3, kIsoAnyType, 70000);
    pool.HandleEvent(tooBig);
    CHECK(tooBig.GetErrorBits() == kErrInvalidAttribute);
    CHECK(own->GetValue() == 7);
    TIsoEventNumericValue largest(kEvChangeValue, 3, kIsoAnyType, 65535);
    pool.HandleEvent(largest);
    CHECK(largest.GetErrorBits() == 0);
    CHECK(own->GetValue() == 65535);
    TIsoEventAttribVal options(kEvChangeAttribute, 2, kIsoAnyType, 5, 32u);
    pool.HandleEvent(options);
    CHECK(options.GetErrorBits() == kErrInvalidValue);
  }

  TEST_CASE("a line's end point changes only with a valid direction in one notification") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(pooltest::fullVt());
    auto* line = new isoobjLine(&pool, 1, 40, 20, 5, 0);
    pool.MergeNewObjects();
    TIsoEventLineData bad(kEvChangeEndPoint, 1, kIsoAnyType, 50, 60, 2, 0, 0);
    pool.HandleEvent(bad);
    CHECK(bad.GetErrorBits() == kErrInvalidAttribute);
    CHECK(line->GetWidth() == 40);
    TIsoEventLineData flip(kEvChangeEndPoint, 1, kIsoAnyType, 40, 20, 1, 0, 0);
    pool.HandleEvent(flip);
    CHECK(line->GetDirection() == 1);
    CHECK(pool.GetNotificationCount() == 1);
    TIsoEventAttribVal noLine(kEvChangeAttribute, 1, kIsoAnyType, 1, 0xFFFFu);
    pool.HandleEvent(noLine);
    CHECK(noLine.GetErrorBits() == kErrInvalidValue);
  }

  TEST_CASE("ellipse angles are kept in units of two degrees and range-checked") {
    ObjectPool pool(0, 10, true);
    pool.SetVtInfo(pooltest::fullVt());
    auto* ellipse = new isoobjEllipse(&pool, 1, 30, 30, 5, 2, 90, 270, kIsoNoObject);
    pool.MergeNewObjects();
    std::vector<uint8_t> out(ellipse->GetPackedSize());
    ellipse->Pack(out.data());
    CHECK(out[10] == 45);
    CHECK(out[11] == 135);
    TIsoEventAttribVal start(kEvChangeAttribute, 1, kIsoAnyType, 5, 181u);
    pool.HandleEvent(start);
    CHECK(start.GetErrorBits() == kErrInvalidValue);
    CHECK(ellipse->GetStartAngle() == 45);
  }

  TEST_CASE("the size values of commands aimed at a line or an ellipse are scaled") {
    isoobjLine line(nullptr, 1, 40, 20, 5, 0);
    isoobjEllipse ellipse(nullptr, 2, 30, 30, 5, 0, 0, 360, kIsoNoObject);
    IsoPoolCodec::TIsoCommand width;
    width.functionCode = IsoPoolCodec::kChangeAttribute;
    width.changeAttribute.attributeId = 2;
    width.changeAttribute.value[0] = 40;
    line.ScaleCommand(1.5f, TIsoPos(), width);
    CHECK(width.changeAttribute.value[0] == 60);
    IsoPoolCodec::TIsoCommand colour = width;
    colour.changeAttribute.attributeId = 1;
    line.ScaleCommand(1.5f, TIsoPos(), colour);
    CHECK(colour.changeAttribute.value[0] == 60);
    IsoPoolCodec::TIsoCommand end;
    end.functionCode = IsoPoolCodec::kChangeEndPoint;
    end.changeEndPoint.width = 10;
    end.changeEndPoint.height = 3;
    line.ScaleCommand(2.5f, TIsoPos(1, 2), end);
    CHECK(end.changeEndPoint.width == 26);
    CHECK(end.changeEndPoint.height == 9);
    IsoPoolCodec::TIsoCommand size;
    size.functionCode = IsoPoolCodec::kChangeSize;
    size.changeSize.width = 10;
    size.changeSize.height = 11;
    ellipse.ScaleCommand(2.0f, TIsoPos(), size);
    CHECK(size.changeSize.width == 20);
    CHECK(size.changeSize.height == 22);
    ellipse.ScaleCommand(2.0f, TIsoPos(), end);  // not the ellipse's command
    CHECK(end.changeEndPoint.width == 26);
  }
}
