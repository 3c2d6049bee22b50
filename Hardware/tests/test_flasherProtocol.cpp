// The flasher socket protocol's records: the 8-byte state record, the request payload, the names.
#include "Hardware/src/protocol/flasherProtocol.h"

#include <doctest/doctest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Hardware/src/protocol/firmwareFolder.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "tests/support/testFolder.h"

using namespace CANFlasher;

TEST_SUITE("flasher") {
TEST_CASE("the state record travels as 8 bytes with a little-endian serial") {
  uint8_t bytes[kStateRecordSize];
  TUploadState().toBytes(bytes);
  const uint8_t idle[] = {0x00, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
  CHECK(std::string(bytes, bytes + 8) == std::string(idle, idle + 8));
  const uint8_t report[] = {3, 5, 42, 0x17, 0x01, 0x02, 0x00, 0x00};
  const TUploadState state = TUploadState::fromBytes(report);
  CHECK(state == TUploadState(3, 5, 42, 0x17, 513));
  CHECK(state != TUploadState(3, 5, 43, 0x17, 513));
}

TEST_CASE("the flash request payload: fixed part then path and its terminating zero") {
  TUploadRequest request;
  request.mode = 0;
  request.address = 5;
  request.serial = 0;
  request.path = "/tmp/fw/quenmoss.hex";  // 20 characters
  const std::string payload = request.toPayload();
  REQUIRE(payload.size() == 27);
  CHECK(payload.substr(0, 6) == std::string("\x00\x05\x00\x00\x00\x00", 6));
  CHECK(payload.back() == '\0');

  TUploadRequest back;
  const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
  REQUIRE(TUploadRequest::fromPayload(bytes, static_cast<uint32_t>(payload.size()), back));
  CHECK(back.path == request.path);
  CHECK(back.address == 5);
  // Cut short of its terminator, or only the fixed part: the path is empty.
  REQUIRE(TUploadRequest::fromPayload(bytes, static_cast<uint32_t>(payload.size() - 1), back));
  CHECK(back.path.empty());
  REQUIRE(TUploadRequest::fromPayload(bytes, 6, back));
  CHECK(back.path.empty());
  CHECK_FALSE(TUploadRequest::fromPayload(bytes, 5, back));
}

TEST_CASE("mode and state names") {
  CHECK(std::string(modeName(1)) == "KR CAN");
  CHECK(std::string(modeName(4)) == "unknown");
  CHECK(std::string(stateName(6)) == "Done");
  CHECK(std::string(stateName(105)) == "Error! The hex file is incorrectly formatted.");
  CHECK(std::string(stateName(7)) == "unknown");
  CHECK(std::string(stateName(106)) == "unknown");
  CHECK(modeFromOptionName("NewModule") == 2);
  CHECK(modeFromOptionName("newmodule") == 0);
  CHECK(std::string(modeOptionName(9)).empty());
}

TEST_CASE("a HEX file for the flasher programs may lie anywhere but must be a regular file of bounded size") {
  TestFolder folder;
  REQUIRE(makeDirectoryPath(folder / "media/usb0"));
  writeText(folder / "media/usb0/fw.hex", ":00000001FF\n");
  REQUIRE(::symlink((folder / "media/usb0/fw.hex").c_str(), (folder / "link.hex").c_str()) == 0);
  REQUIRE(::mkfifo((folder / "fw.fifo").c_str(), 0600) == 0);
  writeText(folder / "largest.hex", "");
  REQUIRE(::truncate((folder / "largest.hex").c_str(), static_cast<off_t>(kMaxFirmwareFileBytes)) == 0);
  writeText(folder / "huge.hex", "");
  REQUIRE(::truncate((folder / "huge.hex").c_str(), static_cast<off_t>(kMaxFirmwareFileBytes + 1)) == 0);
  struct Case {
    std::string path;
    TFirmwarePath result;
  };
  const std::vector<Case> cases = {
      {folder / "media/usb0/fw.hex", TFirmwarePath::Ok},
      {folder / "link.hex", TFirmwarePath::Ok},
      {folder / "largest.hex", TFirmwarePath::Ok},
      {folder / "huge.hex", TFirmwarePath::TooLarge},
      {folder / "media/usb0", TFirmwarePath::NotRegular},
      {folder / "fw.fifo", TFirmwarePath::NotRegular},
      {"/dev/null", TFirmwarePath::NotRegular},
      {folder / "media/usb0/missing.hex", TFirmwarePath::Missing},
      {"", TFirmwarePath::Missing},
  };
  for (const Case& c : cases) {
    CAPTURE(c.path);
    CHECK(checkFirmwareFile(c.path, nullptr) == c.result);
  }
  std::string resolved;
  CHECK(checkFirmwareFile(folder / "link.hex", &resolved) == TFirmwarePath::Ok);
  CHECK(resolved == realPath(folder / "media/usb0/fw.hex"));
}

TEST_CASE("a requested HEX path must resolve to a regular file inside the firmware folder") {
  TestFolder folder;
  const std::string firmware = folder / "hexfile";
  REQUIRE(makeDirectoryPath(firmware + "/sub"));
  writeText(firmware + "/fw.hex", ":00000001FF\n");
  writeText(firmware + "/sub/fw.hex", ":00000001FF\n");
  writeText(folder / "outside.hex", ":00000001FF\n");
  writeText(folder / "hexfile-other.hex", ":00000001FF\n");
  REQUIRE(::symlink((folder / "outside.hex").c_str(), (firmware + "/escape.hex").c_str()) == 0);
  REQUIRE(::symlink((firmware + "/fw.hex").c_str(), (folder / "inward.hex").c_str()) == 0);
  struct Case {
    std::string path;
    TFirmwarePath result;
  };
  const std::vector<Case> cases = {
      {firmware + "/fw.hex", TFirmwarePath::Ok},
      {firmware + "/sub/../sub/fw.hex", TFirmwarePath::Ok},
      {folder / "inward.hex", TFirmwarePath::Ok},  // a link from outside to a file inside
      {firmware + "/../outside.hex", TFirmwarePath::OutsideFolder},
      {firmware + "/escape.hex", TFirmwarePath::OutsideFolder},
      {folder / "hexfile-other.hex", TFirmwarePath::OutsideFolder},
      {firmware + "/sub", TFirmwarePath::NotRegular},
      {firmware + "/missing.hex", TFirmwarePath::Missing},
      {"", TFirmwarePath::Missing},
  };
  for (const Case& c : cases) {
    CAPTURE(c.path);
    std::string resolved;
    CHECK(checkFirmwarePath(c.path, firmware, &resolved) == c.result);
  }
  std::string resolved;
  CHECK(checkFirmwarePath(folder / "inward.hex", firmware, &resolved) == TFirmwarePath::Ok);
  CHECK(resolved == realPath(firmware + "/fw.hex"));
  CHECK(checkFirmwarePath(firmware + "/fw.hex", folder / "no-such-folder", nullptr) == TFirmwarePath::OutsideFolder);
}
}
