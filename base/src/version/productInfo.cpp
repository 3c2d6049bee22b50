// The program's product record (name, maker, version, language) and its ISOBUS identification blocks.
#include "base/src/version/productInfo.h"

#include "platform/linux/base/src/util/stringFormat.h"
#include "base/src/version/suiteVersion.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

namespace {
const char* const kCompanyName = "Velmora Computer";
const char* const kLegalNotice = "Copyright (c) Velmora Computer. All rights reserved.";
// ISO 11783 manufacturer codes of the control function: the development code marks test builds.
constexpr uint32_t kReleaseManufacturerCode = 1131;
constexpr uint32_t kDevelopmentManufacturerCode = 2047;

const uint8_t kFunctionalities[8] = {0xFF, 0x02, 0x00, 0x01, 0x00, 0x02, 0x02, 0x00};
const TIsoNameParameters kDevelopmentRecord = {23, 2, 1, kDevelopmentManufacturerCode, 130, 0};
const TIsoNameParameters kReleaseRecord = {23, 2, 0, kReleaseManufacturerCode, 130, 0};

struct ProductRecord {
  std::once_flag initialised;
  std::mutex nameLock;
  std::unique_ptr<char[]> productName;
  TProductVersion version;
  std::once_flag formatted;
  std::string versionString;
};

ProductRecord& record() {
  static ProductRecord product;
  return product;
}

std::unique_ptr<char[]> copyOf(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (copy) std::memcpy(copy.get(), text, length + 1);
  return copy;
}

char* copyInto(char* buffer, std::size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return buffer;
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  const std::size_t count = length < size - 1 ? length : size - 1;
  if (count > 0) std::memcpy(buffer, text, count);
  buffer[count] = '\0';
  return buffer;
}
}  // namespace

TProductVersion productVersionFromTag(const std::string& tag) {
  TProductVersion version;
  std::size_t i = 0;
  while (i < tag.size() && std::isdigit(static_cast<unsigned char>(tag[i])))
    version.major = static_cast<uint8_t>(version.major * 10 + (tag[i++] - '0'));
  if (i >= tag.size()) return version;
  ++i;  // the separator, normally "."
  if (i >= tag.size()) return version;
  while (i < tag.size() && std::isdigit(static_cast<unsigned char>(tag[i])))
    version.minor = static_cast<uint8_t>(version.minor * 10 + (tag[i++] - '0'));
  if (i < tag.size()) version.letter = tag[i];
  return version;
}

std::string productVersionText(const TProductVersion& version) {
  if (version.letter == '#')
    return stringFormat("%u.%02u.%02u", version.major % 100u, version.minor % 100u, version.patch % 100u);
  return stringFormat("%u.%02u%c", version.major % 100u, version.minor % 100u, version.letter);
}

uint8_t productVersionIndex(const TProductVersion& version) {
  if (version.letter == '#') return version.patch;
  return static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(version.letter)) - 'a');
}

const TIsoNameParameters* productIsoNameRecordFor(unsigned versionNumber) {
  return versionNumber == 9999 ? &kDevelopmentRecord : &kReleaseRecord;
}

void productInit() {
  ProductRecord& product = record();
  std::call_once(product.initialised, [&product] {
    {
      std::lock_guard<std::mutex> guard(product.nameLock);
      if (!product.productName) product.productName = copyOf("Corrimal");
      if (!product.productName) product.productName = copyOf("Velmora Computer");
    }
    if (suiteIsTagged()) product.version = productVersionFromTag(suiteStartVersionTag());
  });
}

void productSetName(const char* name) {
  ProductRecord& product = record();
  std::lock_guard<std::mutex> guard(product.nameLock);
  product.productName = copyOf(name);
}

void productGetInfo(TProductInfo& info) {
  productInit();
  ProductRecord& product = record();
  std::lock_guard<std::mutex> guard(product.nameLock);
  info.companyName = kCompanyName;
  info.productName = product.productName.get();
  info.major = product.version.major;
  info.minor = product.version.minor;
  info.letter = product.version.letter;
  info.patch = product.version.patch;
  info.language = "en";
  info.legalNotice = kLegalNotice;
}

const char* productGetName() {
  productInit();
  ProductRecord& product = record();
  std::lock_guard<std::mutex> guard(product.nameLock);
  return product.productName ? product.productName.get() : "";
}

const char* productGetCompanyName() {
  productInit();
  return kCompanyName;
}

char* productCopyCompanyName(char* buffer, std::size_t size) { return copyInto(buffer, size, productGetCompanyName()); }

char* productCopyName(char* buffer, std::size_t size) {
  productInit();
  ProductRecord& product = record();
  std::lock_guard<std::mutex> guard(product.nameLock);
  return copyInto(buffer, size, product.productName.get());
}

char* productCopyLanguage(char* buffer, std::size_t size) {
  productInit();
  return copyInto(buffer, size, "en");
}

unsigned productGetVersionNumber() {
  productInit();
  return record().version.major * 100u + record().version.minor;
}

bool productIsDevelopmentBuild() { return productGetVersionNumber() == 9999; }

const char* productGetVersionString() {
  productInit();
  ProductRecord& product = record();
  std::call_once(product.formatted, [&product] { product.versionString = productVersionText(product.version); });
  return product.versionString.c_str();
}

char productGetVersionLetter() {
  productInit();
  return record().version.letter;
}

uint8_t productGetVersionIndex() {
  productInit();
  return productVersionIndex(record().version);
}

const TIsoNameParameters* productGetIsoNameRecord() { return productIsoNameRecordFor(productGetVersionNumber()); }

uint32_t productGetConstRecord(const uint8_t** block) {
  if (block != nullptr) *block = kFunctionalities;
  return sizeof kFunctionalities;
}

std::vector<uint8_t> productGetConstRecordVector() {
  return std::vector<uint8_t>(kFunctionalities, kFunctionalities + sizeof kFunctionalities);
}
