// Intel HEX reading: records checked and turned into bootloader upload frames.
#include "Hardware/src/hexfile/intelHexReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>

#include "Hardware/src/protocol/firmwareFolder.h"
#include "Hardware/src/protocol/flasherProtocol.h"

namespace CANFlasher {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of two hexadecimal characters; -1 when either is not a digit.
int hexByte(const char* text) {
  const int high = hexValue(text[0]);
  const int low = hexValue(text[1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Splits a character stream into lines as the firmware files come (CR, LF, CR LF or LF CR end a
// line; a line longer than the limit goes on as the next line) and hands each to the builder
// until the input ends or the builder has refused the file (what follows the end record is
// checked too).
template <typename NextChar>
THexFrameBuilder::TLineResult feedLines(THexFrameBuilder& builder, NextChar nextChar) {
  std::string line;
  line.reserve(THexFrameBuilder::kMaxLineLength);
  int c = nextChar();
  while (c != EOF) {
    line.clear();
    while (c != EOF && c != '\r' && c != '\n' && line.size() < THexFrameBuilder::kMaxLineLength) {
      line += static_cast<char>(c);
      c = nextChar();
    }
    if (c == '\r' || c == '\n') {
      const int next = nextChar();
      const bool pair = (c == '\r' && next == '\n') || (c == '\n' && next == '\r');
      c = pair ? nextChar() : next;
    }
    if (builder.addLine(line) == THexFrameBuilder::Bad) return THexFrameBuilder::Bad;
  }
  return builder.finish();
}

THexReadResult resultOf(THexFrameBuilder::TLineResult outcome, const THexFrameBuilder& builder) {
  THexReadResult result;
  result.state = outcome == THexFrameBuilder::End ? StatePreparing : StateErrorFileFormat;
  result.error = builder.error();
  return result;
}

}  // namespace

THexFrameBuilder::THexFrameBuilder(std::vector<TCanFrame>& frames) : frames_(frames) {}

THexFrameBuilder::TLineResult THexFrameBuilder::fail(const std::string& reason) {
  failed_ = true;
  error_ = "line " + std::to_string(lineNumber_) + ": " + reason;
  return Bad;
}

bool THexFrameBuilder::isBlank(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Spaces, tabs and the end-of-text mark (Ctrl-Z) of old DOS tools.
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\x1a') return false;
  }
  return true;
}

THexFrameBuilder::TLineResult THexFrameBuilder::addLine(const char* text, size_t length) {
  if (failed_) return Bad;
  ++lineNumber_;
  if (ended_) {
    if (isBlank(text, length)) return End;
    return fail("characters after the end-of-file record");
  }
  if (length < 11 || text[0] != ':') return fail("not a record (':' and at least 11 characters)");
  const int count = hexByte(text + 1);
  const int addressHigh = hexByte(text + 3);
  const int addressLow = hexByte(text + 5);
  const int type = hexByte(text + 7);
  if (count < 0 || addressHigh < 0 || addressLow < 0 || type < 0) return fail("not a hexadecimal number");
  if (length < 11 + 2 * static_cast<size_t>(count)) return fail("shorter than its byte count");
  uint8_t bytes[255];
  unsigned sum = static_cast<unsigned>(count + addressHigh + addressLow + type);
  for (int i = 0; i < count; ++i) {
    const int byte = hexByte(text + 9 + 2 * i);
    if (byte < 0) return fail("not a hexadecimal number");
    bytes[i] = static_cast<uint8_t>(byte);
    sum += static_cast<unsigned>(byte);
  }
  const int checksum = hexByte(text + 9 + 2 * count);
  if (checksum < 0) return fail("not a hexadecimal number");
  if (((sum + static_cast<unsigned>(checksum)) & 0xFFu) != 0) return fail("checksum error");

  switch (type) {
    case 0x00: {
      const uint32_t offset = static_cast<uint32_t>(addressHigh * 256 + addressLow);
      uint32_t first = static_cast<uint32_t>(count);
      // Under a segment base the offset wraps within the 64 KiB segment; under a linear base the
      // data runs on into the next 64 KiB.
      if (segmented_ && offset + first > 0x10000) first = 0x10000 - offset;
      if (!addData(base_ + offset, bytes, first)) return Bad;
      if (first < static_cast<uint32_t>(count) && !addData(base_, bytes + first, static_cast<uint32_t>(count) - first))
        return Bad;
      return More;
    }
    case 0x01:
      if (count != 0) return fail("end-of-file record with data");
      frames_.push_back(pageSelectFrame(0));
      frames_.push_back(endFrame());
      ended_ = true;
      return End;
    case 0x02:
      if (count < 2) return fail("segment address record without its 2 bytes");
      base_ = static_cast<uint64_t>(bytes[0] * 256 + bytes[1]) * 16;
      segmented_ = true;
      return More;
    case 0x03:
    case 0x05:
      // Where execution starts (segment and offset, or a linear address): nothing for the flash.
      if (count != 4) return fail("start address record without exactly 4 bytes");
      startAddress_ = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                      static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
      return More;
    case 0x04:
      if (count < 2) return fail("linear address record without its 2 bytes");
      base_ = static_cast<uint64_t>(bytes[0] * 256 + bytes[1]) * 65536;
      segmented_ = false;
      return More;
    default:
      // Unknown types carry nothing that goes into the flash.
      return More;
  }
}

bool THexFrameBuilder::addData(uint64_t address, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return true;
  const uint64_t end = address + count;
  // The page number travels as 16 bits: a byte beyond it would be written into a wrong page.
  if ((end - 1) / kPageSize > kMaxPage) {
    fail("address beyond the flash's page range");
    return false;
  }
  // Flash cells take one value between erases: two records for one address leave neither.
  auto next = written_.upper_bound(address);
  if ((next != written_.end() && next->first < end) ||
      (next != written_.begin() && std::prev(next)->second > address)) {
    fail("overlaps data of an earlier record");
    return false;
  }
  uint64_t first = address;
  uint64_t last = end;
  if (next != written_.begin() && std::prev(next)->second == address) {
    first = std::prev(next)->first;
    written_.erase(std::prev(next));
  }
  if (next != written_.end() && next->first == end) {
    last = next->second;
    written_.erase(next);
  }
  written_[first] = last;

  for (uint32_t done = 0; done < count;) {
    const uint32_t page = static_cast<uint32_t>(address / kPageSize);
    const uint32_t offset = static_cast<uint32_t>(address % kPageSize);
    uint32_t chunk = count - done;
    if (chunk > kChunkSize) chunk = kChunkSize;
    if (chunk > kPageSize - offset) chunk = kPageSize - offset;
    if (!havePage_ || page != currentPage_) {
      frames_.push_back(pageSelectFrame(page));
      currentPage_ = page;
      havePage_ = true;
    }
    frames_.push_back(dataFrame(offset, bytes + done, chunk));
    address += chunk;
    done += chunk;
  }
  dataBytes_ += count;
  return true;
}

THexFrameBuilder::TLineResult THexFrameBuilder::finish() {
  if (ended_) return End;
  if (!failed_) fail("no end-of-file record");
  return Bad;
}

THexReadResult readHexFile(const std::string& path, std::vector<TCanFrame>& frames) {
  frames.clear();
  THexReadResult result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    result.state = StateErrorFileOpen;
    result.error = "cannot be opened as a file";
    return result;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFirmwareFileBytes) {
    ::close(fd);
    result.state = StateErrorFileOpen;
    result.error = "larger than any firmware image";
    return result;
  }
  FILE* file = ::fdopen(fd, "r");
  if (file == nullptr) {
    ::close(fd);
    result.state = StateErrorFileOpen;
    result.error = "cannot be opened as a file";
    return result;
  }
  THexFrameBuilder builder(frames);
  const THexFrameBuilder::TLineResult outcome = feedLines(builder, [file] { return getc_unlocked(file); });
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed && outcome != THexFrameBuilder::End) {
    result.state = StateErrorFileOpen;
    result.error = "read error";
    return result;
  }
  return resultOf(outcome, builder);
}

THexReadResult readHexText(const std::string& text, std::vector<TCanFrame>& frames) {
  frames.clear();
  THexFrameBuilder builder(frames);
  size_t at = 0;
  const THexFrameBuilder::TLineResult outcome = feedLines(
      builder, [&text, &at] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF; });
  return resultOf(outcome, builder);
}

}  // namespace CANFlasher
