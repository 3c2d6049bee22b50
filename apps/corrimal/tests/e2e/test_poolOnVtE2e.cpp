// The pool that sim-vt holds after corrimal's upload follows the VT's profile; the start
// completion runs its steps over the bus and ends with the VT announced as ready; a mask smaller
// than the pool was drawn for raises its alarm; a new upload after the VT lost the pool finalises
// once more.
#include <doctest/doctest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

const std::string kPictures = std::string(NOZZLE_BUILD_DIR) + "/e2e-pictures";
const char* const kDunmereScript = "push\nwait 1188 2\nwait 1188 2\nwait 1188 2\n";
// After the start, told by the second request 1188 (each wait gives up after 10 s): boom 0's
// driver upload at 50 %, 2 of 5 files; three seconds later finished.
const char* const kDriverUploadScript =
    "push\nwait 1188 2\nwait 1188 2\nwait 1188 2\nwait 1188 2\nwait 1188 2\nwait 1188 2\nsleep 1500\n"
    "send 1157 0001F401020500000000000000000000\nsleep 3000\n"
    "send 1157 0001E803050500000000000000000001\n";

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// corrimal's GUI object-id list as it last wrote it; empty when it wrote none.
std::string objectIdList(TRoad& road) {
  std::error_code e;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(road.folder / "corrimal", e))
    if (entry.path().filename() == "ObjectIdList.ini") return readText(entry.path().string());
  return std::string();
}

// The pool sim-vt shows, as objects.
std::unique_ptr<ObjectPool> shownPool(TRoad& road) {
  const std::string file = road.folder / "shown.pool";
  REQUIRE(road.vtDo("pool " + file));
  // The records without the transfer code, which the unpacker expects first.
  const std::string bytes = std::string(1, '\x11') + readText(file);
  REQUIRE(bytes.size() > 1);
  auto pool = std::make_unique<ObjectPool>(0, 4000, true);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  CHECK(isoobjUnpackObjects(pool.get(), data, bytes.size(), data + bytes.size()) > 2000);
  pool->MergeNewObjects();
  return pool;
}

uint16_t firstChild(ObjectPool& pool, uint16_t id) {
  auto* parent = dynamic_cast<isobaseChild*>(pool.GetObject(id, kIsoAnyType));
  return parent != nullptr && parent->GetChildCount() != 0 ? parent->GetChildAt(0) : 0xFFFF;
}

// The n-th child of an object counted from its end (0 the last): id and position.
std::pair<uint16_t, TIsoPos> fromEnd(ObjectPool& pool, uint16_t id, uint32_t n) {
  auto* parent = dynamic_cast<isobaseChild*>(pool.GetObject(id, kIsoAnyType));
  if (parent == nullptr || parent->GetChildCount() <= n) return {0xFFFF, TIsoPos()};
  TIsoPos at;
  const uint16_t child = parent->GetChildAt(parent->GetChildCount() - 1 - n, &at);
  return {child, at};
}

// The rectangles drawn under an object: its children's and those the object pointers show.
void rectanglesUnder(ObjectPool& pool, uint16_t id, std::set<uint16_t>& seen, std::vector<const isoobjRectangle*>& out) {
  if (!seen.insert(id).second) return;
  if (const auto* rectangle = pool.getObject<isoobjRectangle>(id)) out.push_back(rectangle);
  if (const auto* pointer = pool.getObject<isoobjObjPointer>(id)) rectanglesUnder(pool, pointer->GetValue(), seen, out);
  if (const auto* parent = dynamic_cast<isobaseChild*>(pool.GetObject(id, kIsoAnyType)))
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i) rectanglesUnder(pool, parent->GetChildAt(i), seen, out);
}

// An attribute of an object of the pool on the VT ("name=N"); -1 without it.
int64_t vtAttribute(TRoad& road, uint16_t id, const std::string& name) {
  const std::vector<std::string> answer = road.vtAsk("dump " + std::to_string(id));
  if (answer.empty()) return -1;
  const size_t at = answer[0].find(" " + name + "=");
  return at == std::string::npos ? -1 : std::strtoll(answer[0].c_str() + at + name.size() + 2, nullptr, 10);
}

// The last child of an object of the pool on the VT ("children=[id@x,y ...]"); 0xFFFF without.
uint16_t lastChildOnVt(TRoad& road, uint16_t id) {
  const std::vector<std::string> answer = road.vtAsk("dump " + std::to_string(id));
  if (answer.empty()) return 0xFFFF;
  const size_t end = answer[0].find(']', answer[0].find("children=["));
  if (end == std::string::npos) return 0xFFFF;
  const size_t at = answer[0].find_last_of("[ ", end);
  return static_cast<uint16_t>(std::strtoul(answer[0].c_str() + at + 1, nullptr, 10));
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("a 480 pixel VT of 256 colours with large keys holds the fitted pool and the start completes over the bus") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256", "--softkey", "64x64", "--physical-keys", "12"});
  road.startDunmere(kDriverUploadScript);
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 60000));
  REQUIRE(road.waitOut("End of applscrFinalizePool()", 60000));
  CHECK(road.out().find("Begin  applscrFinalizePool()") != std::string::npos);
  REQUIRE(road.waitOut("ApplscrInit done()", 90000));
  // The controller's driver upload shows the driver-update pop-up (the splash screen's last
  // child) until it reports the end.
  const uint16_t driverUpdatePopup = lastChildOnVt(road, 1001);
  CHECK(waitUntil([&] { return vtAttribute(road, driverUpdatePopup, "hidden") == 0; }, 20000));
  CHECK(waitUntil([&] { return vtAttribute(road, driverUpdatePopup, "hidden") == 1; }, 20000));
  CHECK(road.waitRequest("1188 01"));
  CHECK(road.waitOut("VT connected and ready"));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 30000));
  CHECK(road.keepPictures(kPictures, "480x480-256-fitted"));

  auto pool = shownPool(road);
  const isoobjFillAttrib* fill = pool->getObject<isoobjFillAttrib>(25003);
  REQUIRE(fill != nullptr);
  CHECK(fill->getFillColour() == 147);
  const isoobjPictureGraphic* keyPicture = pool->getObject<isoobjPictureGraphic>(firstChild(*pool, 5008));
  REQUIRE(keyPicture != nullptr);
  CHECK(keyPicture->GetActualWidth() == 64);
  const isoobjContainer* large = pool->getObject<isoobjContainer>(3008);
  REQUIRE(large != nullptr);
  CHECK_FALSE(large->isHidden());
  // The application's objects: the nozzle-status frame and strip on the run screen, the
  // driver-update pop-up on the splash screen, the download pop-ups on Home, all hidden.
  const auto frame = fromEnd(*pool, 1015, 1);
  const auto strip = fromEnd(*pool, 1015, 0);
  CHECK(frame.second.x == 9);
  CHECK(frame.second.y == 96);
  const isoobjContainer* frameObject = pool->getObject<isoobjContainer>(frame.first);
  REQUIRE(frameObject != nullptr);
  CHECK(frameObject->GetWidth() == 460);
  CHECK(frameObject->GetHeight() == 153);
  CHECK(strip.second.y == 225);
  const isoobjContainer* stripObject = pool->getObject<isoobjContainer>(strip.first);
  REQUIRE(stripObject != nullptr);
  CHECK(stripObject->GetHeight() == 14);
  // Uploaded hidden; the run screen's mode update then picks one of the two: without turn
  // compensation and with no section switched on yet, the frame, which draws each nozzle as it
  // is (the narrow strip stands under the boom picture, which draws every nozzle spraying).
  CHECK(stripObject->isHidden());
  CHECK_FALSE(frameObject->isHidden());
  const auto driverUpdate = fromEnd(*pool, 1001, 0);
  CHECK(driverUpdate.first == driverUpdatePopup);
  CHECK(driverUpdate.second.y == 187);
  for (const auto& popup : {driverUpdate, fromEnd(*pool, 1002, 1), fromEnd(*pool, 1002, 0)}) {
    const isoobjContainer* box = pool->getObject<isoobjContainer>(popup.first);
    REQUIRE_MESSAGE(box != nullptr, "pop-up ", popup.first);
    CHECK(box->isHidden());
  }
  // The start completion's steps reached the VT: the 12-key soft-key mask of Machine Setup.
  CHECK(road.vtLog().find("4032") != std::string::npos);
}

TEST_CASE("a monochrome VT below the pool's 200 pixels raises the resolution alarm and a new upload after the pool was lost finalises again") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "160", "--graphic", "mono"});
  road.startDunmere(kDunmereScript);
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("ApplscrInit done()", 120000));
  // Five seconds after the start the resolution alarm shows its alarm mask with its code.
  CHECK(waitUntil([&] { return road.shownMask() == 2003; }, 30000));
  CHECK(road.waitVtValue(21001, 1002));
  // The run screen's nozzle row: a nozzle that does not spray is a white cell with a black
  // outline, also where the cells touch (without it the row is white on white). The row is made
  // at run time and reaches the VT with the objects sent after the start, on a busy machine
  // seconds after Home.
  std::unique_ptr<ObjectPool> pool;
  std::vector<const isoobjRectangle*> white;
  CHECK(waitUntil(
      [&] {
        pool = shownPool(road);
        std::set<uint16_t> seen;
        std::vector<const isoobjRectangle*> cells;
        rectanglesUnder(*pool, fromEnd(*pool, 1015, 0).first, seen, cells);
        white.clear();
        for (const isoobjRectangle* cell : cells) {
          const isoobjFillAttrib* fill = pool->getObject<isoobjFillAttrib>(cell->GetFillAttributes());
          if (fill != nullptr && fill->getFillColour() == 1) white.push_back(cell);
        }
        return !white.empty();
      },
      30000));
  for (const isoobjRectangle* cell : white) {
    const isoobjLineAttrib* line = pool->getObject<isoobjLineAttrib>(cell->GetLineAttributes());
    REQUIRE(line != nullptr);
    CHECK(line->getLineColour() == 0);
    CHECK(line->getLineWidth() == 1);
  }
  const isoobjContainer* small = pool->getObject<isoobjContainer>(3004);
  REQUIRE(small != nullptr);
  CHECK_FALSE(small->isHidden());
  const std::string firstIds = objectIdList(road);
  CHECK_FALSE(firstIds.empty());

  REQUIRE(road.vtDo("restart 4000"));
  CHECK(waitUntil([&] { return count(road.out(), "End of applscrFinalizePool()") == 2; }, 90000));
  CHECK(waitUntil([&] { return count(road.out(), "ApplscrInit done()") == 2; }, 120000));
  // The same pool on the same VT: the list names this pool's elements once, as the first did.
  CHECK(waitUntil([&] { return objectIdList(road) == firstIds; }, 20000));
}

}  // TEST_SUITE
