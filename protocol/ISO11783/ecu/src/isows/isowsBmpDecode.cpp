// The BMP reader's core: header checks with their messages, then the rows bottom-up into a record of top-down rows.
#include "protocol/ISO11783/ecu/src/isows/isowsBmpDecode.h"

#include <cstring>
#include <new>

const char* const kIsowsBitmapErrorPrefix = "IsoWsObjFunctions::readBitmapFile() -> Reports error: ";

namespace {

constexpr uint32_t kHeaderBytes = 54;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int64_t kLargestSide = 65535;

int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void say(TBitmapMessageSink sink, const std::string& line) {
  if (sink != nullptr) sink(line);
}

std::string sized(const char* what, const std::string& name, uint64_t fileSize) {
  return std::string(kIsowsBitmapErrorPrefix) + what + " Filename: '" + name + "' size: " + std::to_string(fileSize);
}

}  // namespace

bool TBitmapMemorySource::read(uint8_t* to, uint32_t count) {
  if (m_position > m_length || count > m_length - m_position) return false;
  if (count > 0) std::memcpy(to, m_data + m_position, count);
  m_position += count;
  return true;
}

TIsoBitmapRecord* isowsDecodeBitmap(TBitmapSource& source, const std::string& name, TBitmapMessageSink sink) {
  uint8_t header[kHeaderBytes] = {};
  uint64_t fileSize = 0;
  const bool haveSize = source.size(fileSize);
  const bool headerRead = haveSize && source.read(header, kHeaderBytes);

  const int32_t pixelOffset = le32(header + 10);
  const uint32_t dibSize = static_cast<uint32_t>(le32(header + 14));
  const int32_t width = le32(header + 18);
  const int32_t height = le32(header + 22);
  const uint16_t bits = le16(header + 28);
  const uint32_t compression = static_cast<uint32_t>(le32(header + 30));
  // Stored rows are padded to whole 32-bit words; every product is taken in 64 bits.
  const int64_t rowSize = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;

  const bool headerOk = headerRead && header[0] == 0x42 && header[1] == 0x4D && width > 0 && height > 0 &&
                         width <= kLargestSide && height <= kLargestSide && dibSize == kInfoHeaderSize &&
                         (bits == 1 || bits == 4 || bits == 8) && compression == 0 &&
                         pixelOffset >= static_cast<int32_t>(kHeaderBytes) &&
                         static_cast<uint64_t>(pixelOffset) < fileSize;
  // A file too short for the rows its header claims is refused before any memory is taken.
  const bool valid = headerOk && static_cast<uint64_t>(rowSize) * static_cast<uint64_t>(height) <=
                                      fileSize - static_cast<uint64_t>(pixelOffset);
  if (!valid) {
    say(sink, sized("Bad file format.", name, fileSize));
    say(sink, "Bitmap Header info:");
    say(sink, "     pixedDataOffset: " + std::to_string(pixelOffset));
    say(sink, "     dibHeaderSize  : " + std::to_string(dibSize));
    say(sink, "     dibBmWidth     : " + std::to_string(width));
    say(sink, "     dibBmHeight    : " + std::to_string(height));
    say(sink, "     dibBitsPerPixel: " + std::to_string(bits));
    say(sink, "     dibCompression : " + std::to_string(compression));
    say(sink, "     dibRowSize     : " + std::to_string(rowSize));
    return nullptr;
  }

  const uint64_t stored = static_cast<uint64_t>(rowSize);
  const uint64_t rows = static_cast<uint64_t>(height);
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 7) / 8;  // at most 65535
  TIsoBitmapRecord* record = new (std::nothrow) TIsoBitmapRecord;
  if (record == nullptr) {
    say(sink, sized("Unable to allocate bit map.", name, fileSize));
    return nullptr;
  }
  record->width = static_cast<uint16_t>(width);
  record->height = static_cast<uint16_t>(height);
  record->format = bits == 4 ? 1 : bits == 8 ? 2 : 0;
  record->runLength = false;
  record->size = static_cast<uint32_t>(rowBytes * rows);  // below 2^32 for sides up to 65535
  uint8_t* data = new (std::nothrow) uint8_t[record->size];
  if (data == nullptr) {
    say(sink, sized("Unable to allocate bit memory.", name, fileSize));
    delete record;
    return nullptr;
  }
  record->data = data;

  // A read that fails all the same (the file shrank meanwhile): the stored row it stopped in.
  auto fail = [&](uint64_t lastLine) {
    say(sink, sized("Unable to read bit data.", name, fileSize) + ", Last line: " + std::to_string(lastLine));
    delete[] data;
    delete record;
    return nullptr;
  };
  if (!source.seek(static_cast<uint32_t>(pixelOffset))) return fail(0);
  const uint32_t padding = static_cast<uint32_t>(stored - rowBytes);  // 0 to 3
  uint8_t scratch[4];
  for (uint64_t line = 0; line < rows; ++line) {
    uint8_t* row = data + (rows - 1 - line) * rowBytes;  // the file holds the bottom row first
    if (!source.read(row, static_cast<uint32_t>(rowBytes)) || !source.read(scratch, padding)) return fail(line + 1);
  }
  return record;
}
