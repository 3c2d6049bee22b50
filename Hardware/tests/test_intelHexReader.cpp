// Intel HEX files into upload frames: the frames of good files and the refusal of bad ones.
#include "Hardware/src/hexfile/intelHexReader.h"

#include <doctest/doctest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Hardware/src/protocol/firmwareFolder.h"
#include "Hardware/src/protocol/flasherProtocol.h"
#include "Hardware/tests/hexRecords.h"
#include "tests/support/testFolder.h"

using namespace CANFlasher;
using namespace hextest;

namespace {

// The frames in cansend syntax, one per line.
std::string framesOf(const std::string& text, uint32_t& state) {
  std::vector<TCanFrame> frames;
  state = readHexText(text, frames).state;
  std::string out;
  for (const TCanFrame& frame : frames) out += frame.toString() + "\n";
  return out;
}

std::string lines(const std::vector<std::string>& frames) {
  std::string out;
  for (const std::string& frame : frames) out += frame + "\n";
  return out;
}

const std::string kPage0 = "000000C4#0400000000000000";
const std::string kEndFrame = "000000C4#0601000000000000";

}  // namespace

TEST_SUITE("flasher") {
TEST_CASE("good HEX files give page selects and data frames of up to 4 bytes and the closing frames") {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> frames;
  };
  const std::vector<Case> cases = {
      {"end record only", kEnd, {kPage0, kEndFrame}},
      {"16 bytes at 0",
       data(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) + "\n" + kEnd,
       {kPage0, "000000C4#0500000401020304", "000000C4#0504000405060708", "000000C4#05080004090A0B0C",
        "000000C4#050C00040D0E0F10", kPage0, kEndFrame}},
      {"3 bytes", data(0x10, {0xAA, 0xBB, 0xCC}) + "\n" + kEnd, {kPage0, "000000C4#05100003AABBCC00", kPage0, kEndFrame}},
      {"8 bytes across a page end",
       data(0x3FFE, {1, 2, 3, 4, 5, 6, 7, 8}) + "\n" + kEnd,
       {kPage0, "000000C4#05FE3F0201020000", "000000C4#0401000000000000", "000000C4#0500000403040506",
        "000000C4#0504000207080000", kPage0, kEndFrame}},
      {"linear address 0x10000", linear(1) + "\n" + data(0, {9}) + "\n" + kEnd,
       {"000000C4#0404000000000000", "000000C4#0500000109000000", kPage0, kEndFrame}},
      {"segment address 0x1000", ":020000021000EC\n" + data(0, {9}) + "\n" + kEnd,
       {"000000C4#0404000000000000", "000000C4#0500000109000000", kPage0, kEndFrame}},
      {"records of one page share its select", data(0, {1}) + "\n" + data(1, {2}) + "\n" + kEnd,
       {kPage0, "000000C4#0500000101000000", "000000C4#0501000102000000", kPage0, kEndFrame}},
      {"start addresses and unknown types are skipped",
       record(0x03, 0, {0, 0, 0, 0}) + "\n" + record(0x05, 0, {0, 0, 0, 0}) + "\n" + record(0x07, 0, {1}) + "\n" + kEnd,
       {kPage0, kEndFrame}},
      {"last page of the flash", linear(0x3FFF) + "\n" + data(0xFFFC, {1, 2, 3, 4}) + "\n" + kEnd,
       {"000000C4#04FFFF0000000000", "000000C4#05FC3F0401020304", kPage0, kEndFrame}},
      {"CR LF, LF CR and lower-case digits", ":0100000001fe\r\n" + kEnd + "\n\r",
       {kPage0, "000000C4#0500000101000000", kPage0, kEndFrame}},
      {"blank lines after the end record", kEnd + "\n\n  \t\r\n\x1a", {kPage0, kEndFrame}},
      {"a record under a segment base wraps within the segment", ":020000021000EC\n" + data(0xFFFE, {1, 2, 3, 4}) + "\n" + kEnd,
       {"000000C4#0407000000000000", "000000C4#05FE3F0201020000", "000000C4#0404000000000000",
        "000000C4#0500000203040000", kPage0, kEndFrame}},
      {"a record under a linear base runs on", linear(1) + "\n" + data(0xFFFE, {1, 2, 3, 4}) + "\n" + kEnd,
       {"000000C4#0407000000000000", "000000C4#05FE3F0201020000", "000000C4#0408000000000000",
        "000000C4#0500000203040000", kPage0, kEndFrame}},
      {"a linear base after a segment base no longer wraps",
       ":020000021000EC\n" + linear(1) + "\n" + data(0xFFFE, {1, 2, 3, 4}) + "\n" + kEnd,
       {"000000C4#0407000000000000", "000000C4#05FE3F0201020000", "000000C4#0408000000000000",
        "000000C4#0500000203040000", kPage0, kEndFrame}},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    CAPTURE(name);
    uint32_t state = 0;
    CHECK(framesOf(c.text, state) == lines(c.frames));
    CHECK(state == StatePreparing);
  }
}

TEST_CASE("bad HEX files are refused as a whole") {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string good = data(0, {1, 2, 3, 4});
  const std::vector<Case> cases = {
      {"bad checksum", ":0400000001020304F1\n" + kEnd},
      {"bad checksum in the last record before the end", good + "\n:0100100001EF\n" + kEnd},
      {"overlapping records", data(0, {1, 2, 3, 4}) + "\n" + data(2, {5}) + "\n" + kEnd},
      {"a record inside an earlier one", data(0x100, {1, 2, 3, 4, 5, 6, 7, 8}) + "\n" + data(0xFC, {1, 2, 3, 4, 5}) + "\n" + kEnd},
      {"shorter than its byte count", ":04000000010203\n" + kEnd},
      {"shorter than 11 characters", ":000000\n" + kEnd},
      {"empty line", good + "\n\n" + kEnd},
      {"no colon", "0400000001020304F2\n" + kEnd},
      {"not hexadecimal", ":0400000001020G04F2\n" + kEnd},
      {"linear address without its bytes", record(0x04, 0, {0x01}) + "\n" + kEnd},
      {"segment address without its bytes", record(0x02, 0, {}) + "\n" + kEnd},
      {"address past 1 GiB", linear(0x4000) + "\n" + good + "\n" + kEnd},
      {"data running past the last page", linear(0x3FFF) + "\n" + data(0xFFFE, {1, 2, 3}) + "\n" + kEnd},
      {"wrapping onto data of the segment's start", ":020000021000EC\n" + data(0, {1}) + "\n" + data(0xFFFF, {2, 3}) + "\n" + kEnd},
      {"start linear address of 2 bytes", record(0x05, 0, {0, 0}) + "\n" + kEnd},
      {"start segment address of 5 bytes", record(0x03, 0, {0, 0, 0, 0, 0}) + "\n" + kEnd},
      {"end record with data", record(0x01, 0, {0}) + "\n"},
      {"a record after the end record", kEnd + "\n" + good + "\n"},
      {"text after the end record", kEnd + "\nnot a record\n"},
      {"no end record", good + "\n"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    CAPTURE(name);
    std::vector<TCanFrame> frames;
    const THexReadResult result = readHexText(c.text, frames);
    CHECK(result.state == StateErrorFileFormat);
    CHECK_FALSE(result.error.empty());
  }
}

TEST_CASE("a start address record is read as the address where the program starts") {
  std::vector<TCanFrame> frames;
  THexFrameBuilder builder(frames);
  CHECK(builder.addLine(record(0x05, 0, {0x00, 0x01, 0x23, 0x45})) == THexFrameBuilder::More);
  CHECK(builder.startAddress() == 0x00012345u);
  CHECK(builder.addLine(record(0x03, 0, {0x10, 0x00, 0x00, 0x80})) == THexFrameBuilder::More);
  CHECK(builder.startAddress() == 0x10000080u);
  CHECK(frames.empty());
  CHECK(builder.dataBytes() == 0);
}

TEST_CASE("readHexFile reads a file and refuses what cannot be opened as one") {
  TestFolder folder;
  writeText(folder / "fw.hex", image(100));
  std::vector<TCanFrame> frames;
  CHECK(readHexFile(folder / "fw.hex", frames).state == StatePreparing);
  // 25 data frames of 4 bytes, one page select in front, two closing frames.
  CHECK(frames.size() == 28);
  CHECK(readHexFile(folder / "missing.hex", frames).state == StateErrorFileOpen);
  CHECK(frames.empty());
  CHECK(readHexFile(folder.path(), frames).state == StateErrorFileOpen);
  REQUIRE(::symlink((folder / "fw.hex").c_str(), (folder / "link.hex").c_str()) == 0);
  CHECK(readHexFile(folder / "link.hex", frames).state == StateErrorFileOpen);
  writeText(folder / "huge.hex", "");
  REQUIRE(::truncate((folder / "huge.hex").c_str(), static_cast<off_t>(kMaxFirmwareFileBytes + 1)) == 0);
  CHECK(readHexFile(folder / "huge.hex", frames).state == StateErrorFileOpen);
}
}
