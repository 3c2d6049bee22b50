// Turns an Intel HEX firmware file into the complete list of bootloader upload frames (page
// selects, data frames of up to 4 bytes, and the closing page select of page 0 and end frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Hardware/src/bootloader/bootloaderFrames.h"

namespace CANFlasher {

// Builds the frames line by line. Record types: 00 data, 01 end of file, 02 extended segment
// address (a data record's offset wraps within the 64 KiB segment), 04 extended linear address,
// 03 and 05 start addresses (kept, never flashed); every higher type is skipped. A file is
// refused as a whole (nothing of it may be sent) when a line is malformed, a checksum does not
// add up, a data byte would land beyond the 16-bit page range of the flash (1 GiB), two records
// write the same address, a start address is not 4 bytes long, the end-of-file record carries
// data, is missing or is followed by anything but blank lines.
class THexFrameBuilder {
public:
  enum TLineResult { More, End, Bad };

  // Lines are at most this long (a record holds 521 characters at most).
  static constexpr size_t kMaxLineLength = 1024;

  explicit THexFrameBuilder(std::vector<TCanFrame>& frames);

  // One line without its line end. After End only blank lines (spaces, tabs, Ctrl-Z) may follow
  // (End); after Bad every line is refused.
  TLineResult addLine(const char* text, size_t length);
  TLineResult addLine(const std::string& line) { return addLine(line.data(), line.size()); }
  // The end of the input: Bad unless the end-of-file record has been read.
  TLineResult finish();

  // Why the file was refused, with its line number; empty while nothing went wrong.
  const std::string& error() const { return error_; }
  uint64_t dataBytes() const { return dataBytes_; }
  // The last start address record's 4 bytes, big-endian as written (segment:offset for 03); 0
  // when there was none.
  uint32_t startAddress() const { return startAddress_; }

private:
  static bool isBlank(const char* text, size_t length);
  TLineResult fail(const std::string& reason);
  bool addData(uint64_t address, const uint8_t* bytes, uint32_t count);

  std::vector<TCanFrame>& frames_;
  uint64_t base_ = 0;
  uint32_t currentPage_ = 0;
  bool havePage_ = false;
  bool segmented_ = false;
  uint32_t startAddress_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  uint32_t lineNumber_ = 0;
  uint64_t dataBytes_ = 0;
  // Address ranges written so far, [first, end), neighbours merged.
  std::map<uint64_t, uint64_t> written_;
  std::string error_;
};

// Outcome of reading a whole file: the flasher state it leads to.
struct THexReadResult {
  uint32_t state = 0;  // StatePreparing: every frame built; StateErrorFileOpen; StateErrorFileFormat
  std::string error;   // the reason of a refusal, for the log
};

// Reads the file (lines end at CR, LF, CR LF or LF CR) into frames, which are cleared first. The
// file is opened without following a link in its last component and must be a regular file.
THexReadResult readHexFile(const std::string& path, std::vector<TCanFrame>& frames);
// The same for text held in memory (tests and fuzzing).
THexReadResult readHexText(const std::string& text, std::vector<TCanFrame>& frames);

}  // namespace CANFlasher
