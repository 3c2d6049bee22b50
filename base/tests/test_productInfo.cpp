// Product record: versions from tags, version texts, the name and the identification blocks.
#include "base/src/version/productInfo.h"

#include "base/src/version/suiteVersion.h"

#include <doctest/doctest.h>

#include <cstring>

TEST_SUITE("base") {
TEST_CASE("versions are read from the suite version tag") {
  struct Case {
    const char* tag;
    unsigned major;
    unsigned minor;
    char letter;
    const char* text;
    uint8_t index;
  } cases[] = {
      {"1.40", 1, 40, ' ', "1.40 ", static_cast<uint8_t>(' ' - 'a')},
      {"1.40a", 1, 40, 'a', "1.40a", 0},
      {"1.40C", 1, 40, 'C', "1.40C", 2},
      {"2.03#", 2, 3, '#', "2.03.00", 0},  // the patch is never read from the tag
      {"12", 12, 0, ' ', "12.00 ", static_cast<uint8_t>(' ' - 'a')},
      {"7.", 7, 0, ' ', "7.00 ", static_cast<uint8_t>(' ' - 'a')},
      {"", 0, 0, ' ', "0.00 ", static_cast<uint8_t>(' ' - 'a')},
      {"99.99", 99, 99, ' ', "99.99 ", static_cast<uint8_t>(' ' - 'a')},
  };
  for (const Case& c : cases) {
    CAPTURE(c.tag);
    const TProductVersion version = productVersionFromTag(c.tag);
    CHECK(version.major == c.major);
    CHECK(version.minor == c.minor);
    CHECK(version.letter == c.letter);
    CHECK(productVersionText(version) == c.text);
    CHECK(productVersionIndex(version) == c.index);
  }
}

TEST_CASE("the development record belongs to version 9999 only") {
  CHECK(productIsoNameRecordFor(9999)->selfConfigurable == 1);
  CHECK(productIsoNameRecordFor(140)->selfConfigurable == 0);
  CHECK(productIsoNameRecordFor(9999)->manufacturerCode != productIsoNameRecordFor(140)->manufacturerCode);
  CHECK(productIsoNameRecordFor(0)->function == 23);
  CHECK(productIsoNameRecordFor(0)->industryGroup == 2);
  CHECK(productIsoNameRecordFor(0)->deviceClass == 130);
}

TEST_CASE("an untagged build is version 0.00 with a blank letter") {
  REQUIRE_FALSE(suiteIsTagged());
  CHECK(productGetVersionNumber() == 0);
  CHECK(productGetVersionLetter() == ' ');
  CHECK(std::string(productGetVersionString()) == "0.00 ");
  CHECK(productGetVersionString() == productGetVersionString());
  CHECK_FALSE(productIsDevelopmentBuild());
  CHECK(productGetIsoNameRecord() == productIsoNameRecordFor(0));
}

TEST_CASE("names and language are copied into buffers of the caller's size") {
  CHECK(std::string(productGetName()) == "Corrimal");
  char buffer[5];
  CHECK(std::string(productCopyName(buffer, sizeof buffer)) == "Corr");
  CHECK(std::string(productCopyLanguage(buffer, sizeof buffer)) == "en");
  CHECK(std::string(productCopyCompanyName(buffer, 1)).empty());
  CHECK(productCopyName(buffer, 0) == buffer);
  productSetName("Ardmoor");
  CHECK(std::string(productGetName()) == "Ardmoor");
  productSetName(nullptr);
  CHECK(std::string(productGetName()).empty());
  TProductInfo info;
  productGetInfo(info);
  CHECK(info.productName == nullptr);
  CHECK(std::strcmp(info.language, "en") == 0);
  CHECK(std::strcmp(info.companyName, productGetCompanyName()) == 0);
}

TEST_CASE("the functionalities block") {
  const uint8_t* block = nullptr;
  CHECK(productGetConstRecord(&block) == 8);
  REQUIRE(block != nullptr);
  CHECK(productGetConstRecordVector() == std::vector<uint8_t>{0xFF, 0x02, 0x00, 0x01, 0x00, 0x02, 0x02, 0x00});
  CHECK(std::memcmp(block, productGetConstRecordVector().data(), 8) == 0);
}
}
