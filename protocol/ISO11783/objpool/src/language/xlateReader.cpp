// The language-file reader: the header's tag handlers and check flags, and the block-wise walk over the text block.
#include "protocol/ISO11783/objpool/src/language/xlateReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/src/text/xmlParse.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

namespace {

// The header being read and the start of its file; the tag parser's handlers take no context.
TXlateHeader* current = nullptr;
const char* fileStart = nullptr;

// Leading blanks, an optional "-", then decimal digits up to the first other character;
// saturated to the 32-bit range.
int64_t number(const char* first, const char* last) {
  const char* p = first;
  while (p <= last && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p <= last && *p == '-') {
    negative = true;
    ++p;
  }
  int64_t value = 0;
  for (; p <= last && *p >= '0' && *p <= '9'; ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), 1ll << 32);
  return negative ? -value : value;
}
uint16_t number16(const char* first, const char* last) {
  return static_cast<uint16_t>(std::clamp<int64_t>(number(first, last), 0, 0xFFFF));
}
// The content begins with the expected text (and may go on after it).
bool beginsWith(const char* first, const char* last, const char* expected) {
  const size_t length = std::strlen(expected);
  return last >= first && static_cast<size_t>(last - first + 1) >= length && std::memcmp(first, expected, length) == 0;
}
void flag(bool set, uint16_t bit) {
  if (set) current->checkFlags = static_cast<uint16_t>(current->checkFlags | bit);
}

bool onContents(const char* first, const char* last) {
  flag(beginsWith(first, last, "Velmora ISOBUS Language File"), kXlateCheckContents);
  return true;
}
bool onFontType(const char* first, const char* last) {
  const int64_t value = number(first, last);
  current->fontType = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
  // The whole number must name a font type the VT has (not only its low byte), so that no
  // other value reaches the font objects.
  flag(value >= 0 && value < 32 && current->fontSupport.Supports(static_cast<uint32_t>(value)), kXlateCheckFontType);
  return true;
}
bool onCount(const char* first, const char* last) {
  current->textCount = number16(first, last);
  return true;
}
bool onWideCount(const char* first, const char* last) {
  current->wideCount = number16(first, last);
  flag(current->wideCount == 0 || current->fontSupport.wideText, kXlateCheckWideCount);
  return true;
}
bool onMajor(const char* first, const char* last) {
  flag(number(first, last) == 1, kXlateCheckMajor);
  return true;
}
bool onMinor(const char* first, const char* last) {
  current->minorRevision = number16(first, last);
  return true;
}
bool onXlate(const char* first, const char* last) {
  current->xlateRevision = number16(first, last);
  return true;
}
bool onTime(const char* first, const char* last) {
  const size_t length = last >= first ? std::min<size_t>(static_cast<size_t>(last - first + 1), 19) : 0;
  std::memcpy(current->time, first, length);
  current->time[length] = '\0';
  return true;
}
bool onImplement(const char* first, const char* last) {
  flag(beginsWith(first, last, "Velmora Pulsara PX7720"), kXlateCheckImplement);
  return true;
}
bool onSystem(const char* first, const char* last) {
  flag(beginsWith(first, last, "Velmora ISOBUS system"), kXlateCheckSystem);
  return true;
}
bool onText(const char* first, const char* last) {
  current->hasText = true;
  current->textBegin = static_cast<uint32_t>(first - fileStart);
  current->textEnd = static_cast<uint32_t>(last - fileStart);
  return true;
}
// The end of the LANGUAGE element: a header without all six flags stops the parse.
bool onLanguageClosed() { return current->checkFlags == kXlateCheckAll; }

const XmlContentHandler kContentHandlers[] = {
    {"<FILE><HEADER><CONTENTS>", onContents},
    {"<FILE><LANGUAGE><FONT_TYPE>", onFontType},
    {"<FILE><LANGUAGE><COUNT>", onCount},
    {"<FILE><LANGUAGE><UNICODE_COUNT>", onWideCount},
    {"<FILE><LANGUAGE><REVISION><MAJOR>", onMajor},
    {"<FILE><LANGUAGE><REVISION><MINOR>", onMinor},
    {"<FILE><LANGUAGE><REVISION><XLATE>", onXlate},
    {"<FILE><LANGUAGE><REVISION><TIME>", onTime},
    {"<FILE><LANGUAGE><APPLICATION><IMPLEMENT_NAME>", onImplement},
    {"<FILE><LANGUAGE><APPLICATION><SYSTEM_DESCRIPTION>", onSystem},
    {"<FILE><TEXT>", onText},
};
const XmlTagHandler kTagHandlers[] = {{"<FILE><LANGUAGE>", onLanguageClosed, XML_TAG_ON_CLOSE}};

}  // namespace

bool xlateParseHeader(const char* file, size_t size, const TIsoFontSupport& fontSupport, TXlateHeader& header) {
  header = TXlateHeader();
  header.fontSupport = fontSupport;
  if (file == nullptr || size == 0 || size > std::numeric_limits<uint32_t>::max()) return false;
  current = &header;
  fileStart = file;
  xmlParseSetContentHandlers(kContentHandlers, sizeof kContentHandlers / sizeof kContentHandlers[0]);
  xmlParseSetTagHandlers(kTagHandlers, 1);
  xmlParseReset();
  const uint16_t result = xmlParseBuffer(file, static_cast<uint32_t>(size));
  xmlParseSetContentHandlers(nullptr, 0);
  xmlParseSetTagHandlers(nullptr, 0);
  xmlParseReset();
  current = nullptr;
  fileStart = nullptr;
  // A file that never closes its LANGUAGE element has not shown its flags either.
  if (result != XML_PARSE_OK || header.checkFlags != kXlateCheckAll) return false;
  // The parser hands over only content inside the buffer; checked all the same, as the block is
  // read from the file again by these offsets.
  return !header.hasText ||
         (header.textEnd + 1 >= header.textBegin && header.textBegin <= size && header.TextLength() <= size - header.textBegin);
}

void TXlateTexts::Clear() {
  mBlocks.clear();
  mBlocks.shrink_to_fit();
  std::fill(std::begin(mOffsets), std::end(mOffsets), 0);
  mTextCount = 0;
  mPlanned = 0;
  mLoaded = false;
}

bool TXlateTexts::Load(const std::function<bool(uint8_t*, uint32_t)>& read, uint32_t length) {
  Clear();
  // Blocks that carry a text over can make more blocks than the block count suggests; the list
  // grows as needed.
  mPlanned = (static_cast<size_t>(length) + kBlockSize - 1) / kBlockSize + 1;
  mBlocks.reserve(mPlanned);
  uint32_t slot = 0;
  uint32_t carried = 0;
  uint32_t remaining = length;
  while (remaining != 0 && slot < kXlateSlotCount) {
    const uint32_t fill = std::min(carried + remaining, kBlockSize);
    Block block;
    block.data.assign(fill + 2, 0);
    if (carried != 0) {
      const Block& previous = mBlocks.back();
      const size_t previousFill = previous.data.size() - 2;
      std::memcpy(block.data.data(), previous.data.data() + previousFill - carried, carried);
    }
    if (!read(block.data.data() + carried, fill - carried)) {
      Clear();
      return false;
    }
    remaining -= fill - carried;
    uint32_t position = 0;
    bool incomplete = false;
    while (position < fill && slot < kXlateSlotCount) {
      size_t size = 0;
      const bool complete = isostrSizeWithin(block.data.data() + position, fill - position, size);
      mOffsets[slot++] = static_cast<uint16_t>(position);
      if (!complete) {
        incomplete = true;
        break;
      }
      position += static_cast<uint32_t>(size);
    }
    carried = 0;
    if (incomplete) {
      // The last text runs on into the next block (or, at the end, has no terminator).
      --slot;
      carried = fill - position;
      if (remaining != 0 && carried >= kBlockSize) {
        Clear();
        return false;
      }
    }
    block.used = fill - carried;
    block.lastSlot = static_cast<int32_t>(slot) - 1;
    mBlocks.push_back(std::move(block));
  }
  mTextCount = slot;
  mLoaded = true;
  return true;
}

const uint8_t* TXlateTexts::Text(uint32_t slot) const {
  if (slot < 1 || slot > kXlateLastSlot || slot > mTextCount) return nullptr;
  const int32_t index = static_cast<int32_t>(slot) - 1;
  for (const Block& block : mBlocks)
    if (block.lastSlot >= index) return block.data.data() + mOffsets[index];
  return nullptr;
}
