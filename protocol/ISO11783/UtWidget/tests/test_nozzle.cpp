// The nozzle row at the pool: its layers by flag, bits combined from active, enabled, mask and saturation, sections expanded to nozzles, and the value-profile form's profile, line and hiding.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/nozzle/UtWidgetNozzleStatus.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

BitArray bitsOf(std::initializer_list<uint32_t> set) {
  BitArray bits;
  for (uint32_t i : set) bits.set(i, true);
  return bits;
}
// The set bits below n.
std::vector<uint32_t> ones(const BitArray& bits, uint32_t n) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < n; ++i)
    if (bits.get(i)) out.push_back(i);
  return out;
}
using Ones = std::vector<uint32_t>;

struct TRow {
  TUnitVt vt;
  TRow() { (new UtObjStyleGuide(vt.pool))->setup(); }
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the layers by flag, stacked off, enabled, active, saturation minimum, saturation maximum") {
    struct TCase {
      int flags;
      bool off, enable, satMin, satMax;
    };
    for (const TCase c : {TCase{0, false, false, false, false}, TCase{2, false, true, false, false},
                          TCase{1 | 4, true, false, true, false}, TCase{15, true, true, true, true}}) {
      CAPTURE(c.flags);
      TRow t;
      UtWidgetNozzleStatus row(t.vt.pool, "M", "NozzleStatus", 480, 20, 64, c.flags);
      CHECK(row.getActiveLayer().getName() == "NozzleStatus_StatusActive");
      CHECK((row.getOffLayer() != nullptr) == c.off);
      CHECK((row.getEnableLayer() != nullptr) == c.enable);
      CHECK((row.getSatMinLayer() != nullptr) == c.satMin);
      CHECK((row.getSatMaxLayer() != nullptr) == c.satMax);
      std::vector<uint16_t> expected;
      if (c.off) expected.push_back(row.getOffLayer()->getObjectId());
      if (c.enable) expected.push_back(row.getEnableLayer()->getObjectId());
      expected.push_back(row.getActiveLayer().getObjectId());
      if (c.satMin) expected.push_back(row.getSatMinLayer()->getObjectId());
      if (c.satMax) expected.push_back(row.getSatMaxLayer()->getObjectId());
      std::vector<uint16_t> stacked;
      for (uint32_t i = 0; i < row.getInnerObject()->GetChildCount(); ++i)
        stacked.push_back(row.getInnerObject()->GetChildAt(i));
      CHECK(stacked == expected);
      if (c.satMax) CHECK(row.getSatMaxLayer()->getName() == "NozzleStatus_StatusSatMax");
    }
  }

  TEST_CASE("sections to nozzles, active only where enabled and present, saturation over the active ones") {
    TRow t;
    UtWidgetNozzleStatus row(t.vt.pool, "M", "NozzleStatus", 480, 20, 64, 15);
    row.setSectionSizes({4, 4, 2});
    CHECK(row.getBitCount() == 10);
    row.showSectionBits(bitsOf({0, 2}), bitsOf({0, 2}));
    CHECK(ones(row.getActiveLayer().getPendingBits(), 64) == Ones{0, 1, 2, 3, 8, 9});
    CHECK(ones(row.getEnableLayer()->getPendingBits(), 64) == Ones{0, 1, 2, 3, 8, 9});

    // Only the enabled bits: the active layer again from the stored active bits.
    row.setNozzleBits({}, bitsOf({0, 1, 8}));
    CHECK(ones(row.getActiveLayer().getPendingBits(), 64) == Ones{0, 1, 8});
    CHECK(ones(row.getActiveBits(), 64) == Ones{0, 1, 2, 3, 8, 9});
    // Bits past the count are cut.
    row.setNozzleBits(bitsOf({0, 1, 2, 8, 9, 10, 40}), {});
    CHECK(ones(row.getActiveBits(), 64) == Ones{0, 1, 2, 8, 9});
    CHECK(ones(row.getActiveLayer().getPendingBits(), 64) == Ones{0, 1, 8});

    // A mask without nozzle 2: the off layer shows it, enabled and active lose it.
    row.setNozzleBits({}, bitsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    BitArray mask(true);
    mask.set(1, false);
    row.setNozzleMask(mask);
    CHECK(ones(row.getOffLayer()->getBits(), 10) == Ones{0, 2, 3, 4, 5, 6, 7, 8, 9});
    CHECK(ones(row.getEnableLayer()->getPendingBits(), 64) == Ones{0, 2, 3, 4, 5, 6, 7, 8, 9});
    CHECK(ones(row.getActiveLayer().getPendingBits(), 64) == Ones{0, 2, 8, 9});

    // Saturation shows from the next setNozzleBits, on active nozzles only.
    row.setSaturationBits(bitsOf({0, 3, 8}), bitsOf({9, 5}));
    CHECK(ones(row.getSatMinLayer()->getBits(), 64).empty());
    row.setNozzleBits({}, {});
    CHECK(ones(row.getSatMinLayer()->getBits(), 64) == Ones{0, 8});
    CHECK(ones(row.getSatMaxLayer()->getBits(), 64) == Ones{9});

    // Section bits past the sections are ignored; nozzles past them stay off.
    row.setSectionSizes({3, 3});
    row.setNozzleMask(BitArray(true));
    row.showSectionBits(bitsOf({1, 2, 3}), {});
    CHECK(ones(row.getActiveLayer().getPendingBits(), 64) == Ones{3, 4, 5});
  }

  TEST_CASE("nozzle positions, the off layer as one cell without separators, and a section sum that saturates") {
    TRow t;
    UtWidgetNozzleStatus row(t.vt.pool, "M", "NozzleStatus", 480, 20, 254, 1);
    row.setBitCount(10);
    REQUIRE(row.getActiveLayer().hasGaps());
    CHECK(row.getOffLayer()->getBitCount() == 10);
    CHECK(row.getNozzlePosition(0) == UtWidgetNozzleStatus::kNoPosition);
    CHECK(row.getNozzlePosition(1) == row.getActiveLayer().getCurrentBitmap().getOffsets()[0]);
    CHECK(row.getNozzlePosition(2) == row.getActiveLayer().getCurrentBitmap().getOffsets()[1]);
    const size_t offsets = row.getActiveLayer().getCurrentBitmap().getOffsets().size();
    CHECK(row.getNozzlePosition(static_cast<unsigned>(offsets)) ==
          row.getActiveLayer().getCurrentBitmap().getOffsets().back());
    CHECK(row.getNozzlePosition(static_cast<unsigned>(offsets) + 1) == UtWidgetNozzleStatus::kNoPosition);
    row.setBitCount(254);
    CHECK_FALSE(row.getActiveLayer().hasGaps());
    CHECK(row.getOffLayer()->getBitCount() == 1);

    // 65535 + 10 nozzles do not wrap round to 9: the count asked for is too high, cut to the row.
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    row.setSectionSizes({65535, 10});
    const std::string log = capture.finish();
    CHECK(row.getBitCount() == 254);
    CHECK(log.find("nBits too high! nBits 65535 > maxBits 254") != std::string::npos);
  }

  TEST_CASE("the value-profile form: profile over the nozzles, a value line by row, hidden without the bars") {
    TRow t;
    t.vt.pool.SetPolygonSupport(true);
    UtWidgetNozzleStatusValueProfile row(t.vt.pool, "M", "NozzleStatus", 480, 40, 3, 64, 2);
    UtWidgetCustomValueProfileSwap& profile = row.getProfile();
    CHECK(profile.getName() == "NozzleStatus_Profile");
    CHECK(row.getValueLine().getName() == "NozzleStatus_ValueLine");
    CHECK(row.getValueLine().getSize() == TIsoSize(480, 2));
    CHECK(row.getInnerObject()->GetChildAt(row.getInnerObject()->GetChildCount() - 1) == profile.getObjectId());
    CHECK(row.getChildPosition(row.getValueLine()) == TIsoPos(0, -2));
    row.setBitCount(10);
    CHECK(profile.getProfile(0).toPixelX(10) == 480);
    CHECK(profile.getProfile(1).toPixelX(1) == 0);
    row.setValueRange(0, 1000);
    row.setProfile([] {
      TValueProfile p;
      p.addSection(TValueProfile::TSection(0, 9, 500, 500));
      return p;
    }());
    row.refresh(true);
    CHECK(profile.shownProfile().getDrawnCount() == 1);
    t.vt.upload();

    struct TCase {
      double value;
      int16_t row;
    };
    for (const TCase c : {TCase{500, 20}, TCase{2000, -1}, TCase{-100, 41}, TCase{-5, 40}, TCase{1000, 0}}) {
      CAPTURE(c.value);
      const size_t from = t.vt.mark();
      row.setValueLine(c.value);
      CHECK(row.getChildPosition(row.getValueLine()) == TIsoPos(0, c.row));
      CHECK(row.getMainObject()->GetChildPosition(row.getValueLine().getObjectId()) == TIsoPos(0, c.row));
      CHECK(row.refresh(true));
      CHECK(t.vt.since(from) ==
            std::vector<Bytes>{childPosition(row.getObjectId(), row.getValueLine().getObjectId(), 0, c.row)});
    }

    size_t from = t.vt.mark();
    row.setHidden(true);
    CHECK(row.refresh(true));
    CHECK(t.vt.since(from) == std::vector<Bytes>{hideShow(profile.getObjectId(), false),
                                                 hideShow(row.getValueLine().getObjectId(), false)});
    CHECK(row.isVisible());
    CHECK(row.getActiveLayer().isVisible());
    from = t.vt.mark();
    row.setHidden(false);
    CHECK(row.refresh(true));
    CHECK(t.vt.since(from).size() == 2);

    // One nozzle: the position range 1 to 1 is empty and profiles are not drawn.
    row.setBitCount(1);
    TValueProfile other;
    other.addSection(TValueProfile::TSection(0, 0, 100, 100));
    row.setProfile(other);
    row.refresh(true);  // false: the layers wait for the sub pool of their new layout
    CHECK(profile.shownProfile().getProfile() != other);
    CHECK(profile.getPendingProfile() == profile.shownProfile().getProfile());
  }
}
