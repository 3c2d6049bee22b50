// The probe's pools: the built-in one record by record, and a pool file walked record by record.
#include "sim/vtclient/probePool.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

namespace probe {

namespace {

// One record, little-endian, after its id and type.
class Rec {
public:
  Rec(uint16_t id, uint8_t type) { u16(id).u8(type); }
  Rec& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Rec& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Rec& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Rec& text(const std::string& t) {
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  Rec& child(uint16_t id, int16_t x, int16_t y) {
    return u16(id).u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(y));
  }
  std::vector<uint8_t> b;
};

constexpr uint16_t kFont = 6000;
constexpr uint16_t kSmallFont = 6001;
constexpr uint16_t kLine = 6100;
constexpr uint16_t kSecondTitle = 1102;
constexpr uint16_t kAlarmText = 1103;
constexpr uint16_t kFirstLabel = 5201;
constexpr uint16_t kMoreLabel = 5219;
constexpr uint16_t kBulkMask = 1004;
constexpr uint16_t kFirstBulk = 10000;

Rec outputString(uint16_t id, uint16_t width, uint16_t height, uint16_t font, const std::string& text) {
  Rec r(id, 11);
  r.u16(width).u16(height).u8(1).u16(font).u8(0).u16(0xFFFF).u8(0).u16(static_cast<uint32_t>(text.size())).text(text);
  r.u8(0);
  return r;
}

Rec key(uint16_t id, uint8_t code, uint16_t label) {
  Rec r(id, 5);
  r.u8(7).u8(code).u8(label != 0xFFFF ? 1 : 0).u8(0);
  if (label != 0xFFFF) r.child(label, 5, 8);
  return r;
}

void finish(TProbePool& out, uint32_t softKeyArea, uint32_t objects, uint16_t maskSize, uint16_t keyWidth,
            uint16_t keyHeight) {
  TObjPoolDescriptor& d = out.descriptor;
  d = TObjPoolDescriptor{};
  d.minimumVtVersion = 3;
  d.minimumGraphicType = 0;
  d.softKeyWidth = keyWidth;
  d.softKeyHeight = keyHeight;
  d.maskSize = maskSize;
  d.poolSize = static_cast<uint32_t>(out.bytes.size());
  d.poolData = out.bytes.data();
  d.objectCount = objects;
  d.softKeyAreaStart = softKeyArea;
}

}  // namespace

void buildDemoPool(TProbePool& out, const std::string& title, uint32_t extraTexts) {
  using namespace pool;
  std::vector<Rec> masks, keys;
  masks.push_back(Rec(kHomeMask, 1).u8(0).u16(kHomeKeys).u8(3).u8(0).child(kTitle, 10, 10).child(kNumber, 10, 50)
                      .child(kBox, 10, 100));
  masks.push_back(Rec(kSecondMask, 1).u8(2).u16(kSecondKeys).u8(1).u8(0).child(kSecondTitle, 10, 10));
  masks.push_back(Rec(kAlarmMask, 2).u8(12).u16(0xFFFF).u8(1).u8(0).u8(1).u8(0).child(kAlarmText, 10, 80));
  masks.push_back(outputString(kTitle, 180, 20, kFont, title));
  masks.push_back(outputString(kSecondTitle, 180, 20, kFont, "second mask"));
  masks.push_back(outputString(kAlarmText, 180, 20, kFont, "alarm"));
  masks.push_back(Rec(kNumber, 12).u16(100).u16(20).u8(1).u16(kFont).u8(0).u16(0xFFFF).u32(0).u32(0).u32(0x3F800000)
                      .u8(0).u8(0).u8(0).u8(0));
  masks.push_back(Rec(kBox, 14).u16(kLine).u16(80).u16(40).u8(0).u16(0xFFFF).u8(0));
  masks.push_back(Rec(kFont, 23).u8(0).u8(2).u8(0).u8(0).u8(0));
  masks.push_back(Rec(kSmallFont, 23).u8(0).u8(0).u8(0).u8(0).u8(0));
  masks.push_back(Rec(kLine, 24).u8(0).u8(1).u16(0xFFFF).u8(0));
  if (extraTexts > 0) {
    // A third mask holding the extra texts, ids from 10000 on.
    const uint32_t count = extraTexts > 20000 ? 20000 : extraTexts;
    Rec bulk(kBulkMask, 1);
    bulk.u8(0).u16(0xFFFF).u8(static_cast<uint32_t>(count > 255 ? 255 : count)).u8(0);
    for (uint32_t i = 0; i < count && i < 255; ++i)
      bulk.child(static_cast<uint16_t>(kFirstBulk + i), 0, static_cast<int16_t>(i % 180));
    masks.push_back(bulk);
    for (uint32_t i = 0; i < count; ++i)
      masks.push_back(outputString(static_cast<uint16_t>(kFirstBulk + i), 180, 16, kSmallFont,
                                   "text " + std::to_string(i) + std::string(30, '.')));
  }

  // The soft-key area: the working set, the soft-key masks, their keys and labels.
  keys.push_back(Rec(kWorkingSet, 0).u8(1).u8(1).u16(kHomeMask).u8(0).u8(0).u8(0));
  Rec home(kHomeKeys, 4);
  home.u8(0).u8(8).u8(0);
  for (uint16_t k = 0; k < 8; ++k) home.u16(kFirstKey + k);
  keys.push_back(home);
  keys.push_back(Rec(kSecondKeys, 4).u8(0).u8(2).u8(0).u16(kFirstKey).u16(kFirstKey + 1));
  for (uint16_t k = 0; k < 8; ++k) {
    keys.push_back(key(static_cast<uint16_t>(kFirstKey + k), static_cast<uint8_t>(k + 1),
                       static_cast<uint16_t>(kFirstLabel + k)));
    keys.push_back(outputString(static_cast<uint16_t>(kFirstLabel + k), 50, 16, kSmallFont, "F" + std::to_string(k + 1)));
  }
  keys.push_back(key(kMoreKey, 100, kMoreLabel));
  keys.push_back(outputString(kMoreLabel, 50, 16, kSmallFont, "more"));
  keys.push_back(key(kFillKey, 101, 0xFFFF));

  out.bytes.assign(1, kIsoObjectPoolTransfer);
  for (const Rec& r : masks) out.bytes.insert(out.bytes.end(), r.b.begin(), r.b.end());
  const uint32_t area = static_cast<uint32_t>(out.bytes.size());
  for (const Rec& r : keys) out.bytes.insert(out.bytes.end(), r.b.begin(), r.b.end());
  finish(out, area, static_cast<uint32_t>(masks.size() + keys.size()), 200, 60, 32);
}

bool loadPoolFile(TProbePool& out, const std::string& path, uint16_t maskSize, uint16_t keyWidth, uint16_t keyHeight,
                  uint32_t softKeyArea, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the pool file '" + path + "'";
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || bytes[0] != kIsoObjectPoolTransfer) bytes.insert(bytes.begin(), kIsoObjectPoolTransfer);
  // Walk the records: each must end inside the file, the last one at its end.
  uint32_t objects = 0;
  uint32_t firstKeyRecord = 0;
  const uint8_t* const begin = bytes.data();
  const uint8_t* const end = begin + bytes.size();
  for (const uint8_t* at = begin + 1; at < end; ++objects) {
    const uint8_t* next = isoobjGetPackedLength(at, static_cast<size_t>(end - at));
    if (next == nullptr) {
      error = "the pool file's record at offset " + std::to_string(at - begin) + " is unknown or runs past its end";
      return false;
    }
    const uint8_t type = at[2];
    if (firstKeyRecord == 0 && (type == 0 || type == 4 || type == 5)) firstKeyRecord = static_cast<uint32_t>(at - begin);
    at = next;
  }
  if (softKeyArea != 0 && softKeyArea >= bytes.size()) {
    error = "the soft-key area starts beyond the pool";
    return false;
  }
  out.bytes.swap(bytes);
  finish(out, softKeyArea != 0 ? softKeyArea : (firstKeyRecord != 0 ? firstKeyRecord : static_cast<uint32_t>(out.bytes.size())),
         objects, maskSize, keyWidth, keyHeight);
  return true;
}

}  // namespace probe
