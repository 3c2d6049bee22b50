// Tests of the device-information files: precedence of the three files and bad input.
#include <doctest/doctest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/tests/logCapture.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "sw_drv/file/src/vlinfo.h"

namespace {

const char* const kDevice = "VELMORA GENERAL DEVICE INFORMATION";
const char* const kOem = "VELMORA GENERAL OEM INFORMATION";

std::string infoFile(const std::string& version, const std::string& contents, const std::string& ecuInfo) {
  return "<?xml version=\"1.0\"?>\n<FILE>\n  <HEADER><VERSION>" + version + "</VERSION><CONTENTS>" + contents +
         "</CONTENTS></HEADER>\n  <ECU_INFO>" + ecuInfo + "</ECU_INFO>\n</FILE>\n";
}

std::string owner(const std::string& item, const std::string& serial) {
  return "<ECU_INFO_OWNER><ITEM_NUMBER>" + item + "</ITEM_NUMBER><SERIAL_NUMBER>" + serial +
         "</SERIAL_NUMBER></ECU_INFO_OWNER>";
}

std::string iso(const std::string& name, const std::string& code, const std::string& ecu) {
  return "<ISO11783><OEM_NAME>" + name + "</OEM_NAME><MANUFACTURER_CODE>" + code +
         "</MANUFACTURER_CODE><ECU_ID>" + ecu + "</ECU_ID></ISO11783>";
}

// Reads the files of dir; true when the information is valid.
bool readFolder(const TestFolder& dir) {
  vlinfoSetFilepath(dir.path().c_str());
  return vlinfoInit();
}

}  // namespace

TEST_SUITE("base") {
  TEST_CASE("device information without any file gives the defaults") {
    TestFolder dir;
    CHECK_FALSE(readFolder(dir));
    CHECK(std::string(vlinfoGetItemNumber()) == "000-000");
    CHECK(std::string(vlinfoGetSerialNumberString()).empty());
    CHECK(vlinfoGetSerialNumber() == 0);
    CHECK(vlinfoGetSerialNumberHigh() == 0);
    CHECK(vlinfoGetHalvixId() == 0);
    char name[16];
    CHECK_FALSE(vlinfoGetOemName(name, sizeof name));
    CHECK(std::string(name) == "---");
    CHECK(vlinfoGetManufacturerCode() == vlinfoOwnManufacturerCode());
    CHECK(vlinfoGetEcuId() == 0);
  }

  TEST_CASE("device information from one valid device file") {
    TestFolder dir;
    writeText(dir.file("@vl_info.xml"),
              infoFile("1.0.0", kDevice,
                       owner("123-456", "A12-34567890123") + "<HVX_ID> 17x</HVX_ID>" + iso("ACME", "123", "456")));
    CHECK(readFolder(dir));
    CHECK(std::string(vlinfoGetItemNumber()) == "123-456");
    CHECK(std::string(vlinfoGetSerialNumberString()) == "A12-34567890123");
    CHECK(vlinfoGetSerialNumber() == 567890123u);
    CHECK(vlinfoGetSerialNumberHigh() == 34u);
    CHECK(vlinfoGetHalvixId() == 17u);
    CHECK(std::string(vlinfoGetOemNameText()) == "ACME");
    CHECK(vlinfoGetManufacturerCode() == 123);
    CHECK(vlinfoGetEcuId() == 456u);
    char small[4];
    CHECK(vlinfoGetOemName(small, sizeof small));
    CHECK(std::string(small) == "ACM");
    char item[5];
    CHECK(vlinfoGetItemNumberCopy(item, sizeof item));
    CHECK(std::string(item) == "123-");
    CHECK_FALSE(vlinfoGetOemName(nullptr, 8));
    CHECK_FALSE(vlinfoGetOemName(small, 0));

    TestFolder out;
    StdoutCapture capture(out.file("dump"));
    vlinfoDump();
    const std::string dump = capture.finish();
    CHECK(dump.find("  Data         : Valid    \n") != std::string::npos);
    CHECK(dump.find("  Serial Number: 34567890123\n") != std::string::npos);
    CHECK(dump.find("    OEM Name         : ACME\n") != std::string::npos);
  }

  TEST_CASE("device information precedence of the three files") {
    TestFolder dir;
    writeText(dir.file("@vl_info.xml"),
              infoFile("1.0.0", kDevice, owner("111-111", "12000000345") + owner("999-999", "7") + iso("VL", "1", "2")));
    // The later device file decides validity, even when the first one is valid.
    writeText(dir.file("wr_info.xml"), infoFile("0.9.0", kDevice, owner("222-222", "5")));
    CHECK_FALSE(readFolder(dir));
    CHECK(std::string(vlinfoGetItemNumber()) == "222-222");
    CHECK(std::string(vlinfoGetOemNameText()).empty());  // not valid: no OEM name
    CHECK(vlinfoGetManufacturerCode() == vlinfoOwnManufacturerCode());

    writeText(dir.file("wr_info.xml"),
              infoFile("1.2.3", kDevice, "<ECU_INFO_OWNER><ITEM_NUMBER>000-000</ITEM_NUMBER></ECU_INFO_OWNER>"));
    CHECK(readFolder(dir));
    CHECK(std::string(vlinfoGetItemNumber()) == "111-111");  // the first ITEM_NUMBER of file 0
    CHECK(vlinfoGetSerialNumber() == 345u);
    CHECK(vlinfoGetSerialNumberHigh() == 12u);
    CHECK(std::string(vlinfoGetOemNameText()) == "VL");

    writeText(dir.file("oem_info.xml"), infoFile("1.0.0", "VELMORA GENERAL DEVICE INFORMATION", iso("O", "9", "9")));
    CHECK_FALSE(readFolder(dir));  // wrong contents for an OEM file

    writeText(dir.file("oem_info.xml"),
              infoFile("1.0.0", kOem,
                       iso("EARLY", "300", "400") +
                           "<ISO11783_ECU_ID><OEM_NAME>LATE</OEM_NAME><MANUFACTURER_CODE>301</MANUFACTURER_CODE>"
                           "<ID_NUMBER>401</ID_NUMBER></ISO11783_ECU_ID>"));
    CHECK(readFolder(dir));
    CHECK(std::string(vlinfoGetOemNameText()) == "LATE");
    CHECK(vlinfoGetManufacturerCode() == 301);
    CHECK(vlinfoGetEcuId() == 401u);
  }

  TEST_CASE("device information version texts") {
    struct Case {
      const char* version;
      bool valid;
    };
    const Case cases[] = {
        {"1.0.0", true},   {"2.0.0", true},      {"1.0.1", true},        {"0.999.999", false},
        {"1.0", false},    {"1.0.0.1", false},   {"1.0.0 ", false},      {"", false},
        {"1.0.x", false},  {"65536.0.0", false}, {"99999999999999999999.0.0", false},
    };
    for (const Case& c : cases) {
      TestFolder dir;
      writeText(dir.file("@vl_info.xml"), infoFile(c.version, kDevice, owner("1-2", "3")));
      CAPTURE(c.version);
      CHECK(readFolder(dir) == c.valid);
    }
  }

  TEST_CASE("device information refuses bad input cleanly") {
    const std::string longText(200, '7');
    struct Case {
      const char* what;
      std::string file;
      bool valid;
    };
    const Case cases[] = {
        {"empty file", "", false},
        {"binary garbage", std::string("\x01\xff<\x00>>\x7f<<", 10), false},
        {"contents shorter than expected", infoFile("1.0.0", "VELMORA", owner("1", "2")), false},
        // Fewer bytes follow the short content than the expected text is long.
        {"contents near the end of the file", "<FILE><HEADER><CONTENTS>V</CONTENTS></HEADER></FILE>", false},
        {"empty contents", infoFile("1.0.0", "", owner("1", "2")), false},
        {"digit run in the serial number", infoFile("1.0.0", kDevice, owner("1", longText)), false},
        {"digit run in the ECU id", infoFile("1.0.0", kDevice, iso("A", "1", longText)), false},
        {"manufacturer code beyond 16 bits", infoFile("1.0.0", kDevice, iso("A", "70000", "1")), false},
        {"digit run in the HVX id", infoFile("1.0.0", kDevice, "<HVX_ID>" + longText + "</HVX_ID>"), false},
        {"tag longer than the parser holds",
         infoFile("1.0.0", kDevice, "<" + std::string(300, 'T') + ">x</" + std::string(300, 'T') + ">"), false},
        {"unterminated element", infoFile("1.0.0", kDevice, "<ISO11783><OEM_NAME>AB"), false},
        {"skip count past the end", infoFile("1.0.0", kDevice, "<HVX_ID skip=\"30000\">1</HVX_ID>"), false},
        {"long texts are cut", infoFile("1.0.0", kDevice, owner(std::string(100, 'I'), "9") + iso(std::string(100, 'N'), "5", "6")), true},
    };
    for (const Case& c : cases) {
      TestFolder dir;
      writeText(dir.file("@vl_info.xml"), c.file);
      CAPTURE(c.what);
      CHECK(readFolder(dir) == c.valid);
    }
    CHECK(std::string(vlinfoGetItemNumber()) == std::string(30, 'I'));
    CHECK(std::string(vlinfoGetOemNameText()) == std::string(31, 'N'));

    // A file over 32 KiB is not read at all, however valid its start.
    TestFolder dir;
    writeText(dir.file("@vl_info.xml"), infoFile("1.0.0", kDevice, owner("1", "2")) + std::string(40000, ' '));
    CHECK_FALSE(readFolder(dir));
    CHECK(std::string(vlinfoGetItemNumber()) == "000-000");
  }

  TEST_CASE("device information folder search after a given folder") {
    TestFolder given;
    writeText(given.file("@vl_info.xml"), infoFile("1.0.0", kDevice, owner("GIVEN", "1")));
    CHECK(readFolder(given));
    CHECK(std::string(vlinfoGetItemNumber()) == "GIVEN");

    // A null folder forgets the given one and searches the candidate folders; with none of
    // them holding a file, the files are opened by their bare names in the current folder.
    for (const std::string& candidate : {std::string("/usr/local/velmora"), filefunc::expandHomePath("~/.velmora")}) {
      if (pathExists(candidate)) {
        MESSAGE("this machine has a product folder: the search is not checked");
        return;
      }
    }
    TestFolder current;
    writeText(current.file("wr_info.xml"), infoFile("1.0.0", kDevice, owner("HERE", "1")));
    REQUIRE(chdir(current.path().c_str()) == 0);
    CHECK(vlinfoSetFilepath(nullptr));
    CHECK(vlinfoInit());
    CHECK(std::string(vlinfoGetItemNumber()) == "HERE");
  }
}
