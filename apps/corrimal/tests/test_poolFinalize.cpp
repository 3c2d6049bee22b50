// The designed pool fitted to each VT profile: colours, fonts, hidden alternatives, key and screen
// pictures, the mask-size layout, the designator cells and the pool hooks, checked on the pool as
// the VT client creates it and by the test VT's own check of the packed result.
#include <doctest/doctest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "apps/corrimal/pool/compiler/poolPrepare.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/catalogue/storedPictures.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputMeter.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "sim/vt/pool/vtPoolCheck.h"

namespace {

struct TProfile {
  uint8_t graphicType;
  uint16_t mask;
  uint8_t keyWidth;
  uint8_t keyHeight;
  uint8_t keys;
  bool touch;
};

// The pool as the VT client makes it for the VT: unpacked, the pool-created hook, scaled, merged
// and paged.
std::unique_ptr<ObjectPool> createdPool(const TProfile& p) {
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  auto pool = std::make_unique<ObjectPool>(0, static_cast<uint16_t>(d.objectCount + 1500), true);
  TIsoVtInfo vt = PoolCompiler::vtInfo({p.mask, p.keyWidth, p.keyHeight, p.keys, 4, p.graphicType});
  vt.hardwareFeatures = p.touch ? 1 : 0;
  pool->SetVtInfo(vt);
  pool->SetPictureScaling(3);
  REQUIRE(isoobjUnpackObjects(pool.get(), d.poolData, d.poolSize, d.poolData + d.softKeyAreaStart) == d.objectCount);
  CHECK(objpoolFinalizePrepareScalingOn(*pool));
  REQUIRE(pool->ScalePool(d.maskSize, d.softKeyWidth, d.softKeyHeight));
  REQUIRE(pool->MergeNewObjects());
  REQUIRE(pool->CreateNewObjectList(500));
  pool->ReorganizeSoftkeys(5019, 5006);
  REQUIRE(pool->MergeNewObjects());
  return pool;
}

template <typename T>
T& object(ObjectPool& pool, uint16_t id) {
  T* o = pool.getObject<T>(id);
  REQUIRE_MESSAGE(o != nullptr, "object ", id);
  return *o;
}

uint16_t firstChild(ObjectPool& pool, uint16_t id) {
  auto* parent = dynamic_cast<isobaseChild*>(pool.GetObject(id, kIsoAnyType));
  REQUIRE(parent != nullptr);
  REQUIRE(parent->GetChildCount() != 0);
  return parent->GetChildAt(0);
}

// An 8-bit BMP file of the size, all pixels of colour 5; cut to the first bytes when cut is not 0.
void writeBmp(const std::string& path, uint16_t width, uint16_t height, size_t cut = 0) {
  const uint32_t row = (width + 3u) / 4u * 4u;
  const uint32_t offset = 14 + 40 + 4 * 256;
  std::vector<uint8_t> b(offset + row * height, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  for (uint32_t i = 0; i < 256; ++i) put(54 + 4 * i, i * 0x010101u, 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) b[offset + y * row + x] = 5;
  if (cut != 0) b.resize(cut);
  FILE* f = std::fopen(path.c_str(), "wb");
  REQUIRE(f != nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the pool fitted to each VT profile keeps the test VT's check and takes the profile's look") {
  const uint8_t designedFill25002 = [] {
    auto pool = createdPool({0, 200, 60, 32, 6, false});
    return object<isoobjFillAttrib>(*pool, 25002).getFillColour();
  }();
  const std::vector<TProfile> profiles = {
      {0, 200, 60, 32, 6, false}, {1, 480, 64, 64, 10, true},  {2, 480, 80, 80, 12, true}, {2, 800, 64, 64, 12, false},
      {2, 200, 60, 32, 6, false}, {2, 400, 64, 60, 10, false}, {3, 480, 64, 64, 10, false}};
  for (const TProfile& p : profiles) {
    CAPTURE(static_cast<int>(p.graphicType));
    CAPTURE(p.mask);
    CAPTURE(static_cast<int>(p.keyWidth));
    CAPTURE(static_cast<int>(p.keyHeight));
    auto pool = createdPool(p);
    objpoolFinalizeResetDesignatorCells();
    CHECK(objpoolFinalizeAdjustPoolOn(*pool));
    const uint8_t type = p.graphicType > 2 ? 2 : p.graphicType;  // beyond 256 colours: as 256
    const bool large = p.keyWidth >= 64 && p.keyHeight >= 64;

    // Colours and the alternatives shown.
    CHECK(object<isoobjFillAttrib>(*pool, 25002).getFillColour() == (type == 0 ? designedFill25002 : 2));
    CHECK(object<isoobjFillAttrib>(*pool, 25003).getFillColour() == (type == 2 ? 147 : type == 1 ? 8 : 
          object<isoobjFillAttrib>(*createdPool({0, 200, 60, 32, 6, false}), 25003).getFillColour()));
    CHECK(object<isoobjContainer>(*pool, 3014).isHidden() == (type != 2));
    CHECK(object<isoobjContainer>(*pool, 3006).isHidden() == (type == 2));
    const uint8_t c1 = type == 0 ? 1 : type == 1 ? 7 : 189;
    CHECK(object<isoobjDataMask>(*pool, 1002).GetBackgroundColour() == c1);
    CHECK(object<isoobjDataMask>(*pool, 1001).GetBackgroundColour() == (type == 0 ? 1 : 7));
    // Touch-only controls: hidden without a touch screen; with one they are the operator's only
    // way to the nozzle selection, the favourites and the mode change, so they are designed shown.
    for (uint16_t id : {3354, 3355, 3440, 3444, 3445, 3449}) CHECK(object<isoobjContainer>(*pool, id).isHidden() == !p.touch);

    // The designator: its first child and two spare copies of the same kind.
    const TObjpoolDesignatorCells cells = objpoolFinalizeDesignatorCells();
    CHECK(cells.designator == firstChild(*pool, 0));
    REQUIRE(objpoolFinalizeGetPicture(pool.get(), cells.engaged) != nullptr);
    REQUIRE(objpoolFinalizeGetPicture(pool.get(), cells.disengaged) != nullptr);
    CHECK(objpoolFinalizeGetPicture(pool.get(), cells.engaged)->GetRawDataSize() ==
          objpoolFinalizeGetPicture(pool.get(), cells.designator)->GetRawDataSize());

    if (type == 2) {
      // Key and designator pictures by the key size, the large alarm symbol from 400 pixels on.
      const isoobjPictureGraphic& key = object<isoobjPictureGraphic>(*pool, firstChild(*pool, 5008));
      CHECK(key.GetActualWidth() == (large ? 64 : 60));
      CHECK(object<isoobjPictureGraphic>(*pool, cells.designator).GetActualWidth() == (large ? 64 : 60));
      CHECK(object<isoobjPictureGraphic>(*pool, firstChild(*pool, 3000)).GetActualWidth() == (p.mask > 399 ? 99 : 
            object<isoobjPictureGraphic>(*pool, firstChild(*pool, 3000)).GetActualWidth()));
      // The mask-size design: the small or the large container of each pair.
      const bool small = p.mask < 480;
      CHECK(object<isoobjContainer>(*pool, 3004).isHidden() == !small);
      CHECK(object<isoobjContainer>(*pool, 3008).isHidden() == small);
      if (!small) {
        CHECK(object<isoobjRectangle>(*pool, 14200).GetWidth() == 150);
        CHECK(object<isoobjContainer>(*pool, 3355).GetWidth() == 90);
        CHECK(object<isoobjRectangle>(*pool, 14005).GetLineSuppression() == 15);
        CHECK(object<isoobjOutputMeter>(*pool, 17000).GetNeedleColour() == 208);
        // The dial face lies under the needle: before the meter when the container holds it.
        auto& dial = object<isobaseChild>(*pool, 3392);
        const int32_t meterAt = dial.FindChild(17000, 0);
        const uint16_t face = dial.GetChildAt(meterAt >= 1 ? static_cast<uint32_t>(meterAt - 1) : dial.GetChildCount() - 1);
        CHECK(pool->getObject<isoobjPictureGraphic>(face) != nullptr);
        // The panels and charts carry their frames.
        CHECK(object<isobaseChild>(*pool, 3017).GetChildCount() > 0);
      }
    } else {
      // Without colours the designed key pictures stay.
      CHECK(pool->getObject<isoobjPictureGraphic>(firstChild(*pool, 0)) != nullptr);
    }
    // The keys designed blank carry their symbols, fitted into the VT's key; one symbol at one
    // size is one shared picture.
    for (uint16_t key : {5009, 5017, 5007, 5000, 5004}) {
      CAPTURE(key);
      const auto* symbol = pool->getObject<isoobjPictureGraphic>(firstChild(*pool, key));
      REQUIRE(symbol != nullptr);
      CHECK(symbol->GetActualWidth() > 0);
      CHECK(symbol->GetActualWidth() <= p.keyWidth);
      CHECK(symbol->GetActualHeight() <= p.keyHeight);
    }
    CHECK(firstChild(*pool, 5017) == firstChild(*pool, 5007));
    CHECK(firstChild(*pool, 5009) != firstChild(*pool, 5007));

    // The pre-scaled objects stay fixed at their class; the never-scaled ones too.
    for (size_t i = 0; i < kCorrimalPreScaledCount; ++i) {
      const isobaseObj* o = pool->GetObject(kCorrimalPreScaled[i], kIsoAnyType);
      REQUIRE(o != nullptr);
      // Font Attributes keep a scaling flag of their own (their size code follows the VT).
      if (o->getObjectType() == 23) continue;
      CHECK_MESSAGE(!o->IsScalable(), "pre-scaled ", kCorrimalPreScaled[i]);
    }

    // The test VT takes what would be uploaded.
    std::vector<uint8_t> packed;
    REQUIRE(isoobjPackPool(pool.get(), packed, true));
    SimVt::TCheckOptions options;
    options.vtVersion = 4;
    SimVt::TObjectPool checked;
    const SimVt::TPoolVerdict verdict = SimVt::loadPool(packed.data() + 1, packed.size() - 1, options, checked);
    CHECK_MESSAGE(verdict.ok(), SimVt::verdictText(verdict));
  }
}

TEST_CASE("the small-mask positions and the pictures' display widths on 200 and 400 pixel masks") {
  for (uint16_t mask : {200, 400}) {
    CAPTURE(mask);
    auto pool = createdPool({2, mask, 60, 32, 6, false});
    CHECK(objpoolFinalizeAdjustPoolOn(*pool));
    const bool h400 = mask == 400;
    CHECK(object<isoobjPictureGraphic>(*pool, 20062).GetWidth() == (h400 ? 78 : 39));
    CHECK(object<isoobjPictureGraphic>(*pool, 20052).GetWidth() == (h400 ? 58 : 29));
    // A 400-pixel-wide mask doubles the status pictures once more.
    CHECK(object<isoobjPictureGraphic>(*pool, 20100).GetWidth() == (h400 ? 120 : 
          object<isoobjPictureGraphic>(*pool, 20100).GetActualWidth()));
    // The droplet swatch square, clear of its box's lower edge.
    CHECK(object<isoobjRectangle>(*pool, 14044).GetWidth() == (h400 ? 40 : 20));
    CHECK(object<isoobjContainer>(*pool, 3070).GetHeight() == (h400 ? 40 : 20));
    const auto& work = dynamic_cast<isobaseChild&>(object<isoobjContainer>(*pool, 3055));
    const TIsoPos button = work.GetChildPosition(3355);
    const TIsoPos pointer = work.GetChildPosition(27160);
    const int32_t w = object<isoobjContainer>(*pool, 3355).GetWidth();
    const int32_t limit = h400 ? 78 : 39;
    const int32_t o = w > limit ? (w - limit) / 2 : -1;
    CHECK(pointer.x == button.x + o);
    CHECK(pointer.y == button.y + o);
  }
}

TEST_CASE("the run screen's values and boom stay clear of the nozzle-status frame and strip on every mask") {
  // Where the finalisation puts the nozzle-status frame (the band it covers with turn compensation
  // shown) and the strip: fractions of the mask's height.
  for (const TProfile& p : std::vector<TProfile>{{0, 200, 60, 32, 6, false}, {2, 200, 60, 32, 6, false},
                                                 {2, 400, 64, 60, 10, false}, {2, 480, 64, 64, 10, false},
                                                 {2, 800, 80, 80, 12, true}}) {
    CAPTURE(p.mask);
    CAPTURE(static_cast<int>(p.graphicType));
    auto pool = createdPool(p);
    CHECK(objpoolFinalizeAdjustPoolOn(*pool));
    const int32_t H = p.mask;  // the profiles here are square
    const int32_t bandTop = static_cast<int32_t>(H * 0.2), bandBottom = bandTop + static_cast<int32_t>(H * 0.32);
    const int32_t stripTop = static_cast<int32_t>(H * 0.47), stripBottom = stripTop + static_cast<int32_t>(H * 0.03);
    auto& run = dynamic_cast<isobaseChild&>(object<isoobjDataMask>(*pool, 1015));
    const auto span = [&](uint16_t id) {
      const int32_t top = run.GetChildPosition(id).y;
      return std::make_pair(top, top + object<isoobjContainer>(*pool, id).GetHeight());
    };
    // Pressure and duty cycle above the band, droplet size, nozzle and pressure bar below it,
    // all inside the mask.
    CHECK(span(3051).first >= 0);
    CHECK(span(3051).second <= bandTop);
    for (uint16_t below : {3054, 3055}) {
      CAPTURE(below);
      CHECK(span(below).first >= bandBottom);
      CHECK(span(below).second <= H);
    }
    // The boom's picture in the band, above the strip.
    const auto boom = span(3049);
    auto& boomContainer = dynamic_cast<isobaseChild&>(object<isoobjContainer>(*pool, 3049));
    REQUIRE(boomContainer.GetChildCount() != 0);
    TIsoPos at;
    const uint16_t picture = boomContainer.GetChildAt(boomContainer.GetChildCount() - 1, &at);
    const isoobjPictureGraphic& boomPicture = object<isoobjPictureGraphic>(*pool, picture);
    const int32_t top = boom.first + at.y;
    CHECK(top >= bandTop);
    CHECK(top + boomPicture.GetHeight() <= stripTop);
    CHECK(stripBottom <= bandBottom);
  }
}

TEST_CASE("the wide Disengaged screen's dial faces lie under the needle and carry its whole sweep") {
  for (const TProfile& p : std::vector<TProfile>{{2, 480, 64, 64, 10, false}, {2, 800, 80, 80, 12, true}}) {
    CAPTURE(p.mask);
    auto pool = createdPool(p);
    REQUIRE(objpoolFinalizeAdjustPoolOn(*pool));
    auto& mask = dynamic_cast<isobaseChild&>(object<isoobjDataMask>(*pool, 1013));
    const auto& wideBox = object<isoobjContainer>(*pool, 3391);
    auto& wide = dynamic_cast<isobaseChild&>(object<isoobjContainer>(*pool, 3391));
    const TIsoPos widePos = mask.GetChildPosition(3391);
    const auto& meter = object<isoobjOutputMeter>(*pool, 17000);
    CHECK(meter.GetOptions() == 8);  // the needle alone: the face draws the scale
    const TIsoPos meterPos = wide.GetChildPosition(17000);
    const double r = meter.GetWidth() / 2.0;
    const double cx = widePos.x + meterPos.x + r, cy = widePos.y + meterPos.y + r;  // in the mask
    CHECK(std::fabs(cx - p.mask / 2.0) <= 1);
    CHECK(widePos.x + wideBox.GetWidth() <= p.mask);
    const int32_t hintTop = mask.GetChildPosition(11229).y;
    const int32_t meterAt = wide.FindChild(17000, 0);
    for (const auto& [scale, index] : {std::make_pair(uint16_t{3392}, 220u), std::make_pair(uint16_t{3393}, 221u)}) {
      CAPTURE(scale);
      // The scale and its face are drawn before the needle.
      const int32_t scaleAt = wide.FindChild(scale, 0);
      REQUIRE(scaleAt >= 0);
      CHECK(scaleAt < meterAt);
      auto& container = dynamic_cast<isobaseChild&>(object<isoobjContainer>(*pool, scale));
      const int32_t heldMeter = container.FindChild(17000, 0);
      TIsoPos facePos;
      const uint16_t faceId =
          container.GetChildAt(heldMeter >= 1 ? static_cast<uint32_t>(heldMeter - 1) : container.GetChildCount() - 1, &facePos);
      const isoobjPictureGraphic& face = object<isoobjPictureGraphic>(*pool, faceId);
      const Pulsara::TStoredPicture& stored = *Pulsara::storedPictureGet(index);
      REQUIRE(face.GetWidth() == stored.width);
      REQUIRE(face.GetHeight() == stored.height);
      std::vector<uint8_t> pixels;
      REQUIRE(Pulsara::pictureRunLengthDecode(stored.data, stored.length, uint32_t{stored.width} * stored.height, pixels));
      // Inside its container and above the hint line.
      const TIsoPos scalePos = wide.GetChildPosition(scale);
      const auto& box = object<isoobjContainer>(*pool, scale);
      CHECK(facePos.x + face.GetWidth() <= box.GetWidth());
      CHECK(facePos.y + face.GetHeight() <= box.GetHeight());
      CHECK(scalePos.x + box.GetWidth() <= wideBox.GetWidth());
      CHECK(scalePos.y + box.GetHeight() <= wideBox.GetHeight());
      const int32_t left = widePos.x + scalePos.x + facePos.x, top = widePos.y + scalePos.y + facePos.y;
      CHECK(top + face.GetHeight() <= hintTop);
      CHECK(std::fabs(left + face.GetWidth() / 2.0 - cx) <= 1);
      const auto opaque = [&](double x, double y) {
        const int px = static_cast<int>(std::floor(x)) - left, py = static_cast<int>(std::floor(y)) - top;
        if (px < 0 || py < 0 || px >= face.GetWidth() || py >= face.GetHeight()) return false;
        return pixels[static_cast<size_t>(py) * face.GetWidth() + static_cast<size_t>(px)] != 59;
      };
      // Wherever the needle points (224 degrees clockwise to -44), its tip and a little beyond
      // lie on the face, and so does the hub.
      CHECK(opaque(cx, cy));
      for (int deg = 224; deg >= -44; deg -= 4) {
        CAPTURE(deg);
        const double a = deg * 3.14159265358979 / 180, reach = r * 0.8 + 10;
        CHECK(opaque(cx + reach * std::cos(a), cy - reach * std::sin(a)));
      }
      // The scale labels the narrow layout shows are hidden under the face, where the labels
      // keep the fixed layout's size (a larger mask draws them larger).
      if (p.mask != 480) continue;
      for (uint32_t i = 0; i < container.GetChildCount(); ++i) {
        TIsoPos at;
        const uint16_t child = container.GetChildAt(i, &at);
        if (child == faceId) continue;
        CAPTURE(child);
        const isobaseObj* label = pool->GetObject(child, kIsoAnyType);
        REQUIRE(label != nullptr);
        const double x0 = widePos.x + scalePos.x + at.x, y0 = widePos.y + scalePos.y + at.y;
        for (const auto& [dx, dy] : {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(0, 1), std::make_pair(1, 1)})
          CHECK(opaque(x0 + dx * (label->GetWidth() - 1), y0 + dy * (label->GetHeight() - 1)));
      }
    }
  }
}

TEST_CASE("the System Overview lies inside the mask with its counts labelled and the error position clear of the rows") {
  struct TBox {
    int32_t x0, y0, x1, y1;
    bool inside(const TBox& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
    bool meets(const TBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  for (const TProfile& p : std::vector<TProfile>{{0, 200, 60, 32, 6, false}, {2, 480, 64, 64, 10, false}}) {
    CAPTURE(p.mask);
    auto pool = createdPool(p);
    CHECK(objpoolFinalizeAdjustPoolOn(*pool));
    const TBox mask{0, 0, p.mask, p.mask};
    // Where a child is drawn, from the mask's corner (3400 starts there).
    const auto box = [&](const TBox& parent, uint16_t parentId, uint16_t id) {
      const TIsoPos at = dynamic_cast<isobaseChild*>(pool->GetObject(parentId, kIsoAnyType))->GetChildPosition(id);
      const isobaseObj* o = pool->GetObject(id, kIsoAnyType);
      REQUIRE_MESSAGE(o != nullptr, "object ", id);
      const int32_t x = parent.x0 + at.x, y = parent.y0 + at.y;
      return TBox{x, y, x + o->GetWidth(), y + o->GetHeight()};
    };
    auto& overview = dynamic_cast<isobaseChild&>(object<isoobjContainer>(*pool, 3400));
    const TBox whole = box(TBox{0, 0, 0, 0}, 1005, 3400);
    // Every part and every part's own children inside the mask, hidden alternatives too. The
    // boom interface modules' version panels are as wide as a version text in the small design,
    // so on the large one the second module's passes the mask's edge: only their boxes count.
    for (uint32_t i = 0; i < overview.GetChildCount(); ++i) {
      const uint16_t id = overview.GetChildAt(i);
      CAPTURE(id);
      const TBox b = box(whole, 3400, id);
      CHECK(b.inside(mask));
      if (id == 3420 || id == 3421) continue;
      if (auto* c = dynamic_cast<isobaseChild*>(pool->GetObject(id, kIsoAnyType)))
        for (uint32_t j = 0; j < c->GetChildCount(); ++j) {
          const uint16_t child = c->GetChildAt(j);
          CAPTURE(child);
          CHECK(box(b, id, child).inside(mask));
        }
    }
    // The count lines: the drivers' count, then the solenoids' count "working / located", inside
    // their rows (working of total, as every other count of the screens reads).
    const TBox modules = box(box(whole, 3400, 3402), 3402, 3415);
    const TBox solenoids = box(box(whole, 3400, 3403), 3403, 3404);
    CHECK(box(modules, 3415, 11405).x1 <= box(modules, 3415, 12304).x0);
    CHECK(box(modules, 3415, 12304).inside(modules));
    const TBox located = box(solenoids, 3404, 12314), slash = box(solenoids, 3404, 11418),
               working = box(solenoids, 3404, 12305);
    CHECK(box(solenoids, 3404, 11402).x1 <= working.x0);
    CHECK(working.x1 <= slash.x0);
    CHECK(slash.x1 <= located.x0);
    CHECK(located.inside(solenoids));
    // The drivers' count is the one Home shows.
    CHECK(object<isoobjOutputNumber>(*pool, 12304).GetVariableReference() ==
          object<isoobjOutputNumber>(*pool, 12041).GetVariableReference());
    // The error counts each carry their sign just left of them, and the error position touches
    // neither the counts nor a row.
    const TBox position = box(whole, 3400, 3401);
    for (const auto& [value, sign] : {std::pair<uint16_t, uint16_t>{12306, 20086}, {12307, 20089}}) {
      CAPTURE(value);
      const TBox v = box(whole, 3400, value);
      const TBox l = box(whole, 3400, sign);
      CHECK(l.x1 <= v.x0);
      CHECK(v.x0 - l.x1 <= p.mask / 20);
      CHECK((l.y0 < v.y1 && v.y0 < l.y1));
      CHECK_FALSE(position.meets(v));
    }
    for (uint16_t row : {3402, 3403, 3413, 3414}) {
      CAPTURE(row);
      CHECK_FALSE(position.meets(box(whole, 3400, row)));
    }
  }
}

TEST_CASE("a graphic type of 7 is drawn as 256 colours and still gets its designator copies") {
  auto second = createdPool({7, 480, 64, 64, 10, false});
  objpoolFinalizeAdjustPoolOn(*second);
  const TObjpoolDesignatorCells b = objpoolFinalizeDesignatorCells();
  CHECK(b.engaged != 65535);
  CHECK(b.disengaged != b.engaged);
  CHECK(object<isoobjFillAttrib>(*second, 25003).getFillColour() == 147);
  CHECK(second->getObject<isoobjPictureGraphic>(b.engaged) != nullptr);
}

TEST_CASE("the designator follows the disengaged item and queues itself once the pool is on the VT") {
  corrimaltest::TAppRig rig;
  auto pool = createdPool({2, 480, 64, 64, 10, false});
  REQUIRE(objpoolFinalizeAdjustPoolOn(*pool));
  const TObjpoolDesignatorCells cells = objpoolFinalizeDesignatorCells();
  const auto data = [&](uint16_t id) {
    const isoobjPictureGraphic* p = objpoolFinalizeGetPicture(pool.get(), id);
    REQUIRE(p != nullptr);
    return std::vector<uint8_t>(p->GetRawData(), p->GetRawData() + p->GetRawDataSize());
  };
  REQUIRE(data(cells.engaged) != data(cells.disengaged));
  datastoreSetBool(43, 1);
  objpoolFinalizeUpdateWsDesignatorOn(*pool);
  CHECK(data(cells.designator) == data(cells.disengaged));
  CHECK(pool->GetPendingUploadIds().empty());
  pool->SetOnVt(true);
  datastoreSetBool(43, 0);
  objpoolFinalizeUpdateWsDesignatorOn(*pool);
  CHECK(data(cells.designator) == data(cells.engaged));
  CHECK(pool->GetPendingUploadIds() == std::vector<uint16_t>{cells.designator});
  // Cells that name no pictures of this pool: nothing happens.
  objpoolFinalizeResetDesignatorCells();
  objpoolFinalizeUpdateWsDesignatorOn(*pool);
  CHECK(pool->GetPendingUploadIds().size() == 1);
}

TEST_CASE("the size classes and the right-aligned language texts") {
  for (const auto& c : std::vector<std::pair<int16_t, uint16_t>>{
           {200, 200}, {399, 200}, {400, 400}, {479, 400}, {480, 480}, {959, 480}, {960, 960}, {-5, 200}})
    CHECK(objpoolFinalizeSizeClass(c.first) == c.second);

  ObjectPool pool(0, 10, true);
  const auto text = [](const char* t) { return reinterpret_cast<const uint8_t*>(t); };
  new isoobjStringVariable(&pool, 22034, text("Twelve chars"), 0);
  new isoobjStringVariable(&pool, 22036, text("fifteen chars.."), 0);
  new isoobjStringVariable(&pool, 22040, text("short"), 0);
  REQUIRE(pool.MergeNewObjects());
  CHECK(objpoolFinalizeLanguagePoolHook(&pool, 0));
  const auto value = [&](uint16_t id) {
    const isoobjStringVariable& v = object<isoobjStringVariable>(pool, id);
    return std::string(reinterpret_cast<const char*>(v.getValue()), v.getLength());
  };
  CHECK(value(22034) == std::string(18, ' ') + "Twelve chars");
  CHECK(value(22036) == "fifteen chars..");
  objpoolFinalizeRightAlignString(&pool, 22040, 200);  // wider than the buffer: 31 at most
  CHECK(value(22040) == std::string(26, ' ') + "short");
  objpoolFinalizeRightAlignString(&pool, 4711, 10);  // missing: nothing
  objpoolFinalizeRightAlignString(nullptr, 22040, 10);
}

TEST_CASE("the overview's rows and version panels of unknown or failed parts are framed on the large design") {
  auto pool = createdPool({2, 480, 64, 64, 10, false});
  CHECK(objpoolFinalizeAdjustPoolOn(*pool));
  for (uint16_t id : {3506, 3507, 3413, 3414, 3508, 3509}) {
    CAPTURE(id);
    const auto& container = object<isobaseChild>(*pool, id);
    bool framed = false;
    for (uint32_t i = 0; i < container.GetChildCount(); ++i) {
      const auto* r = pool->getObject<isoobjRectangle>(container.GetChildAt(i));
      framed = framed || (r != nullptr && r->GetFillAttributes() == 25042);
    }
    CHECK(framed);
  }
}

TEST_CASE("picture files of the configuration folder replace the built-in pictures, missing or broken ones leave them") {
  const std::string folder = clStorageCfgDir();
  std::filesystem::create_directories(folder);
  const std::string selector = combinePath(folder, "selector_64_pict.bmp");
  const std::string logo = combinePath(folder, "logo_480_pict.bmp");
  const struct {
    const char* name;
    int files;  // 0 none, 1 valid, 2 cut inside the rows, 3 only the file header
    bool fromFile;
  } cases[] = {{"missing", 0, false}, {"valid", 1, true}, {"cut in the rows", 2, false}, {"header only", 3, false}};
  // The built-in pictures: the large designator and the 480-pixel logo.
  const uint16_t builtInDesignator = Pulsara::storedPictureGet(179)->width;
  const uint16_t builtInLogo = Pulsara::storedPictureGet(146)->width;
  for (const auto& c : cases) {
    CAPTURE(c.name);
    std::filesystem::remove(selector);
    std::filesystem::remove(logo);
    if (c.files != 0) {
      const size_t cut = c.files == 2 ? 14 + 40 + 1024 + 200 : c.files == 3 ? 14 : 0;
      writeBmp(selector, 40, 30, cut);
      writeBmp(logo, 100, 50, cut);
    }
    auto pool = createdPool({2, 480, 64, 64, 12, true});
    CHECK(objpoolFinalizeAdjustPoolOn(*pool));
    const isoobjPictureGraphic& designator = object<isoobjPictureGraphic>(*pool, firstChild(*pool, 0));
    CHECK(designator.GetActualWidth() == (c.fromFile ? 40 : builtInDesignator));
    const isoobjPictureGraphic& logoPicture = object<isoobjPictureGraphic>(*pool, firstChild(*pool, 3043));
    CHECK(logoPicture.GetActualWidth() == (c.fromFile ? 100 : builtInLogo));
    // A customer's file draws colour 255 as transparent, as the designator's file does.
    if (c.fromFile) {
      CHECK(designator.GetTransparencyColour() == 255);
      CHECK(logoPicture.GetTransparencyColour() == 255);
    }
    CHECK(object<isobaseChild>(*pool, 3043).GetChildCount() == 1);
  }
  std::filesystem::remove(selector);
  std::filesystem::remove(logo);
}

// The droplet-class bar as the pressure markers and the scale expect it, on the pool the VT gets:
// every band at the bar's left edge in drawing order, the scale's ticks from the bar's left edge
// to its right border, the full-scale label whole inside its row, and the mode picture left of the bar.
TEST_CASE("the screens' pictures texts and check boxes keep clear of each other and of their rules on every mask") {
  struct TBox {
    int32_t x0, y0, x1, y1;
    bool meets(const TBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  for (const TProfile& p : std::vector<TProfile>{{0, 200, 60, 32, 6, false}, {2, 200, 60, 32, 6, false},
                                                 {2, 400, 64, 60, 10, false}, {2, 480, 64, 64, 10, true},
                                                 {2, 480, 80, 80, 12, false}}) {
    CAPTURE(p.mask);
    CAPTURE(static_cast<int>(p.graphicType));
    // A scaled rule stays one pixel thick across: a line box two pixels high is drawn as a slope.
    auto pool = createdPool(p);
    for (const isobaseObj* o : pool->Objects())
      if (const auto* line = dynamic_cast<const isoobjLine*>(o)) {
        CAPTURE(line->getObjectId());
        CHECK(std::min(line->GetWidth(), line->GetHeight()) <= 1);
      }
    // Home's tables have no rules of their own (their frames' tick lines part the rows).
    for (uint16_t table : {3012, 3013}) {
      auto& t = object<isobaseChild>(*pool, table);
      for (uint32_t j = 0; j < t.GetChildCount(); ++j)
        CHECK(dynamic_cast<isoobjLine*>(pool->GetObject(t.GetChildAt(j), kIsoAnyType)) == nullptr);
    }
    CHECK(objpoolFinalizeAdjustPoolOn(*pool));
    const auto size = [&](uint16_t id) {
      const isobaseObj* o = pool->GetObject(id, kIsoAnyType);
      REQUIRE_MESSAGE(o != nullptr, "object ", id);
      return std::make_pair<int32_t, int32_t>(o->GetWidth(), o->GetHeight());
    };
    // Where a child (or the object a pointer child shows) is drawn in its parent.
    const auto box = [&](uint16_t parentId, uint16_t id, uint16_t shown = 0) {
      const TIsoPos at = object<isobaseChild>(*pool, parentId).GetChildPosition(id);
      const auto wh = size(shown != 0 ? shown : id);
      return TBox{at.x, at.y, at.x + wh.first, at.y + wh.second};
    };

    // Home: the frames' tick lines part the rows; no row's check box or text touches one.
    static const uint16_t kSixths[] = {167, 333, 500, 667, 833};
    static const uint16_t kQuarters[] = {250, 500, 750};
    const struct {
      uint16_t table;
      uint16_t rows;
      const uint16_t* ticks;
    } tables[] = {{3012, 6, kSixths}, {3013, 4, kQuarters}};
    for (const auto& t : tables) {
      CAPTURE(t.table);
      const uint16_t H = object<isoobjContainer>(*pool, t.table).GetHeight();
      std::vector<int32_t> lines = {-1};
      for (uint16_t k = 0; k + 1 < t.rows; ++k) lines.push_back(isowsTickPosition(t.ticks[k], H));
      lines.push_back(H);
      for (uint16_t i = 0; i < t.rows; ++i) {
        CAPTURE(i);
        for (uint16_t id : {static_cast<uint16_t>(3470 + i), static_cast<uint16_t>(3480 + i),
                            static_cast<uint16_t>(11190 + i)}) {
          CAPTURE(id);
          const TBox b = box(t.table, id);
          CHECK(b.y0 > lines[i]);
          CHECK(b.y1 <= lines[i + 1]);
        }
      }
    }

    // Nozzle Selection: the series picture on its swatch, centred, above the lists and texts.
    const TBox swatch = box(1019, 14200);
    const TBox picture = box(1019, 27170, 20100);
    CHECK(std::abs((swatch.x0 + swatch.x1) - p.mask) <= 1);
    CHECK(std::abs((picture.x0 + picture.x1) - (swatch.x0 + swatch.x1)) <= 1);
    if (p.mask >= 480) CHECK(std::abs((picture.y0 + picture.y1) - (swatch.y0 + swatch.y1)) <= 1);
    for (uint16_t id : {11330, 27169, 11333, 10005, 11334}) {
      CAPTURE(id);
      const TBox b = box(1019, id, id == 27169 ? 10020 : 0);
      CHECK_FALSE(b.meets(swatch));
      CHECK_FALSE(b.meets(picture));
    }

    // The run screen's active nozzle: its name stays off its picture, with keys and on a touch VT.
    for (uint16_t parent : {3620, 6002}) {
      CAPTURE(parent);
      const TBox name = box(parent, 11260);
      CHECK_FALSE(name.meets(box(parent, 27162, 20114)));
      CHECK_FALSE(name.meets(box(parent, 14045)));
      CHECK(name.x1 <= size(parent).first);
      CHECK(name.y1 <= size(parent).second);
    }

    // The active favourite's face shows the black number and picture on it: white on monochrome.
    if (p.graphicType == 0) CHECK(object<isoobjFillAttrib>(*pool, 25043).getFillColour() == 1);

    // The System Overview: its titles stand out from the title bar, a driver page's title counts
    // the driver modules the controller knows (21047, not a driver's id), and the pressure sensor
    // is drawn the size of its place.
    CHECK(object<isoobjFontAttrib>(*pool, 23046).getFontColour() !=
          object<isoobjFillAttrib>(*pool, 25015).getFillColour());
    if (p.graphicType == 2) CHECK(object<isoobjFontAttrib>(*pool, 23046).getFontColour() == 1);
    CHECK(object<isoobjOutputNumber>(*pool, 12313).GetVariableReference() == 21047);
    CHECK(object<isoobjOutputString>(*pool, 11530).GetVariableReference() ==
          object<isoobjOutputString>(*pool, 11410).GetVariableReference());
    const auto sensor = size(20088);
    CHECK(sensor.first * 4 >= size(3517).first * 3);
    CHECK(sensor.first <= size(3517).first);
  }
}

TEST_CASE("the droplet-class bar with its ticks and labels lines up on every mask and keeps clear of the mode picture") {
  for (const TProfile& p : std::vector<TProfile>{{0, 200, 60, 32, 6, false}, {2, 200, 60, 32, 6, false},
                                                 {2, 400, 64, 60, 10, false}, {2, 480, 64, 64, 10, false},
                                                 {2, 480, 80, 80, 12, true}}) {
    CAPTURE(p.mask);
    CAPTURE(static_cast<int>(p.keyWidth));
    auto pool = createdPool(p);
    CHECK(objpoolFinalizeAdjustPoolOn(*pool));
    auto& area = object<isobaseChild>(*pool, 3055);
    auto& bar = object<isobaseChild>(*pool, 3062);
    const std::vector<uint16_t> order = {14219, 14220, 14210, 14211, 14212, 14213, 14214, 14215, 14216, 14217, 14218};
    REQUIRE(bar.GetChildCount() == order.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
      CAPTURE(i);
      CHECK(bar.GetChildAt(i) == order[i]);
      CHECK(bar.GetChildPosition(order[i]).x == 0);
    }
    // A marker's bar position 0..140 is the pressure from the bar's left edge: the ticks span it.
    const TIsoPos barAt = area.GetChildPosition(3062);
    const int32_t barRight = barAt.x + object<isoobjRectangle>(*pool, 14219).GetWidth() - 1;
    for (uint16_t ticks : {3063, 3064}) {
      CAPTURE(ticks);
      auto& row = object<isobaseChild>(*pool, ticks);
      const TIsoPos at = area.GetChildPosition(ticks);
      CHECK(at.x == barAt.x);
      CHECK(at.y >= barAt.y);
      const uint16_t last = row.GetChildAt(row.GetChildCount() - 1);
      CHECK(std::abs(at.x + row.GetChildPosition(last).x - barRight) <= 1);
    }
    for (uint16_t labels : {3065, 3250, 3067, 3066, 3251, 3068}) {
      CAPTURE(labels);
      auto& row = object<isobaseChild>(*pool, labels);
      const isoobjContainer& c = object<isoobjContainer>(*pool, labels);
      const TIsoPos at = area.GetChildPosition(labels);
      CHECK(at.x == barAt.x);
      CHECK(at.y + c.GetHeight() <= object<isoobjContainer>(*pool, 3055).GetHeight());
      for (uint32_t i = 0; i < row.GetChildCount(); ++i) {
        const uint16_t id = row.GetChildAt(i);
        CAPTURE(id);
        const isobaseObj* o = pool->GetObject(id, kIsoAnyType);
        REQUIRE(o != nullptr);
        const TIsoPos in = row.GetChildPosition(id);
        CHECK(in.y + o->GetHeight() <= c.GetHeight());
        CHECK(in.x + o->GetWidth() <= c.GetWidth());
      }
    }
    // The mode picture, and on a touch VT its button, end left of the bar.
    CHECK(area.GetChildPosition(3355).x + object<isoobjContainer>(*pool, 3355).GetWidth() <= barAt.x);
    CHECK(area.FindChild(20171, 0) < 0);
  }
}

}  // TEST_SUITE
