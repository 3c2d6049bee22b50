// The run screen's droplet swatch fitted to the VT's mask: inside its box and clear of the box's edge, with its mark centred inside it.
#include <algorithm>
#include <cstdint>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

// The droplet box and its warning twin, each with the place of its swatch.
struct TSwatchPlace {
  uint16_t box;
  uint16_t place;
};
constexpr TSwatchPlace kPlaces[] = {{3056, 3070}, {3072, 3071}};
constexpr uint16_t kSwatch = 14044;        // the class colour, shared by both places
constexpr uint16_t kWarningBorder = 14104;  // the warning place's border around it
constexpr uint16_t kMarkPointer = 27163;
// Within range, too low, outside: the pointer shows one of them at a time.
constexpr uint16_t kMarks[] = {20067, 20068, 20069};

}  // namespace

void objpoolFinalizeDropletSwatch(ObjectPool& pool) {
  const auto* box = dynamic_cast<isobaseChild*>(pool.getObject<isoobjContainer>(kPlaces[0].box));
  auto* swatch = pool.getObject<isoobjRectangle>(kSwatch);
  if (box == nullptr || swatch == nullptr) return;
  const TIsoPos at = box->GetChildPosition(kPlaces[0].place);
  // The box's texts keep at.x from its left and top edges: the swatch keeps as much from its
  // lower edge, where the large design's frame and rounded corners are drawn over the box's
  // contents, and it stays square.
  const int32_t boxHeight = pool.getObject<isoobjContainer>(kPlaces[0].box)->GetHeight();
  const int32_t room = boxHeight - at.y - std::max<int32_t>(at.x, 1);
  const auto* designed = pool.getObject<isoobjContainer>(kPlaces[0].place);
  if (designed == nullptr || room < 4) return;
  const int32_t side = std::min<int32_t>(designed->GetWidth(), room);
  const auto s = static_cast<uint16_t>(side);
  swatch->SetWidth(s);
  swatch->SetHeight(s);
  if (auto* border = pool.getObject<isoobjRectangle>(kWarningBorder)) {
    border->SetWidth(s);
    border->SetHeight(s);
  }
  // The marks four fifths of the swatch (the design's 16 in 20), whichever picture the VT got.
  const auto markSide = static_cast<uint16_t>(side * 4 / 5);
  uint16_t markHeight = markSide;
  for (uint16_t id : kMarks) {
    isoobjPictureGraphic* mark = objpoolFinalizeGetPicture(&pool, id);
    if (mark == nullptr) continue;
    if (mark->GetWidth() != markSide) mark->SetWidth(markSide);
    markHeight = std::max(markHeight, mark->GetHeight());
  }
  const int32_t mx = (side - markSide) / 2;
  const int32_t my = std::max<int32_t>(0, (side - markHeight) / 2);
  for (const TSwatchPlace& p : kPlaces) {
    if (auto* place = pool.getObject<isoobjContainer>(p.place)) place->setSize(TIsoSize(s, s));
    objpoolFinalizeSetChildPosition(&pool, p.place, kWarningBorder, 0, 0);
    objpoolFinalizeSetChildPosition(&pool, p.place, kSwatch, 0, 0);
    objpoolFinalizeSetChildPosition(&pool, p.place, kMarkPointer, mx, my);
  }
}
