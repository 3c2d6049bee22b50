// The program's product record (name, maker, version, language) and its ISOBUS identification blocks.
//
// The version comes from the suite version tag of a tagged build ("1.40a" gives 1, 40, 'a');
// other builds are version 0.00 with a blank letter. Every reader initialises the record first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The NAME parameters of the program's own control function, as the network manager takes them.
struct TIsoNameParameters {
  uint8_t function;
  uint8_t industryGroup;
  uint8_t selfConfigurable;
  uint32_t manufacturerCode;
  uint32_t deviceClass;
  uint32_t reserved;
};
static_assert(sizeof(TIsoNameParameters) == 16, "the network manager takes a 16-byte record");

struct TProductVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
  char letter = ' ';  // "#" marks a patch release: major.minor.patch
  uint8_t patch = 0;
};

struct TProductInfo {
  const char* companyName;
  const char* productName;  // owned by the product record; null when none is set
  uint8_t major;
  uint8_t minor;
  char letter;
  uint8_t patch;
  const char* language;
  const char* legalNotice;
};

void productInit();
void productSetName(const char* name);
void productGetInfo(TProductInfo& record);
// The product name; an empty text while none is set.
const char* productGetName();
const char* productGetCompanyName();
// Copy into the caller's buffer of the given size, cut to fit and always NUL-terminated.
char* productCopyCompanyName(char* buffer, std::size_t size);
char* productCopyName(char* buffer, std::size_t size);
char* productCopyLanguage(char* buffer, std::size_t size);
unsigned productGetVersionNumber();  // major * 100 + minor
bool productIsDevelopmentBuild();    // version number 9999
const char* productGetVersionString();
char productGetVersionLetter();
uint8_t productGetVersionIndex();
const TIsoNameParameters* productGetIsoNameRecord();
// The control-function functionalities block: its address and its length, 8.
uint32_t productGetConstRecord(const uint8_t** block);
std::vector<uint8_t> productGetConstRecordVector();

// The pieces the record is made of, for any tag and version.
TProductVersion productVersionFromTag(const std::string& tag);
std::string productVersionText(const TProductVersion& version);
uint8_t productVersionIndex(const TProductVersion& version);
const TIsoNameParameters* productIsoNameRecordFor(unsigned versionNumber);
