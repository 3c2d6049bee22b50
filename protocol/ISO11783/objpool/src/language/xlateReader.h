// Reading a language file from memory: its header with the six check flags, and its text block in blocks of at most 16000 bytes.
//
// A language file is outside input: every offset, length and text is checked against the bytes
// that are really there, so that a truncated or hostile file is refused (or loses its broken
// last text), never read or written beyond its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/ISO11783/objpool/src/language/xlateSlots.h"
#include "protocol/ISO11783/objpool/src/strings/isoFontTypes.h"

// The check flags of a header; a file is used only with all six (63).
enum : uint16_t {
  kXlateCheckContents = 1,
  kXlateCheckFontType = 2,
  kXlateCheckWideCount = 4,
  kXlateCheckMajor = 8,
  kXlateCheckImplement = 16,
  kXlateCheckSystem = 32,
  kXlateCheckAll = 63,
};

struct TXlateHeader {
  TIsoFontSupport fontSupport;
  uint16_t checkFlags = 0;
  bool hasText = false;     // a text block was found
  uint32_t textBegin = 0;   // offsets in the file of the text block's first and last byte
  uint32_t textEnd = 0;     // textBegin - 1 for an empty block
  uint32_t fontType = 0;
  uint16_t textCount = 0;
  uint16_t wideCount = 0;
  uint16_t minorRevision = 0;
  uint16_t xlateRevision = 0;
  char time[20] = {};

  // The bytes of the text block.
  uint32_t TextLength() const { return hasText ? textEnd + 1 - textBegin : 0; }
  // 10000 + (minor mod 100) x 100 + (translation revision mod 100).
  uint16_t FileVersion() const {
    return static_cast<uint16_t>(10000 + (minorRevision % 100) * 100 + xlateRevision % 100);
  }
};

// Parses a whole file: true when it is a complete tagged file whose header carries all six
// check flags (against the font support) and whose text block lies inside it. Not reentrant
// (the tag parser is one process-wide state machine); the header is filled either way.
bool xlateParseHeader(const char* file, size_t size, const TIsoFontSupport& fontSupport, TXlateHeader& header);

// The texts of one language, by slot.
class TXlateTexts {
public:
  static constexpr uint32_t kBlockSize = 16000;  // the most bytes of one block, and of one text

  // Reads length bytes of text block through read (which fills the given bytes from the next
  // part of the block, false when it cannot) and finds the texts of slots 1, 2 ... in them. A
  // text that crosses a block's end is moved whole into the next block; a text of more than
  // 16000 bytes or a failed read fails the load (nothing stays loaded); a last text without its
  // terminator is left out.
  bool Load(const std::function<bool(uint8_t*, uint32_t)>& read, uint32_t length);
  void Clear();
  bool IsLoaded() const { return mLoaded; }
  // The text of slot 1 to 420 (terminated inside its block), or null when the file has none.
  const uint8_t* Text(uint32_t slot) const;
  // Texts found, and blocks read.
  uint32_t TextCount() const { return mTextCount; }
  size_t BlockCount() const { return mBlocks.size(); }
  size_t BlocksPlanned() const { return mPlanned; }

private:
  struct Block {
    int32_t lastSlot = -1;  // index (slot - 1) of its last text
    uint32_t used = 0;      // bytes of its complete texts
    std::vector<uint8_t> data;  // the bytes read and two zero bytes
  };

  std::vector<Block> mBlocks;
  uint16_t mOffsets[kXlateSlotCount] = {};
  uint32_t mTextCount = 0;
  size_t mPlanned = 0;
  bool mLoaded = false;
};
