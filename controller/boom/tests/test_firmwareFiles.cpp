// Firmware file selection: versions in file names, the folder search and the check of the HEX
// records before a file may be uploaded.
#include <doctest/doctest.h>

#include "Hardware/tests/hexRecords.h"
#include "controller/boom/src/driver/pulsaraDriver.h"
#include "controller/boom/src/driver/pulsaraModuleList.h"
#include "tests/support/testFolder.h"

using namespace Ardmoor;

TEST_SUITE("ctrl") {
  TEST_CASE("the version in a firmware file name") {
    const struct {
      const char* name;
      bool ok;
      int major, minor;
      char letter;
    } table[] = {
        {"tarbeck.APPL-Ver-2_06.hex", true, 2, 6, 0},
        {"tarbeck.APPL-Ver-2_06b.hex", true, 2, 6, 'b'},
        {"quenmoss.X-Ver-10_300.hex", true, 10, 300 & 0xFF, 0},  // minor keeps its low 8 bits
        {"tarbeck.APPL-Rev-2_06.hex", false, 0, 0, 0},
        {"tarbeck.APPL-Ver-2-06.hex", false, 0, 0, 0},
        {"tarbeck.2_06.hex", false, 0, 0, 0},  // without '-' the field splits at '.', which it has not
        {"tarbeck.APPL-Ver-2_06.hex.bak", false, 0, 0, 0},
        {"tarbeck.APPL-Ver-x_06.hex", false, 0, 0, 0},
        {"tarbeck.APPL-Ver-0_00.hex", false, 0, 0, 0},  // 0.00 is no version
        {"tarbeck.APPL-Ver-256_01.hex", false, 0, 0, 0},
        {".APPL-Ver-2_06.hex", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& row : table) {
      CAPTURE(row.name);
      TVersion version(9, 9, 0);
      CHECK(parseFirmwareFileName(row.name, version) == row.ok);
      CHECK(version == (row.ok ? TVersion(uint8_t(row.major), uint8_t(row.minor), row.letter) : TVersion(0, 0, 0)));
    }
    TVersion version(0, 0, 0);
    CHECK(parseFirmwareVersionText("2.06a", version));
    CHECK(version == TVersion(2, 6, 'a'));
  }

  TEST_CASE("the folder search takes the first intact file and skips damaged ones") {
    TestFolder folder;
    const std::string good = hextest::image(64);
    std::string damaged = good;
    damaged[10] = damaged[10] == '0' ? '1' : '0';  // a checksum that no longer adds up
    writeText(folder / "tarbeck.APPL-Ver-2_05.hex", damaged);
    writeText(folder / "tarbeck.APPL-Ver-2_06.hex", good);
    writeText(folder / "tarbeck.notes.txt", "x");
    writeText(folder / "quenmoss.APPL-Ver-1_01.hex", hextest::data(0, {1, 2, 3}) + "\n");  // no end record
    const THexfileInfo type1(folder.path(), "tarbeck.*.hex");
    CHECK(type1.usable());
    CHECK(type1.fileName == "tarbeck.APPL-Ver-2_06.hex");
    CHECK(type1.version == TVersion(2, 6, 0));
    CHECK(type1.size == good.size());
    const THexfileInfo type2(folder.path(), "quenmoss.*.hex");
    CHECK_FALSE(type2.usable());
    CHECK_FALSE(type2.version.isValid());
    CHECK_FALSE(THexfileInfo(folder / "missing", "tarbeck.*.hex").usable());
    std::string reason;
    CHECK_FALSE(firmwareFileIntact(folder / "tarbeck.APPL-Ver-2_05.hex", &reason));
    CHECK_FALSE(reason.empty());
  }
}

TEST_SUITE("ctrl") {
  TEST_CASE("flasher server ports: one per interface and 0 once the pool is used up") {
    // The process-wide table as a program starts with it, whatever cases ran before in this process.
    Ardmoor::PulsaraDriver::resetCanFlasherPortsForTest();
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("can0") == 41265);
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("can1") == 41262);
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("can0") == 41265);
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("vcan0") == 41261);
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("vcan1") == 41260);
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("vcan2") == 0);
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("vcan2") == 0);
    CHECK(Ardmoor::PulsaraDriver::getCanFlasherPort("can1") == 41262);
    Ardmoor::PulsaraDriver::resetCanFlasherPortsForTest();
  }
}
