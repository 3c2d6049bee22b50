// The BMP reader: each header variant with its result and exact messages, rows and padding, truncated files, and the reader on files.
#include <doctest/doctest.h>
#include <sys/stat.h>

#include "protocol/ISO11783/ecu/src/isows/isowsBmpDecode.h"
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/ecu/tests/isowsTestSupport.h"
#include "tests/support/noAccessOverride.h"
#include "tests/support/testFolder.h"

using namespace isowstest;

namespace {

std::vector<std::string>& lines() {
  static std::vector<std::string> l;
  return l;
}
void keep(const std::string& line) { lines().push_back(line); }

struct TDecoded {
  TIsoBitmapRecord* record = nullptr;
  std::vector<std::string> messages;
  ~TDecoded() { IsoWsObjFunctions::freeBitmap(record); }
};

std::unique_ptr<TDecoded> decode(const Bytes& bytes, const std::string& name = "pic.bmp") {
  lines().clear();
  std::unique_ptr<TDecoded> d(new TDecoded);
  TBitmapMemorySource source(bytes.data(), bytes.size());
  d->record = isowsDecodeBitmap(source, name, keep);
  d->messages = lines();
  return d;
}

std::string prefix() { return kIsowsBitmapErrorPrefix; }

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("BMP rows: 1 4 and 8 bits bottom-up become top-down rows without the file's padding") {
    struct TCase {
      uint16_t bits;
      int32_t width;
      uint8_t format;
      Bytes expectedRows;  // record rows, top first
    };
    // Two rows: the top row counts up from 1, the bottom one is all of the highest value.
    const TCase cases[] = {
        // 18 pixels at one bit: 3 bytes a row in the record, 4 in the file (one byte of padding).
        {1, 18, 0, {0xFF, 0xFF, 0xC0, 0x00, 0x00, 0x00}},
        {4, 5, 1, {0x12, 0x34, 0x50, 0xFF, 0xFF, 0xF0}},
        {8, 3, 2, {1, 2, 3, 255, 255, 255}},
    };
    for (const TCase& c : cases) {
      CAPTURE(c.bits);
      TBmp bmp;
      bmp.bits = c.bits;
      bmp.width = c.width;
      bmp.height = 2;
      const uint8_t top = static_cast<uint8_t>((1u << c.bits) - 1);
      for (int32_t x = 0; x < c.width; ++x) bmp.pixels.push_back(c.bits == 1 ? 0 : static_cast<uint8_t>(x + 1));
      for (int32_t x = 0; x < c.width; ++x) bmp.pixels.push_back(top);
      if (c.bits == 1) {  // the top row white, the bottom row black
        for (int32_t x = 0; x < c.width; ++x) bmp.pixels[static_cast<size_t>(x)] = 1;
        for (int32_t x = 0; x < c.width; ++x) bmp.pixels[static_cast<size_t>(c.width + x)] = 0;
      }
      auto d = decode(bmp.bytes());
      REQUIRE(d->record != nullptr);
      CHECK(d->messages.empty());
      CHECK(d->record->width == c.width);
      CHECK(d->record->height == 2);
      CHECK(d->record->format == c.format);
      CHECK_FALSE(d->record->runLength);
      REQUIRE(d->record->size == c.expectedRows.size());
      CHECK(Bytes(d->record->data, d->record->data + d->record->size) == c.expectedRows);
    }
  }

  TEST_CASE("BMP headers this reader refuses: a dump of the header values it read") {
    struct TCase {
      const char* what;
      void (*change)(TBmp&);
    };
    const TCase cases[] = {
        {"top-down rows", [](TBmp& b) { b.height = -2; }},
        {"108-byte header", [](TBmp& b) { b.dibSize = 108; }},
        {"124-byte header", [](TBmp& b) { b.dibSize = 124; }},
        {"24 bits per pixel", [](TBmp& b) { b.bits = 24; }},
        {"run-length compressed", [](TBmp& b) { b.compression = 1; }},
        {"no signature", [](TBmp& b) { b.signature = false; }},
        {"zero width", [](TBmp& b) { b.width = 0; }},
        {"width above 65535", [](TBmp& b) { b.width = 70000; }},
        {"height above 65535", [](TBmp& b) { b.height = 65536; }},
        {"pixels inside the header", [](TBmp& b) { b.pixelOffset = 20; }},
        {"pixels past the end of the file", [](TBmp& b) { b.pixelOffset = 5000; }},
    };
    for (const TCase& c : cases) {
      CAPTURE(c.what);
      TBmp bmp;
      c.change(bmp);
      Bytes bytes = bmp.bytes();
      if (bmp.pixelOffset == 5000) bytes.resize(1100);  // the offset lies beyond the file
      auto d = decode(bytes);
      CHECK(d->record == nullptr);
      REQUIRE(d->messages.size() == 9);
      CHECK(d->messages[0] == prefix() + "Bad file format. Filename: 'pic.bmp' size: " + std::to_string(bytes.size()));
      CHECK(d->messages[1] == "Bitmap Header info:");
    }
    // One dump in full: a top-down 8-bit picture of 4 x 2.
    TBmp bmp;
    bmp.height = -2;
    auto d = decode(bmp.bytes());
    const std::vector<std::string> dump = {
        prefix() + "Bad file format. Filename: 'pic.bmp' size: 1086",
        "Bitmap Header info:",
        "     pixedDataOffset: 1078",
        "     dibHeaderSize  : 40",
        "     dibBmWidth     : 4",
        "     dibBmHeight    : -2",
        "     dibBitsPerPixel: 8",
        "     dibCompression : 0",
        "     dibRowSize     : 4",
    };
    CHECK(d->messages == dump);
    // A file shorter than its header says so too.
    auto shortFile = decode(Bytes{'B', 'M', 0, 0});
    CHECK(shortFile->record == nullptr);
    REQUIRE_FALSE(shortFile->messages.empty());
    CHECK(shortFile->messages[0] == prefix() + "Bad file format. Filename: 'pic.bmp' size: 4");
  }

  TEST_CASE("a file too short for its rows is a bad format - a read that fails all the same names its row") {
    TBmp bmp;
    bmp.width = 6;  // 8 bytes a stored row
    bmp.height = 5;
    const Bytes bytes = bmp.bytes();
    // Cut inside the third row, at the end of the second, and inside the last row's padding.
    for (const size_t cut : {bytes.size() - 20, bytes.size() - 24, bytes.size() - 1}) {
      CAPTURE(cut);
      auto d = decode(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
      CHECK(d->record == nullptr);
      const std::vector<std::string> dump = {
          prefix() + "Bad file format. Filename: 'pic.bmp' size: " + std::to_string(cut),
          "Bitmap Header info:",
          "     pixedDataOffset: 1078",
          "     dibHeaderSize  : 40",
          "     dibBmWidth     : 6",
          "     dibBmHeight    : 5",
          "     dibBitsPerPixel: 8",
          "     dibCompression : 0",
          "     dibRowSize     : 8",
      };
      CHECK(d->messages == dump);
    }
    // The largest picture the header may claim, in a file of a few bytes: refused before its
    // four gigabytes would be allocated.
    Bytes head = TBmp{}.bytes();
    head.resize(1200);
    head[18] = 0xFF, head[19] = 0xFF, head[22] = 0xFF, head[23] = 0xFF;
    auto huge = decode(head);
    CHECK(huge->record == nullptr);
    REQUIRE(huge->messages.size() == 9);
    CHECK(huge->messages[0].find("Bad file format.") != std::string::npos);

    // A file that holds fewer bytes than it said it has (it shrank while being read).
    struct TShrunk : TBitmapMemorySource {
      uint64_t claimed;
      TShrunk(const Bytes& b, uint64_t size) : TBitmapMemorySource(b.data(), b.size()), claimed(size) {}
      bool size(uint64_t& out) override {
        out = claimed;
        return true;
      }
    };
    const Bytes cut(bytes.begin(), bytes.end() - 20);
    TShrunk source(cut, bytes.size());
    lines().clear();
    TIsoBitmapRecord* record = isowsDecodeBitmap(source, "pic.bmp", keep);
    CHECK(record == nullptr);
    IsoWsObjFunctions::freeBitmap(record);
    CHECK(lines() == std::vector<std::string>{prefix() + "Unable to read bit data. Filename: 'pic.bmp' size: " +
                                              std::to_string(bytes.size()) + ", Last line: 3"});
  }

  TEST_CASE("readBitmapFile on files: a missing one silently, an unreadable one by name, a good one as its record") {
    TestFolder folder;
    std::string out;
    TIsoBitmapRecord* record = nullptr;
    out = standardOutputOf([&] { record = IsoWsObjFunctions::readBitmapFile(folder.file("missing.bmp")); });
    CHECK(record == nullptr);
    CHECK(out.empty());
    // A folder is no regular file either.
    out = standardOutputOf([&] { record = IsoWsObjFunctions::readBitmapFile(folder.path()); });
    CHECK(record == nullptr);
    CHECK(out.empty());

    TBmp bmp;
    bmp.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string good = folder.file("good.bmp");
    writeBytes(good, bmp.bytes());
    record = IsoWsObjFunctions::readBitmapFile(good);
    REQUIRE(record != nullptr);
    CHECK(Bytes(record->data, record->data + record->size) == Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    const TIsoBitmapData value = IsoWsObjFunctions::loadBitmapData(good);
    CHECK(value.width == 4);
    CHECK(value.data == Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    IsoWsObjFunctions::freeBitmap(record);
    CHECK(record == nullptr);
    IsoWsObjFunctions::freeBitmap(record);  // null is ignored
    CHECK(IsoWsObjFunctions::loadBitmapData(folder.file("missing.bmp")).empty());

    const std::string bad = folder.file("bad.bmp");
    bmp.bits = 24;
    writeBytes(bad, bmp.bytes());
    out = standardOutputOf([&] { record = IsoWsObjFunctions::readBitmapFile(bad); });
    CHECK(record == nullptr);
    CHECK(out.find(prefix() + "Bad file format. Filename: '" + bad + "' size: ") == 0);

    const std::string locked = folder.file("locked.bmp");
    writeBytes(locked, TBmp{}.bytes());
    REQUIRE(::chmod(locked.c_str(), 0) == 0);
    NoAccessOverride noOverride;
    if (noOverride.active()) {
      out = standardOutputOf([&] { record = IsoWsObjFunctions::readBitmapFile(locked); });
      CHECK(record == nullptr);
      CHECK(out == prefix() + "Unable to open file '" + locked + "'\n");
    }
  }
}
