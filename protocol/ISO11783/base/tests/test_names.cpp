// TIsoName and Isobus::AdrTableEntry: NAME fields and order, texts and their limits, copies.
#include <doctest/doctest.h>

#include <cstring>
#include <string>

#include "protocol/ISO11783/base/src/names/adrTableEntry.h"
#include "protocol/ISO11783/base/src/names/isoName.h"

using Isobus::AdrTableEntry;

namespace {
std::string text(const AdrTableEntry::Text& t) { return t.data == nullptr ? std::string() : std::string(t.data, t.length); }
}  // namespace

TEST_SUITE("mux") {

TEST_CASE("a NAME gives its fields and orders as a 64-bit number with word 1 high") {
  const TIsoName name(0xA0000100u | (5u << 24) | (0x12u << 17) | (3u << 3) | 2u, (0x123u << 21) | 0x1ABCDu);
  CHECK(name.isSelfConfigurable());
  CHECK(name.getManufacturerCode() == 0x123);
  CHECK(name.getIdentityNumber() == 0x1ABCD);
  CHECK(name.getFunction() == 1);
  CHECK(name.getEcuInstance() == 2);
  CHECK(name.getFunctionInstance() == 3);
  CHECK(name.getDeviceClass() == 0x12);
  CHECK(name.getDeviceClassInstance() == 5);
  CHECK(name.getIndustryGroup() == 2);
  CHECK_FALSE(TIsoName(0x7FFFFFFFu, 0).isSelfConfigurable());

  CHECK(TIsoName(1, 0) > TIsoName(0, 0xFFFFFFFFu));
  CHECK(TIsoName(0, 0xFFFFFFFFu) < TIsoName(1, 0));
  CHECK(TIsoName(1, 2) == TIsoName(1, 2));
  CHECK(TIsoName(1, 2) != TIsoName(2, 1));

  const auto bytes = TIsoName(0x89ABCDEFu, 0x01234567u).data();
  const uint8_t expected[8] = {0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89};
  CHECK(std::memcmp(bytes.data(), expected, 8) == 0);
  CHECK(TIsoName::fromData(expected) == TIsoName(0x89ABCDEFu, 0x01234567u));
  CHECK(nameToHex(TIsoName(0x89ABCDEFu, 0x0000000Au)) == "89ABCDEF0000000A");
  CHECK(TIsoName(0xF0F0F0F0u, 0xFFFF0000u).masked(TIsoName(0xFF000000u, 0x00FF00FFu)) == TIsoName(0xF0000000u, 0x00FF0000u));

  const uint32_t words[2] = {7, 9};
  CHECK(TIsoName(words) == TIsoName(9, 7));
  CHECK(TIsoName(nullptr) == TIsoName(0, 0));
}

TEST_CASE("an index outside the two words reaches a zeroed spare word that is no part of the value") {
  TIsoName name(5, 6);
  for (int index : {2, -1}) {
    uint32_t& spare = name[index];
    CHECK(spare == 0);
    spare = 77;
    CHECK(name == TIsoName(5, 6));
    CHECK(name[index] == 0);
  }
  const TIsoName& constant = name;
  CHECK(constant.getWord(2) == 0);
  name[1] = 8;
  CHECK(name == TIsoName(8, 6));
}

TEST_CASE("the own manufacturer code is a setting") {
  const uint16_t before = isoOwnManufacturerCode();
  isoSetOwnManufacturerCode(0x155);
  CHECK(TIsoName(0, 0x155u << 21).isOwnManufacturer());
  CHECK_FALSE(TIsoName(0, 0x154u << 21).isOwnManufacturer());
  isoSetOwnManufacturerCode(before);
}

TEST_CASE("a default entry and its copies") {
  AdrTableEntry entry;
  CHECK(entry.getState() == 0);
  CHECK(entry.getHandle() == 0xFFFE);
  CHECK(entry.getAddress() == 254);
  CHECK(entry.getName() == TIsoName());
  CHECK(entry.getEcuIdentification().length == 0);
  CHECK(entry.getEcuIdentification().data == nullptr);
  CHECK(entry.getSoftwareIdentification(false).data == nullptr);
  CHECK(entry.getSoftwareIdentification(false).length == 0);
  CHECK(entry.getProductIdentification().data == nullptr);
  CHECK(entry.getDiagnosticProtocol() == 0);

  entry.setState(3);
  entry.setHandle(40);
  entry.setAddress(0x81);
  entry.setName(1, 2);
  entry.setDiagnosticProtocol(0x42);
  entry.setEcuIdentification("a", "b", "c", "d", "e", "f");
  entry.setSoftwareIdentification("v1", 2, false);
  entry.setProductIdentification("x", "y", "z");
  AdrTableEntry copy(entry);
  AdrTableEntry assigned;
  assigned.setEcuIdentification("old", 3);
  assigned = entry;
  entry.setEcuIdentification("changed", 7);
  for (const AdrTableEntry* e : {&copy, &assigned}) {
    CHECK(e->isValid());
    CHECK(e->getHandle() == 40);
    CHECK(e->getAddress() == 0x81);
    CHECK(e->getName() == TIsoName(1, 2));
    CHECK(e->getDiagnosticProtocol() == 0x42);
    CHECK(text(e->getEcuIdentification()) == "a*b*c*d*e*f*");
    CHECK(text(e->getSoftwareIdentification(false)) == "v1*");
    CHECK(text(e->getProductIdentification()) == "x*y*z*");
  }
}

TEST_CASE("ECU and product identification fields and their change reports") {
  AdrTableEntry entry;
  CHECK(entry.setEcuIdentification("P", 42u, nullptr, nullptr, "M", nullptr));
  CHECK(text(entry.getEcuIdentification()) == "P*00000042***M**");
  CHECK(entry.getEcuIdentification().length == 16);
  CHECK_FALSE(entry.setEcuIdentification("P", 42u, nullptr, nullptr, "M", nullptr));
  CHECK(entry.setEcuIdentification("P", 123456789u, nullptr, nullptr, "M", nullptr));
  CHECK(text(entry.getEcuIdentification()) == "P*123456789***M**");
  CHECK(entry.setEcuIdentification(nullptr, static_cast<const char*>(nullptr), nullptr, nullptr, nullptr, nullptr));
  CHECK(text(entry.getEcuIdentification()) == "******");
  CHECK(entry.setProductIdentification(nullptr, nullptr, nullptr));
  CHECK(text(entry.getProductIdentification()) == "***");
  CHECK(entry.getEcuIdentification().data[entry.getEcuIdentification().length] == '\0');

  const char raw[5] = {'a', 'b', 'c', 0, 0};
  CHECK(entry.setProductIdentification(raw, 5));
  CHECK(entry.getProductIdentification().length == 3);
  CHECK_FALSE(entry.setProductIdentification("abc", 3));
  CHECK(entry.setProductIdentification(nullptr, 9));
  CHECK(entry.getProductIdentification().data == nullptr);
}

TEST_CASE("software identification: fields and count byte with replace and append") {
  AdrTableEntry entry;
  CHECK(entry.setSoftwareIdentification("ab", 2, false));
  CHECK(text(entry.getSoftwareIdentification(false)) == "ab*");
  CHECK(entry.getSoftwareIdentification(true).data[0] == 1);
  CHECK(entry.setSoftwareIdentification("cd*", 3, true));
  CHECK(text(entry.getSoftwareIdentification(false)) == "ab*cd*");
  const AdrTableEntry::Text counted = entry.getSoftwareIdentification(true);
  CHECK(counted.length == 6);
  CHECK(counted.data[0] == 2);
  CHECK(std::string(counted.data + 1, 6) == "ab*cd*");
  CHECK_FALSE(entry.setSoftwareIdentification("ab*cd*", 6, false));
  CHECK(entry.setSoftwareIdentification("ab*cd", 5, false));
  CHECK(text(entry.getSoftwareIdentification(false)) == "ab*cd*");
  CHECK(entry.setSoftwareIdentification("", 0, false));
  CHECK(entry.getSoftwareIdentification(false).length == 0);
  CHECK_FALSE(entry.setSoftwareIdentification("", 0, false));
}

TEST_CASE("software identification never passes 200 characters and its closing star") {
  AdrTableEntry entry;
  const std::string field(194, 'x');
  REQUIRE(entry.setSoftwareIdentification(field.c_str(), 194, false));
  REQUIRE(entry.getSoftwareIdentification(false).length == 195);
  const std::string more = std::string(19, 'y') + "*";
  CHECK(entry.setSoftwareIdentification(more.c_str(), 20, true));
  const std::string stored = text(entry.getSoftwareIdentification(false));
  CHECK(stored.size() == 200);
  CHECK(stored.back() == '*');
  CHECK(stored.substr(195, 4) == "yyyy");
  CHECK_FALSE(entry.setSoftwareIdentification("z", 1, true));
  CHECK_FALSE(entry.setSoftwareIdentification("z*", 2, true));
  CHECK(entry.getSoftwareIdentification(false).length == 200);
}

}  // TEST_SUITE
