// The designed monochrome pool fitted to the VT's colours and soft-key size: colour and font
// phases, hidden alternatives, key and designator pictures, backgrounds and the designator copies.
#include <cstdint>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"
#include "protocol/ISO11783/ecu/src/isows/isowsIcons.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/helpers/pictureCopy.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

constexpr uint16_t kNewObjectRoom = 1100;
constexpr uint16_t kWorkingSetId = 0;
constexpr uint16_t kDisengageKey = 5012;
constexpr uint16_t kAcknowledgeKey = 5001;  // the alarm masks' key of the alarms without a key of their own
constexpr uint8_t kKeyTransparency = 147;

TObjpoolDesignatorCells g_cells;

struct TIdColour {
  uint16_t id;
  uint8_t colour;
};
struct TIdFont {
  uint16_t id;
  uint16_t font;
};
struct TKeyPictures {
  uint16_t id;
  uint16_t small;
  uint16_t large;
};
struct TMonoPattern {
  uint16_t fillA;
  uint16_t fillB;
  uint16_t picture;
  uint8_t colour;
};

// 25044 is the face of the demo-mode warnings: red, the colour of the warning values.
const TIdColour kColourFills[] = {{25002, 2},  {25003, 8}, {25007, 7},  {25009, 1}, {25021, 6}, {25023, 2},
                                  {25024, 14}, {25026, 9}, {25028, 12}, {25030, 8}, {25031, 1}, {25039, 8},
                                  {25044, 12}};

const TIdColour kFills256[] = {
    {25003, 147}, {25001, 147}, {25007, 189}, {25004, 147}, {25005, 189}, {25010, 9},   {25011, 8},
    {25012, 160}, {25014, 14},  {25015, 68},  {25016, 68},  {25017, 160}, {25040, 7},   {25041, 147},
    {25042, 160}, {25043, 189}, {25020, 182}, {25021, 101}, {25022, 208}, {25023, 2},   {25024, 226},
    {25025, 133}, {25026, 25},  {25027, 88},  {25028, 160}, {25029, 94},  {25030, 8},   {25031, 1},
    {25032, 74},  {25033, 169}, {25034, 150}, {25035, 0},   {25036, 180}, {25044, 160}};

const TMonoPattern kPatterns[] = {{25050, 25060, 20160, 139}, {25051, 25061, 20161, 12}, {25052, 25062, 20162, 214},
                                  {25053, 25063, 20163, 14},  {25054, 25064, 20164, 35}, {25055, 25065, 20165, 69},
                                  {25056, 25066, 20166, 1},   {25057, 25067, 20167, 0},  {25059, 25069, 20169, 120}};

const TKeyPictures kKeys[] = {
    {5008, 309, 310}, {5019, 182, 183}, {5012, 78, 77},   {5021, 79, 80},   {5023, 196, 197}, {5024, 194, 195},
    {5029, 45, 46},   {5030, 232, 233}, {5026, 237, 238}, {5101, 249, 250}, {5102, 251, 252}, {5103, 253, 254},
    {5104, 255, 256}, {5105, 257, 258}, {5028, 234, 235}, {5010, 66, 67},   {5011, 184, 185}, {5031, 81, 82},
    {5032, 83, 84},   {5038, 32, 33},   {5034, 186, 187}, {5033, 34, 35},   {5035, 36, 37},   {5041, 38, 39},
    {5036, 40, 41},   {5037, 42, 43},   {5039, 311, 312}, {5040, 209, 210}, {5042, 192, 193}, {5055, 198, 199},
    {5056, 180, 181}, {5065, 202, 203}, {5052, 290, 291}, {5054, 288, 289}, {5053, 292, 293}, {5066, 127, 128},
    {5067, 125, 126}, {5068, 129, 130}, {5070, 182, 183}, {5071, 190, 191},
    {5020, 188, 189}};

// The first three are replaced before the others on large keys.
const TKeyPictures kReplacedPictures[] = {
    {20022, 200, 201}, {20023, 318, 319}, {20024, 320, 321}, {20039, 102, 102}, {20030, 123, 124},
    {20031, 115, 116}, {20032, 96, 97},   {20033, 100, 101}, {20034, 92, 93},   {20035, 111, 112},
    {20036, 119, 120}, {20037, 107, 108}, {20040, 121, 122}, {20041, 113, 114}, {20042, 94, 95},
    {20043, 98, 99},   {20044, 90, 91},   {20045, 109, 110}, {20046, 117, 118}, {20047, 105, 106}};

unsigned long now() { return static_cast<unsigned long>(rtkTimeMs()); }

void hide(ObjectPool& pool, uint16_t id, bool hidden) { objpoolFinalizeSetContainerHidden(&pool, id, hidden); }

// The designator picture: the customer's picture file of the key size, else the built-in one.
void designatorPicture(ObjectPool& pool, bool large, bool& ok) {
  objpoolFinalizeDeleteChildren(&pool, kWorkingSetId);
  ok = objpoolFinalizeAddFilePicture(&pool, kWorkingSetId, large ? "selector_64_pict.bmp" : "selector_32_pict.bmp", 255,
                                     large ? 179 : 178, kKeyTransparency, 0);
}

void colourPhase(ObjectPool& pool) {
  comselectPrintf(0, "%lu VT GraphicType >= 1\r\n", now());
  for (const TIdColour& f : kColourFills) objpoolFinalizeSetFillColour(&pool, f.id, f.colour);
  objpoolFinalizeSetFontColour(&pool, 23002, 12);
  objpoolFinalizeSetOutputStringFont(&pool, 11019, 23046);
  objpoolFinalizeSetOutputStringFont(&pool, 11024, 23046);
  for (uint16_t id = 11501; id <= 11525; ++id) objpoolFinalizeSetOutputStringFont(&pool, id, 23046);
  objpoolFinalizeSetOutputStringFont(&pool, 11530, 23046);
  objpoolFinalizeSetOutputStringFont(&pool, 11531, 23046);
  objpoolFinalizeSetOutputStringFont(&pool, 11391, 23045);
  objpoolFinalizeSetOutputNumberFont(&pool, 12091, 23045);
  objpoolFinalizeSetOutputNumberFont(&pool, 12092, 23045);
  objpoolFinalizeSetOutputNumberFont(&pool, 12312, 23046);
  objpoolFinalizeSetOutputNumberFont(&pool, 12313, 23046);
  if (auto* r = pool.getObject<isoobjRectangle>(14030)) r->SetFillAttributes(25028);
}

void softKeyPictures(ObjectPool& pool, bool& ok) {
  const TIsoVtInfo& vt = pool.getVtInfo();
  const bool large = vt.softKeyWidth >= 64 && vt.softKeyHeight >= 64;
  if (!large) {
    objpoolFinalizeDeleteChildren(&pool, 5009);
    for (const TKeyPictures& k : kKeys) objpoolFinalizeSetKeyPicture(&pool, k.id, k.small, kKeyTransparency);
    for (const TKeyPictures& p : kReplacedPictures)
      if (ok) ok = ReplacePictureGraphic(&pool, p.id, p.small, kKeyTransparency, 0);
    if (ok) designatorPicture(pool, false, ok);
    return;
  }
  if (ok) designatorPicture(pool, true, ok);
  objpoolFinalizeDeleteChildren(&pool, 5009);
  for (const TKeyPictures& k : kKeys) objpoolFinalizeSetKeyPicture(&pool, k.id, k.large, kKeyTransparency);
  for (int i = 0; i < 3; ++i)
    if (ok) ok = ReplacePictureGraphic(&pool, kReplacedPictures[i].id, kReplacedPictures[i].large, kKeyTransparency, 0);
  const int32_t x = (vt.softKeyWidth - 64) / 2;
  const int32_t y = (vt.softKeyHeight - 64) / 2;
  objpoolFinalizeSetChildPosition(&pool, 5050, 27116, x, y);
  for (size_t i = 3; i < sizeof kReplacedPictures / sizeof kReplacedPictures[0]; ++i)
    if (ok) ok = ReplacePictureGraphic(&pool, kReplacedPictures[i].id, kReplacedPictures[i].large, kKeyTransparency, 0);
  for (uint16_t i = 0; i < 5; ++i) objpoolFinalizeSetChildPosition(&pool, 5080 + i, 27110 + i, x, y);
}

const uint16_t kNoTicks[] = {0};

// The edged frames of the panels and buttons on 256 colours, without tick marks.
void plainFrames(ObjectPool& pool) {
  const bool touch = (pool.getVtInfo().hardwareFeatures & 0x01) != 0;
  for (uint16_t id : {3056, 3057, 3058, 3061}) isowsBuildPanelFrameA(&pool, id, kNoTicks, kNoTicks, 25040);
  if (touch) isowsBuildPanelFrameB(&pool, 3054, kNoTicks, kNoTicks, 25041);
  else isowsBuildPanelFrameA(&pool, 3054, kNoTicks, kNoTicks, 25040);
  for (uint16_t id = 3435; id <= 3439; ++id) isowsBuildPanelFrameB(&pool, id, kNoTicks, kNoTicks, 25041);
  for (uint16_t id = 3430; id <= 3434; ++id) isowsBuildPanelFrameD(&pool, id, kNoTicks, kNoTicks, 25043);
  for (uint16_t id : {3072, 3059, 3060}) isowsBuildPanelFrameC(&pool, id, kNoTicks, kNoTicks, 25042);
}

// The frames with horizontal tick lines (per mille of the height), on every graphic type.
void tickFrames(ObjectPool& pool) {
  static const uint16_t kSixths[] = {167, 333, 500, 667, 833, 0};
  static const uint16_t kQuarters[] = {250, 500, 750, 0};
  isowsBuildPanelFrameA(&pool, 3012, kNoTicks, kSixths, 25040);
  isowsBuildPanelFrameA(&pool, 3013, kNoTicks, kQuarters, 25040);
  for (uint16_t id : {3007, 3084, 3010}) isowsBuildPanelFrameA(&pool, id, kNoTicks, kNoTicks, 25040);
}

void graphicType2(ObjectPool& pool, bool& ok) {
  for (const TIdColour& f : kFills256) objpoolFinalizeSetFillColour(&pool, f.id, f.colour);
  // The System Overview's titles stand on its dark blue (or red) title bar.
  objpoolFinalizeSetFontColour(&pool, 23046, 1);
  for (const TMonoPattern& p : kPatterns) objpoolFinalizeColourMonoPicture(&pool, p.fillA, p.fillB, p.picture, p.colour);
  objpoolFinalizeSetFillColour(&pool, 25068, 8);
  isoobjSetBackgroundColour(&pool, 6003, 7);
  isoobjSetBackgroundColour(&pool, 6000, 189);
  isoobjSetBackgroundColour(&pool, 6002, 147);
  for (uint16_t id = 6010; id <= 6014; ++id) isoobjSetBackgroundColour(&pool, id, 189);
  for (uint16_t id = 6015; id <= 6019; ++id) isoobjSetBackgroundColour(&pool, id, 147);
  plainFrames(pool);
  softKeyPictures(pool, ok);
  if (pool.getVtInfo().dataMaskHeight > 399) {
    objpoolFinalizeDeleteChildren(&pool, 3000);
    if (ok) ok = objpoolFinalizeAddCentredPicture(&pool, 3000, -1, 13, 0);
  }
  objpoolFinalizeMaskSizePictures(pool, ok);
}

// A spare picture under a free id holding a copy of the source; 65535 when there is no room.
uint16_t spareCopy(ObjectPool& pool, const isoobjPictureGraphic* source) {
  const uint16_t id = pool.GetFreeObjectId();
  if (id == kIsoNoObject) return kIsoNoObject;
  auto* copy = new isoobjPictureGraphic(&pool, id, 0, 0, 0, nullptr, 0, 0, 1, 0);
  if (!isoobjAddObject(false, &pool, copy)) return kIsoNoObject;
  objpoolFinalizeCopyPicture(copy, source);
  return id;
}

uint16_t firstChild(ObjectPool& pool, uint16_t parentId) {
  auto* parent = dynamic_cast<isobaseChild*>(isoobjGetObject(&pool, parentId, kIsoAnyType));
  return parent != nullptr && parent->GetChildCount() != 0 ? parent->GetChildAt(0) : kIsoNoObject;
}

void designatorCopies(ObjectPool& pool) {
  g_cells.designator = firstChild(pool, kWorkingSetId);
  g_cells.engaged = spareCopy(pool, objpoolFinalizeGetPicture(&pool, g_cells.designator));
  g_cells.disengaged = spareCopy(pool, objpoolFinalizeGetPicture(&pool, firstChild(pool, kDisengageKey)));
}

void backgrounds(ObjectPool& pool, uint8_t type, const uint8_t c[6]) {
  isoobjSetBackgroundColourAll(&pool, isoobjAlarmMask::kType, c[1]);
  isoobjSetBackgroundColourAll(&pool, isoobjDataMask::kType, c[1]);
  isoobjSetBackgroundColourAll(&pool, isoobjKey::kType, c[3]);
  isoobjSetBackgroundColourAll(&pool, isoobjSoftkeyMask::kType, c[5]);
  isoobjSetBackgroundColour(&pool, kWorkingSetId, c[3]);
  isoobjSetBackgroundColour(&pool, 1001, type != 0 ? 7 : c[1]);
  isoobjSetBackgroundColour(&pool, 1013, c[2]);
  isoobjSetBackgroundColour(&pool, 4020, c[2]);
  isoobjSetBackgroundColour(&pool, 5020, c[4]);
  for (uint16_t id : {11606, 11607, 11618, 11619, 11624, 11625, 11628, 11629}) isoobjSetBackgroundColour(&pool, id, c[3]);
  isoobjSetBackgroundColour(&pool, 11612, c[1]);
  isoobjSetBackgroundColour(&pool, 11613, c[1]);
}

// The designed pool leaves these keys blank: their symbols are drawn for the VT's key size and
// colours, in the second symbol set. A key that takes no symbol stays blank and is logged.
void keySymbols(ObjectPool& pool, uint8_t type) {
  // The alarm masks' acknowledge key: where every other key shows a key picture or symbol of the
  // key's size (256 colours), its designed 60 x 32 face (a small tick over "OK") stood unframed in
  // the slot; it takes the Accept key's tick there, as the one way out of the alarm.
  const bool acknowledgeSymbol = type == 2;
  if (acknowledgeSymbol) objpoolFinalizeDeleteChildren(&pool, kAcknowledgeKey);
  if (!isowsIconBegin(&pool, 2)) return;
  const struct {
    uint16_t key;
    uint32_t symbol;
  } symbols[] = {{5009, 1}, {5017, 0}, {5007, 0}, {5000, 6}, {5004, 7}, {kAcknowledgeKey, 6}};
  for (const auto& s : symbols) {
    if (s.key == kAcknowledgeKey && !acknowledgeSymbol) continue;
    if (!isowsIconPlace(s.key, s.symbol))
      comselectPrintf(0, "Key symbol %lu not placed on key %u\r\n", static_cast<unsigned long>(s.symbol),
                      static_cast<unsigned>(s.key));
  }
  isowsIconEnd();
}

}  // namespace

const TObjpoolDesignatorCells& objpoolFinalizeDesignatorCells() { return g_cells; }
void objpoolFinalizeResetDesignatorCells() { g_cells = TObjpoolDesignatorCells(); }

bool objpoolFinalizeAdjustPool() {
  ObjectPool* pool = op_ctrlGetObjectPool();
  if (pool == nullptr) {
    comselectPrintf(0, "%lu End of objpoolFinalizeAdjustPool()\r\n", now());
    return true;
  }
  return objpoolFinalizeAdjustPoolOn(*pool);
}

bool objpoolFinalizeAdjustPoolOn(ObjectPool& pool) {
  const TIsoVtInfo& vt = pool.getVtInfo();
  bool ok = true;
  uint8_t c[6] = {1, 1, 1, 1, 1, 1};  // c[1]..c[5]
  pool.CreateNewObjectList(kNewObjectRoom);
  // The frame builders share their corner pictures within one pool: none exists in this one yet.
  isowsResetChartFrameIds();
  isowsResetPanelFrameIds();
  if (auto* line = pool.getObject<isoobjLineAttrib>(24005)) line->setLineWidth(1);
  // A graphic type beyond 256 colours is drawn as 256 colours: the tables know no more.
  const uint8_t type = vt.graphicType > 2 ? 2 : vt.graphicType;
  if (type != 0) colourPhase(pool);
  if (type == 0) {
    comselectPrintf(0, "VT GraphicType < 1\r\n");
    const struct {
      uint16_t id;
      bool hidden;
    } flags[] = {{3014, true},  {3015, true},  {3006, false}, {3004, false}, {3008, true},  {3079, false},
                 {3078, true},  {3090, false}, {3095, true},  {3091, false}, {3096, true},  {3092, false},
                 {3097, true},  {3093, false}, {3098, true},  {3094, false}, {3099, true}};
    for (const auto& f : flags) hide(pool, f.id, f.hidden);
  } else if (type == 1) {
    c[1] = c[2] = c[3] = 7;
    c[4] = 8;
    hide(pool, 3014, true);
    hide(pool, 3015, true);
    hide(pool, 3006, false);
    objpoolFinalizeSetFillColour(&pool, 25015, 7);
  } else {
    comselectPrintf(0, "%lu VT GraphicType > 1\r\n", now());
    c[1] = 189;
    c[2] = 59;
    c[3] = 147;
    c[4] = 8;
    c[5] = 189;
    hide(pool, 3014, false);
    hide(pool, 3015, false);
    hide(pool, 3006, true);
    graphicType2(pool, ok);
  }
  if (vt.dataMaskHeight < 480) objpoolFinalizeSmallMaskPositions(pool);
  objpoolFinalizeDropletSwatch(pool);
  if (ok) designatorCopies(pool);
  if ((vt.hardwareFeatures & 0x01) == 0) {
    hide(pool, 3354, true);
    hide(pool, 3355, true);
    for (uint16_t id = 3440; id <= 3449; ++id) hide(pool, id, true);
  }
  backgrounds(pool, type, c);
  tickFrames(pool);
  pool.MergeNewObjects();
  keySymbols(pool, type);
  isowsmenuSetupPool(&pool);
  comselectPrintf(0, "%lu End of objpoolFinalizeAdjustPool()\r\n", now());
  return ok;
}
