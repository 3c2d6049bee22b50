// Unpacks picture rows; the run-length code repeats whole bytes (count, then the byte), so packed pixels repeat with them.
#include "sim/vt/pool/vtPicture.h"

namespace SimVt {

unsigned pictureBitsPerPixel(uint8_t format) {
  switch (format) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 8;
    default: return 0;
  }
}

namespace {

bool failWith(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

bool decodePicture(const TPoolObject& picture, TPicturePixels& out, std::string* reason, uint64_t maxPixels) {
  out = TPicturePixels();
  if (picture.type() != ObjType::PictureGraphic) return failWith(reason, "not a Picture Graphic");
  const uint32_t width = picture.get("actual width");
  const uint32_t height = picture.get("actual height");
  const unsigned bpp = pictureBitsPerPixel(static_cast<uint8_t>(picture.get("format")));
  if (bpp == 0) return failWith(reason, "unknown picture format");
  if (static_cast<uint64_t>(width) * height > maxPixels) return failWith(reason, "picture too large");
  const size_t rowBytes = (static_cast<size_t>(width) * bpp + 7) / 8;
  const size_t need = rowBytes * height;
  const std::string raw = picture.bytesOf("raw data");
  std::vector<uint8_t> data;
  if ((picture.get("options") & 0x04) != 0) {
    if (raw.size() % 2 != 0) return failWith(reason, "run-length data of odd length");
    data.reserve(need);
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      const size_t repeat = static_cast<uint8_t>(raw[i]);
      if (data.size() + repeat > need) return failWith(reason, "run-length data longer than the picture");
      data.insert(data.end(), repeat, static_cast<uint8_t>(raw[i + 1]));
    }
  } else {
    data.assign(raw.begin(), raw.end());
  }
  if (data.size() < need) return failWith(reason, "picture data shorter than its rows");
  out.width = width;
  out.height = height;
  out.index.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = data.data() + y * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t v;
      if (bpp == 8) {
        v = row[x];
      } else if (bpp == 4) {
        v = static_cast<uint8_t>((x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2]) & 0x0F);
      } else {
        v = static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
      }
      out.index[static_cast<size_t>(y) * width + x] = v;
    }
  }
  return true;
}

}  // namespace SimVt
