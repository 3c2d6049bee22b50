// The pool's mask-size phase: the small design's 8-bit pictures below 480 pixels, the large
// design's pictures, container pairs and fixed overview layout from 480 on, and the small-mask
// positions of a few pictures and controls.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputMeter.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

// A customer's picture file is drawn with colour 255 as its transparent colour; the built-in
// pictures keep their own.
constexpr uint8_t kFileTransparency = 255;
// The frame of the overview's rows and version panels that stand for an unknown or failed part.
constexpr uint16_t kRowFrameFill = 25042;

struct TPic {
  uint16_t id;
  uint16_t index;
  uint8_t transparency;
};
struct TScreenPicture {
  const char* file;
  uint16_t container;
  uint16_t index;
  uint8_t transparency;
};
struct TPos {
  uint16_t child;
  int16_t x;
  int16_t y;
};

// The status pictures of group 1 with the base of their five variants in the picture table.
const struct {
  uint16_t id;
  uint16_t base;
} kGroups[] = {{20100, 330}, {20101, 335}, {20102, 268}, {20201, 273}, {20103, 263}, {20104, 283},
               {20200, 278}, {20105, 15},  {20106, 304}, {20107, 294}, {20108, 299}, {20202, 21},
               {20203, 5},   {20204, 0},   {20205, 10},  {20206, 68},  {20400, 147}, {20401, 152},
               {20402, 157}, {20403, 167}, {20404, 162}, {20405, 172}, {20406, 204}};

void replaceAll(ObjectPool& pool, const TPic* list, size_t count, uint16_t width, bool& ok) {
  for (size_t i = 0; i < count; ++i)
    if (ok) ok = ReplacePictureGraphic(&pool, list[i].id, list[i].index, list[i].transparency, width);
}

// A screen picture: the container's children give way to the customer's picture file, else to the
// built-in picture, centred; true in fromFile for the file's.
void screenPicture(ObjectPool& pool, const TScreenPicture& p, bool deleteFirst, uint16_t width, bool& ok,
                   bool* fromFile = nullptr) {
  if (!ok) return;
  if (deleteFirst) objpoolFinalizeDeleteChildren(&pool, p.container);
  ok = objpoolFinalizeAddFilePicture(&pool, p.container, p.file, kFileTransparency, p.index, p.transparency, width,
                                     fromFile);
}

void hide(ObjectPool& pool, uint16_t id, bool hidden) { objpoolFinalizeSetContainerHidden(&pool, id, hidden); }

// Nozzle Selection's colour swatch centred across the mask at its row, the series picture (the
// size of 20100, which every series picture shares) in the swatch's middle.
void selectionSwatch(ObjectPool& pool) {
  auto* mask = dynamic_cast<isobaseChild*>(isoobjGetObject(&pool, 1019, kIsoAnyType));
  const isoobjPictureGraphic* picture = objpoolFinalizeGetPicture(&pool, 20100);
  const isoobjRectangle* swatch = pool.getObject<isoobjRectangle>(14200);
  if (mask == nullptr || picture == nullptr || swatch == nullptr) return;
  const int32_t x = (static_cast<int32_t>(pool.getVtInfo().dataMaskWidth) - swatch->GetWidth()) / 2;
  const int32_t y = mask->GetChildPosition(14200).y;
  objpoolFinalizeSetChildPosition(&pool, 1019, 14200, x, y);
  objpoolFinalizeSetChildPosition(&pool, 1019, 27170, x + (swatch->GetWidth() - picture->GetWidth()) / 2,
                                  y + (swatch->GetHeight() - picture->GetHeight()) / 2);
}

// The container pairs: the small design's container shown (true) or the large one's.
void containerPairs(ObjectPool& pool, bool small) {
  const uint16_t pairs[][2] = {{3004, 3008}, {3079, 3078}, {3090, 3095}, {3091, 3096},
                               {3092, 3097}, {3093, 3098}, {3094, 3099}};
  for (const auto& p : pairs) {
    hide(pool, p[0], !small);
    hide(pool, p[1], small);
  }
}

void smallDesign(ObjectPool& pool, bool& ok) {
  const TIsoVtInfo& vt = pool.getVtInfo();
  const bool h400 = vt.dataMaskHeight == 400;
  const TPic status[] = {{20100, 333, 13}, {20101, 338, 13}, {20102, 271, 13}, {20201, 276, 13}, {20103, 266, 13},
                         {20104, 286, 13}, {20200, 281, 13}, {20105, 18, 13},  {20106, 307, 13}, {20107, 297, 13},
                         {20108, 302, 13}, {20202, 24, 13},  {20203, 8, 13},   {20204, 3, 13},   {20205, 13, 13},
                         {20206, 71, 13},  {20067, 86, 13},  {20069, 103, 13}, {20068, 88, 13}};
  replaceAll(pool, status, sizeof status / sizeof status[0], 0, ok);
  const TPic work[] = {{20062, 327, 13}, {20063, 315, 13}, {20064, 323, 13},
                       {20174, 329, 13}, {20172, 317, 13}, {20173, 325, 13}};
  replaceAll(pool, work, sizeof work / sizeof work[0], h400 ? 78 : 39, ok);
  if (ok) ok = ReplacePictureGraphic(&pool, 20170, 75, 13, h400 ? 24 : 12);
  if (ok) ok = ReplacePictureGraphic(&pool, 20171, 74, 13, h400 ? 18 : 9);
  const TPic favourites[] = {{20052, 262, 189}, {20331, 240, 189}, {20332, 242, 189},
                             {20333, 244, 189}, {20334, 246, 189}, {20335, 248, 189}};
  replaceAll(pool, favourites, sizeof favourites / sizeof favourites[0], h400 ? 58 : 29, ok);
  const TScreenPicture screens[] = {{"boom_200_pict.bmp", 3049, 28, 147},
                                    {"logo_200_pict.bmp", 3043, 145, 147},
                                    {"product_name_200_pict.bmp", 3044, 143, 147},
                                    {"product_logo_200_pict.bmp", 3045, 141, 147},
                                    {"home_200_pict.bmp", 3004, 133, 1}};
  for (const TScreenPicture& s : screens) screenPicture(pool, s, true, h400 ? 400 : 200, ok);
  if (auto* c = pool.getObject<isoobjContainer>(3355))
    c->setSize(TIsoSize(static_cast<uint16_t>(c->GetWidth() - 2), static_cast<uint16_t>(c->GetHeight() - 2)));
  containerPairs(pool, true);
  if (vt.dataMaskWidth == 400) {
    for (size_t i = 0; i < 16; ++i)
      if (auto* p = objpoolFinalizeGetPicture(&pool, status[i].id)) p->SetWidth(120);
  }
}

void largeDesign(ObjectPool& pool, bool& ok) {
  const TIsoVtInfo& vt = pool.getVtInfo();
  const float s = static_cast<float>(vt.dataMaskWidth) / 480.0f;
  const bool touch = (vt.hardwareFeatures & 0x01) != 0;
  objpoolFinalizeSetKeyPicture(&pool, 3001, 177, 147);
  const TPic pictures[] = {
      {20093, 20, 13},   {20060, 268, 13},  {20067, 87, 13},   {20069, 104, 13},  {20068, 89, 13},  {20055, 268, 13},
      {20052, 261, 189}, {20331, 239, 189}, {20332, 241, 189}, {20333, 243, 189}, {20334, 245, 189}, {20335, 247, 189},
      {20070, 27, 7},    {20080, 236, 189}, {20062, 326, 13},  {20063, 314, 13},  {20064, 322, 13}, {20170, 76, 13},
      {20171, 73, 13},   {20174, 328, 13},  {20172, 316, 13},  {20173, 324, 13},  {20078, 213, 13}, {20079, 214, 13},
      {20083, 85, 13},   {20081, 215, 13},  {20082, 227, 13},  {20086, 225, 13},  {20074, 226, 189}, {20075, 229, 13},
      {20076, 231, 13},  {20077, 224, 13},  {20085, 222, 13},  {20087, 230, 13},  {20084, 223, 13}, {20088, 44, 13}};
  replaceAll(pool, pictures, sizeof pictures / sizeof pictures[0], 0, ok);
  // Groups 1..4 are the same pictures 10 ids apart, each with its own variant of the base.
  const uint16_t variant[] = {1, 0, 2, 4};
  for (uint16_t g = 0; g < 4; ++g)
    for (const auto& p : kGroups)
      if (ok) ok = ReplacePictureGraphic(&pool, static_cast<uint16_t>(p.id + 10 * g), p.base + variant[g], 13, 0);
  bool boomFromFile = false;
  screenPicture(pool, {"boom_480_pict.bmp", 3049, 29, 147}, true, 0, ok, &boomFromFile);
  const TScreenPicture screens[] = {{"logo_480_pict.bmp", 3043, 146, 147},
                                    {"product_name_480_pict.bmp", 3044, 144, 147},
                                    {"product_logo_480_pict.bmp", 3045, 142, 147}};
  for (const TScreenPicture& sp : screens) screenPicture(pool, sp, true, 0, ok);
  if (ok && !boomFromFile) {
    // The boom picture stands with its centre at y 97 rather than in the container's middle.
    auto* boom = dynamic_cast<isobaseChild*>(pool.getObject<isoobjContainer>(3049));
    if (boom != nullptr && boom->GetChildCount() != 0) {
      const uint16_t child = boom->GetChildAt(boom->GetChildCount() - 1);
      const isoobjPictureGraphic* p = objpoolFinalizeGetPicture(&pool, child);
      if (p != nullptr) boom->SetChildPosition(child, boom->GetChildPosition(child).x, static_cast<int16_t>(97 - p->GetHeight() / 2));
    }
  }
  screenPicture(pool, {"home_480_pict.bmp", 3008, 134, 1}, false, 0, ok);
  // The dial faces go under the meter's needle.
  if (ok) ok = objpoolFinalizeAddPictureAt(&pool, 3392, 220, 10, 4, 59, 17000);
  if (ok) ok = objpoolFinalizeAddPictureAt(&pool, 3393, 221, 10, 4, 59, 17000);
  if (auto* meter = pool.getObject<isoobjOutputMeter>(17000)) {
    meter->setNeedleColour(208);
    meter->setOptions(8);
  }
  if (auto* mask = dynamic_cast<isobaseChild*>(isoobjGetObject(&pool, 1013, kIsoAnyType))) {
    if (auto* c = pool.getObject<isoobjContainer>(3391))
      mask->SetChildPosition(3391, static_cast<int16_t>((vt.dataMaskWidth - c->GetWidth()) / 2), mask->GetChildPosition(3391).y);
  }
  objpoolFinalizeSetChildPosition(&pool, 3391, 17000, 32, 27);
  objpoolFinalizeSetFillColour(&pool, 25006, 146);
  // Borderless boxes.
  for (uint16_t id : {14005, 14006, 14007, 14008, 14009, 14002, 14003, 14040, 14041, 14042, 14043, 14250, 14251})
    if (auto* r = pool.getObject<isoobjRectangle>(id)) r->setLineSuppression(15);
  // The charts and the overview's panels get their frames.
  static const uint16_t kNoTicks[] = {0};
  for (uint16_t id = 3017; id <= 3021; ++id) isowsBuildChartFrame(&pool, id, kNoTicks, kNoTicks);
  for (uint16_t id : {3406, 3407, 3405}) isowsBuildPanelFrameA(&pool, id, kNoTicks, kNoTicks, 25040);
  // The version texts keep inside the rounded ends of their panels: from the panel's left edge the
  // corner covered the "v", and the text's own box drew a second right end inside the rounded one.
  for (const auto& [panel, version] : {std::pair<uint16_t, uint16_t>{3406, 11406}, {3407, 11407}}) {
    auto* text = pool.getObject<isoobjOutputString>(version);
    auto* container = pool.getObject<isoobjContainer>(panel);
    auto* box = dynamic_cast<isobaseChild*>(container);
    if (text == nullptr || box == nullptr) continue;
    const uint16_t inset = 8;
    const uint16_t width = container->GetWidth();
    if (width <= 2 * inset) continue;
    text->setSize(TIsoSize(static_cast<uint16_t>(width - 2 * inset), text->GetHeight()));
    box->SetChildPosition(version, static_cast<int16_t>(inset), box->GetChildPosition(version).y);
  }
  if (auto* c = pool.getObject<isoobjContainer>(3355)) c->setSize(TIsoSize(90, 90));
  const auto sf = [s](int v) { return static_cast<int32_t>(s * static_cast<float>(v)); };
  // The droplet-class bar keeps its scaled place, where the pressure markers are put, and so do
  // the scale's ticks and labels under it; the larger mode picture and its button end left of it.
  if (auto* area = dynamic_cast<isobaseChild*>(pool.getObject<isoobjContainer>(3055))) {
    const int32_t left = std::max<int32_t>(0, area->GetChildPosition(3062).x - 90 - sf(4));
    objpoolFinalizeSetChildPosition(&pool, 3055, 27160, left, sf(touch ? 6 : 11));
    objpoolFinalizeSetChildPosition(&pool, 3055, 3355, left, sf(touch ? 6 : 8));
  }
  const TPos overview[] = {{3405, 273, 92},  {12306, 67, 137}, {12307, 67, 166}, {3410, 383, 92},  {3517, 438, 92},
                           {3428, 340, 172}, {3429, 297, 165}, {3421, 240, 213}, {3411, 11, 282},  {3412, 436, 282},
                           {3518, 11, 282},  {3519, 436, 282}, {3418, 91, 318},  {3419, 319, 318}, {3424, 91, 317},
                           {3425, 319, 317}, {3408, 49, 318},  {3409, 277, 318}, {3426, 49, 317},  {3427, 277, 317},
                           {3413, 10, 385},  {3414, 10, 429},  {3402, 10, 385},  {3403, 10, 429}};
  for (const TPos& p : overview) objpoolFinalizeSetChildPosition(&pool, 3400, p.child, p.x, p.y);
  // The two boom interface modules mirror each other about the mask's middle: each version panel
  // outside, each picture towards the middle beside it (never under it), the error sign on the
  // picture; each within its container, which ends where the other's begins. The version texts
  // keep their scaled place inside their panels.
  if (auto* c = pool.getObject<isoobjContainer>(3420)) c->setWidth(226);
  for (const TPos& p : {TPos{20078, 150, 4}, TPos{3406, 1, 3}, TPos{3506, 1, 3}, TPos{3422, 176, 3}})
    objpoolFinalizeSetChildPosition(&pool, 3420, p.child, p.x, p.y);
  isowsBuildPanelFrameC(&pool, 3506, kNoTicks, kNoTicks, kRowFrameFill);
  for (const TPos& p : {TPos{3407, 81, 4}, TPos{3507, 81, 4}, TPos{3423, 30, 3}})
    objpoolFinalizeSetChildPosition(&pool, 3421, p.child, p.x, p.y);
  if (auto* c = pool.getObject<isoobjContainer>(3507)) c->setSize(TIsoSize(c->GetWidth(), 39));
  isowsBuildPanelFrameC(&pool, 3507, kNoTicks, kNoTicks, kRowFrameFill);
  objpoolFinalizeSetChildPosition(&pool, 3429, 20082, 0, 0);
  for (uint16_t id : {3408, 3409, 3426, 3427})
    if (auto* c = pool.getObject<isoobjContainer>(id)) c->setWidth(157);
  for (uint16_t id : {3411, 3412})
    if (auto* c = pool.getObject<isoobjContainer>(id)) c->setWidth(36);
  objpoolFinalizeSetChildPosition(&pool, 3415, 11405, 12, 6);
  objpoolFinalizeSetChildPosition(&pool, 3415, 12304, 295, 6);
  // "Solenoids: 16 / 32", working of located: the working count ends a blank before the slash.
  for (const TPos& p : {TPos{11402, 12, 8}, TPos{12305, 295, 8}, TPos{11418, 359, 8}, TPos{12314, 378, 8}})
    objpoolFinalizeSetChildPosition(&pool, 3404, p.child, p.x, p.y);
  const struct {
    uint16_t container;
    bool resize;
    std::initializer_list<TPos> children;
    bool framed;
  } rows[] = {
      {3513, true, {{11412, 4, 10}, {12308, 201, 10}, {12309, 288, 10}, {11131, 388, 10}}, false},
      {3413, true, {}, true},
      {3514, true, {{11413, 4, 10}, {12310, 201, 10}, {12311, 307, 10}, {11132, 388, 10}}, false},
      {3414, true, {}, true},
      {3508, true, {{11412, 4, 10}, {12308, 201, 10}, {11416, 288, 10}}, true},
      {3509, true, {{11413, 4, 10}, {12310, 201, 10}, {11417, 288, 10}}, true},
      {3511, false, {{11410, 4, 10}, {12300, 158, 10}, {11400, 249, 10}, {11401, 270, 10}, {12301, 345, 10}, {11129, 420, 10}}, false},
      {3512, false, {{11411, 4, 11}, {12302, 158, 11}, {11403, 206, 11}, {12303, 360, 11}, {11130, 420, 11}}, false}};
  for (const auto& row : rows) {
    if (row.resize)
      if (auto* c = pool.getObject<isoobjContainer>(row.container)) c->setSize(TIsoSize(460, 41));
    for (const TPos& p : row.children) objpoolFinalizeSetChildPosition(&pool, row.container, p.child, p.x, p.y);
    if (row.framed) isowsBuildPanelFrameC(&pool, row.container, kNoTicks, kNoTicks, kRowFrameFill);
  }
  if (auto* r = pool.getObject<isoobjRectangle>(14200)) {
    r->SetWidth(150);
    r->SetHeight(150);
  }
  selectionSwatch(pool);
  containerPairs(pool, false);
  if (!ok) comselectPrintf(0, "objpoolFinalize: problem with creation of objects\r\n");
}

}  // namespace

void objpoolFinalizeMaskSizePictures(ObjectPool& pool, bool& ok) {
  if (pool.getVtInfo().dataMaskHeight < 480) smallDesign(pool, ok);
  else largeDesign(pool, ok);
}

void objpoolFinalizeSmallMaskPositions(ObjectPool& pool) {
  const TIsoVtInfo& vt = pool.getVtInfo();
  const int32_t W = vt.dataMaskWidth;
  const int32_t H = vt.dataMaskHeight;
  const bool h400 = H == 400;
  objpoolFinalizeSetChildPosition(&pool, 3004, 20090, (W - 200) / 2, static_cast<int32_t>((H * 0.425 - 85.0) / 2.0));
  objpoolFinalizeSetChildPosition(&pool, 3049, 20050, (W - 200) / 2, static_cast<int32_t>(H * 0.2));
  // The droplet swatch is laid out for every mask size afterwards (objpoolFinalizeDropletSwatch).
  selectionSwatch(pool);
  auto* work = dynamic_cast<isobaseChild*>(pool.getObject<isoobjContainer>(3055));
  const isoobjContainer* button = pool.getObject<isoobjContainer>(3355);
  if (work != nullptr && button != nullptr) {
    const TIsoPos p1 = work->GetChildPosition(3355);
    const TIsoPos p2 = work->GetChildPosition(27160);
    const int32_t h = button->GetHeight();
    const int32_t w = button->GetWidth();
    const int32_t limit = h400 ? 78 : 39;
    const int32_t o = w > limit ? (w - limit) / 2 : -1;
    comselectPrintf(0, "Container_Work_Mode_Button h=%d w=%d (%d,%d), Object_Pointer_Work_Mode (%d,%d) xOffset=%d\r\n", h, w,
                    p1.x, p1.y, p2.x, p2.y, o);
    objpoolFinalizeSetChildPosition(&pool, 3055, 3355, p1.x + 1, p1.y + 1);
    objpoolFinalizeSetChildPosition(&pool, 3055, 27160, p1.x + o + 1, p1.y + o + 1);
  }
}
