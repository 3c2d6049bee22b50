// Fuzz target: the language-file reader, on a whole file in memory.
//
// Input: one byte that chooses the VT's font support (bit 7: wide texts allowed; the low bits
// the font types), then the file. A file whose header passes has its text block read in blocks
// from the bytes its header names; every text handed out must end inside its block. The rest of
// the input is also read as a text block on its own, header or not.
// link: objpool base linuxbase rtkernel
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/objpool/src/language/xlateReader.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

namespace {

using fuzzsupport::expect;

// Reads the block from the bytes, as the module reads it from the file.
bool load(TXlateTexts& texts, const uint8_t* bytes, uint32_t length) {
  size_t at = 0;
  return texts.Load(
      [&](uint8_t* out, uint32_t count) {
        if (count > length - at) return false;
        std::memcpy(out, bytes + at, count);
        at += count;
        return true;
      },
      length);
}

void checkTexts(const TXlateTexts& texts) {
  expect(texts.TextCount() <= kXlateSlotCount, "more texts than slots");
  for (uint32_t slot = 0; slot <= kXlateLastSlot + 1; ++slot) {
    const uint8_t* text = texts.Text(slot);
    if (text == nullptr) continue;
    expect(slot >= 1 && slot <= kXlateLastSlot, "a text for a slot out of range");
    // Reads the text up to its terminator: out of its block, the address sanitizer stops here.
    volatile uint16_t size = isostrSize(text, true);
    (void)size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TIsoFontSupport support;
  support.wideText = (data[0] & 0x80) != 0;
  support.fontTypes = 0x3u | (static_cast<uint32_t>(data[0] & 0x7F) << 1);
  const std::vector<char> file(data + 1, data + size);  // exactly the file's bytes
  TXlateHeader header;
  TXlateTexts texts;
  if (!file.empty() && xlateParseHeader(file.data(), file.size(), support, header)) {
    expect(header.checkFlags == kXlateCheckAll, "a header passed without all its check flags");
    expect(header.TextLength() <= file.size() - header.textBegin, "the text block lies outside the file");
    if (load(texts, reinterpret_cast<const uint8_t*>(file.data()) + header.textBegin, header.TextLength()))
      checkTexts(texts);
  }
  const std::vector<uint8_t> block(data + 1, data + size);
  if (load(texts, block.data(), static_cast<uint32_t>(block.size()))) checkTexts(texts);
  return 0;
}
