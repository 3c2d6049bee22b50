// Reading the device-information files and answering the identity questions of the system.
#include "sw_drv/file/src/vlinfo.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/text/xmlParse.h"
#include "platform/linux/base/src/files/filefunc.h"

using namespace filefunc;

#ifndef VLINFO_OWN_MANUFACTURER_CODE
// The same code as the release NAME record of the product information.
#define VLINFO_OWN_MANUFACTURER_CODE 1131
#endif

namespace {

const char* const kCategory = "cDefault";

struct InfoFileRecord {
  const char* fileName;
  uint32_t requiredVersion;
  const char* expectedContents;
  int32_t versionOk;
  int32_t contentsOk;
  char itemNumber[31];
  char serialNumberText[33];
  int32_t serialLow;
  int32_t serialHigh;
  int16_t hvxId;
  char oemName[32];
  int16_t manufacturerCode;
  int32_t ecuId;
};

InfoFileRecord gRecords[3] = {
    {"@vl_info.xml", 1000000, "VELMORA GENERAL DEVICE INFORMATION", 0, 0, "000-000", "", -1, -1, -1, "NA", -1, -1},
    {"wr_info.xml", 1000000, "VELMORA GENERAL DEVICE INFORMATION", 0, 0, "000-000", "", -1, -1, -1, "NA", -1, -1},
    {"oem_info.xml", 1000000, "VELMORA GENERAL OEM INFORMATION", 0, 0, "000-000", "", -1, -1, -1, "NA", -1, -1},
};

const char* const kCandidates[] = {
    "/usr/local/velmora/storage/share/", "/usr/local/velmora/brackwell/data/", "/usr/local/velmora/tarnholm/data/",
    "~/.velmora/storage/share/",         "~/.velmora/brackwell/data/",         "~/.velmora/tarnholm/data/",
};

std::string gStoredFolder;
bool gHaveStoredFolder = false;
std::string gChosenFolder;
bool gHaveChosenFolder = false;
bool gValid = false;
InfoFileRecord* gCurrent = &gRecords[0];
int gCurrentIndex = 0;

void resetRecord(InfoFileRecord& r) {
  r.versionOk = 0;
  r.contentsOk = 0;
  std::snprintf(r.itemNumber, sizeof r.itemNumber, "%s", "000-000");
  r.serialNumberText[0] = '\0';
  r.serialLow = -1;
  r.serialHigh = -1;
  r.hvxId = -1;
  std::snprintf(r.oemName, sizeof r.oemName, "%s", "NA");
  r.manufacturerCode = -1;
  r.ecuId = -1;
}

size_t contentLength(const char* first, const char* last) {
  return last >= first ? static_cast<size_t>(last - first + 1) : 0;
}

// Copies at most maxChars characters of the content into a field of maxChars + 1 bytes.
void copyContent(char* field, size_t maxChars, const char* first, const char* last) {
  size_t n = contentLength(first, last);
  if (n > maxChars) n = maxChars;
  if (n > 0) std::memcpy(field, first, n);
  field[n] = '\0';
}

// The leading decimal number of the content, as the standard conversion reads it (blanks, a
// sign, digits). False when it does not fit into [low, high]; no digits give 0.
bool leadingNumber(const char* first, const char* last, int64_t low, int64_t high, int64_t& value) {
  const char* p = first;
  while (p <= last && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (p <= last && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  int64_t v = 0;
  for (; p <= last && *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > high - low) return false;  // a digit run longer than any value of the field
  }
  v = negative ? -v : v;
  if (v < low || v > high) return false;
  value = v;
  return true;
}

bool ReadFileVersion(const char* first, const char* last) {
  const size_t length = contentLength(first, last);
  uint32_t components[3] = {0, 0, 0};
  int dots = 0;
  size_t pos = 0;
  bool overflow = false;
  for (; pos < length; ++pos) {
    const char c = first[pos];
    if (c >= '0' && c <= '9') {
      components[dots] = components[dots] * 10 + static_cast<uint32_t>(c - '0');
      if (components[dots] > 0xFFFF) {
        overflow = true;
        break;
      }
    } else if (c == '.' && dots < 2) {
      ++dots;
    } else {
      break;
    }
  }
  const bool wellFormed = !overflow && pos == length && dots == 2;
  uint64_t version = 0;
  if (wellFormed) {
    version = (static_cast<uint64_t>(components[0]) * 1000 + components[1]) * 1000 + components[2];
    gCurrent->versionOk = gCurrent->requiredVersion <= version ? 1 : 0;
  }
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ReadFileVersion( %3lu, %3lu ) FileId %i, Ver %llu, ReqVer %lu",
              static_cast<unsigned long>(pos), static_cast<unsigned long>(length > 0 ? length - 1 : 0),
              gCurrentIndex, static_cast<unsigned long long>(version),
              static_cast<unsigned long>(gCurrent->requiredVersion));
  return wellFormed;
}

bool ReadFileContents(const char* first, const char* last) {
  const size_t expected = std::strlen(gCurrent->expectedContents);
  gCurrent->contentsOk =
      contentLength(first, last) >= expected && std::memcmp(first, gCurrent->expectedContents, expected) == 0;
  return true;
}

bool ReadItemNumber(const char* first, const char* last) {
  if (std::strcmp(gCurrent->itemNumber, "000-000") == 0)
    copyContent(gCurrent->itemNumber, sizeof gCurrent->itemNumber - 1, first, last);
  return true;
}

bool ReadSerialNumber(const char* first, const char* last) {
  if (gCurrent->serialLow >= 0) return true;
  int64_t low = 0;
  int64_t high = 0;
  int64_t scale = 1;
  int digits = 0;
  for (const char* p = last; p >= first && *p >= '0' && *p <= '9'; --p, ++digits) {
    if (digits == 9) scale = 1;
    // The high part is a signed 32-bit number too: more than 18 digits do not fit.
    if (digits >= 18) return false;
    (digits < 9 ? low : high) += (*p - '0') * scale;
    scale *= 10;
  }
  gCurrent->serialLow = static_cast<int32_t>(low);
  gCurrent->serialHigh = static_cast<int32_t>(high);
  copyContent(gCurrent->serialNumberText, 30, first, last);
  return true;
}

bool ReadHvxId(const char* first, const char* last) {
  if (gCurrent->hvxId >= 0) return true;
  int64_t value = 0;
  if (!leadingNumber(first, last, INT16_MIN, INT16_MAX, value)) return false;
  gCurrent->hvxId = static_cast<int16_t>(value);
  return true;
}

bool ReadOemName(const char* first, const char* last) {
  copyContent(gCurrent->oemName, sizeof gCurrent->oemName - 1, first, last);
  return true;
}

bool ReadManufacturerCode(const char* first, const char* last) {
  int64_t value = 0;
  if (!leadingNumber(first, last, INT16_MIN, INT16_MAX, value)) return false;
  gCurrent->manufacturerCode = static_cast<int16_t>(value);
  return true;
}

bool ReadEcuId(const char* first, const char* last) {
  int64_t value = 0;
  if (!leadingNumber(first, last, INT32_MIN, INT32_MAX, value)) return false;
  gCurrent->ecuId = static_cast<int32_t>(value);
  return true;
}

const XmlContentHandler kHandlers[] = {
    {"<FILE><HEADER><VERSION>", ReadFileVersion},
    {"<FILE><HEADER><CONTENTS>", ReadFileContents},
    {"<FILE><ECU_INFO><ECU_INFO_OWNER><ITEM_NUMBER>", ReadItemNumber},
    {"<FILE><ECU_INFO><ECU_INFO_OWNER><SERIAL_NUMBER>", ReadSerialNumber},
    {"<FILE><ECU_INFO><HVX_ID>", ReadHvxId},
    {"<FILE><ECU_INFO><ISO11783><OEM_NAME>", ReadOemName},
    {"<FILE><ECU_INFO><ISO11783><MANUFACTURER_CODE>", ReadManufacturerCode},
    {"<FILE><ECU_INFO><ISO11783><ECU_ID>", ReadEcuId},
    {"<FILE><ECU_INFO><ISO11783_ECU_ID><OEM_NAME>", ReadOemName},
    {"<FILE><ECU_INFO><ISO11783_ECU_ID><MANUFACTURER_CODE>", ReadManufacturerCode},
    {"<FILE><ECU_INFO><ISO11783_ECU_ID><ID_NUMBER>", ReadEcuId},
};

const char* validText(int32_t flag) { return flag != 0 ? "Valid    " : "Not valid"; }

void DumpFileData(int index) {
  const InfoFileRecord& r = gRecords[index];
  const char* const c = "cInitFile";
  CDEBUG_LOGF(LEV_DEBUG, c, "Data read from %s", r.fileName);
  CDEBUG_LOGF(LEV_DEBUG, c, "  Version      : %s", validText(r.versionOk));
  CDEBUG_LOGF(LEV_DEBUG, c, "  Contents     : %s", validText(r.contentsOk));
  CDEBUG_LOGF(LEV_DEBUG, c, "  Item Number  : %s", r.itemNumber);
  CDEBUG_LOGF(LEV_DEBUG, c, "  Serial NumStr: %s", r.serialNumberText);
  CDEBUG_LOGF(LEV_DEBUG, c, "  Serial Number: %7lu", static_cast<unsigned long>(r.serialLow));
  CDEBUG_LOGF(LEV_DEBUG, c, "  Serial Number: (OwnerSerNoHi) %lu,  (OwnerSerNo) %09lu",
              static_cast<unsigned long>(r.serialHigh), static_cast<unsigned long>(r.serialLow));
  CDEBUG_LOGF(LEV_DEBUG, c, "  Halvix+ Id: %7i", r.hvxId);
  CDEBUG_LOGF(LEV_DEBUG, c, "  ISO11783 data:");
  CDEBUG_LOGF(LEV_DEBUG, c, "    OEM Name         : %s", r.oemName);
  CDEBUG_LOGF(LEV_DEBUG, c, "    Manufacturer code: %7i", r.manufacturerCode);
  CDEBUG_LOGF(LEV_DEBUG, c, "    ECU Id number    : %7li", static_cast<long>(r.ecuId));
}

// Reads and parses one file into the current record; false when it was read but does not parse.
bool parseFile(const std::string& path, bool& opened) {
  opened = false;
  const int16_t handle = fileOpenRead(path);
  uint32_t size = 0;
  const bool haveSize = handle >= 0 && fileGetSize(handle, &size);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "filename = %s, size = %d", path.c_str(), haveSize ? static_cast<int>(size) : 0);
  if (!haveSize) {
    if (handle >= 0) fileClose(handle);
    return false;
  }
  opened = true;
  bool parsedOk = false;
  if (size > VLINFO_MAX_FILE_SIZE) {
    CDEBUG_LOGF(LEV_WARNING, kCategory, "%s is larger than %lu bytes, not read", path.c_str(),
                static_cast<unsigned long>(VLINFO_MAX_FILE_SIZE));
  } else {
    std::vector<char> buffer(size);
    if (fileSeek(handle, 0) && fileRead(handle, buffer.data(), static_cast<int32_t>(size))) {
      xmlParseReset();
      parsedOk = xmlParseBuffer(buffer.data(), size) == XML_PARSE_OK;
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "File index %i, name %s, Parser done: %s", gCurrentIndex, path.c_str(),
                  parsedOk ? "Ok" : "Error");
    }
  }
  fileClose(handle);
  return parsedOk;
}

}  // namespace

uint16_t vlinfoOwnManufacturerCode() { return VLINFO_OWN_MANUFACTURER_CODE; }

bool vlinfoSetFilepath(const char* folder) {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "");
  if (gHaveStoredFolder) {
    CDEBUG_LOG(LEV_INFO, kCategory, "nullified");
    gStoredFolder.clear();
    gHaveStoredFolder = false;
    gChosenFolder.clear();
    gHaveChosenFolder = false;
  }
  if (folder == nullptr || folder[0] == '\0') {
    CDEBUG_LOG(LEV_INFO, kCategory, "");
    for (const char* candidate : kCandidates) {
      for (const InfoFileRecord& r : gRecords) {
        if (fileExists(std::string(candidate) + r.fileName)) {
          gChosenFolder = candidate;
          gHaveChosenFolder = true;
          break;
        }
      }
      if (gHaveChosenFolder) break;
    }
    return true;
  }
  CDEBUG_LOG(LEV_INFO, kCategory, "path build");
  gStoredFolder = std::string(folder) + "/";
  gHaveStoredFolder = true;
  gChosenFolder = gStoredFolder;
  gHaveChosenFolder = true;
  CDEBUG_LOGF(LEV_INFO, kCategory, "filepath = %s", gChosenFolder.c_str());
  return true;
}

bool vlinfoInit() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "@VL_info:");
  if (!gHaveChosenFolder) vlinfoSetFilepath(nullptr);
  xmlParseSetTagHandlers(nullptr, 0);
  xmlParseSetContentHandlers(kHandlers, static_cast<uint16_t>(sizeof kHandlers / sizeof kHandlers[0]));
  gValid = false;
  const std::string folder = gHaveChosenFolder ? gChosenFolder : std::string();
  if (!folder.empty()) CDEBUG_LOGF(LEV_DEBUG, kCategory, "vlinfoInit() filepath: %s", folder.c_str());

  bool running = false;
  for (int index = 0; index < 3; ++index) {
    gCurrentIndex = index;
    gCurrent = &gRecords[index];
    resetRecord(*gCurrent);
    const std::string path = folder + gCurrent->fileName;
    bool opened = false;
    const bool parsedOk = parseFile(path, opened);
    if (opened) {
      const bool result = parsedOk && gCurrent->contentsOk != 0 && gCurrent->versionOk != 0;
      running = index < 2 ? result : (running && result);
    }
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "File index %i, name %s, path = %s, retval %s", index, path.c_str(),
                folder.c_str(), running ? "Ok" : "Error");
    DumpFileData(index);
  }
  const bool deviceFileOk = (gRecords[0].versionOk != 0 && gRecords[0].contentsOk != 0) ||
                            (gRecords[1].versionOk != 0 && gRecords[1].contentsOk != 0);
  if (!deviceFileOk) CDEBUG_LOGF(LEV_WARNING, kCategory, "valid info file not found!!! path = %s ", folder.c_str());
  gValid = running;
  return gValid;
}

const char* vlinfoGetItemNumber() {
  return std::strcmp(gRecords[1].itemNumber, "000-000") != 0 ? gRecords[1].itemNumber : gRecords[0].itemNumber;
}

bool vlinfoGetItemNumberCopy(char* buffer, uint16_t size) {
  if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", vlinfoGetItemNumber());
  return gValid;
}

uint32_t vlinfoGetSerialNumber() {
  if (gRecords[1].serialLow >= 0) return static_cast<uint32_t>(gRecords[1].serialLow);
  if (gRecords[0].serialLow >= 0) return static_cast<uint32_t>(gRecords[0].serialLow);
  return 0;
}

uint32_t vlinfoGetSerialNumberHigh() {
  if (gRecords[1].serialHigh >= 0) return static_cast<uint32_t>(gRecords[1].serialHigh);
  if (gRecords[0].serialHigh >= 0) return static_cast<uint32_t>(gRecords[0].serialHigh);
  return 0;
}

const char* vlinfoGetSerialNumberString() {
  return gRecords[1].serialNumberText[0] != '\0' ? gRecords[1].serialNumberText : gRecords[0].serialNumberText;
}

uint32_t vlinfoGetHalvixId() {
  if (gRecords[1].hvxId >= 0) return static_cast<uint32_t>(gRecords[1].hvxId);
  if (gRecords[0].hvxId >= 0) return static_cast<uint32_t>(gRecords[0].hvxId);
  return 0;
}

const char* vlinfoGetOemNameText() {
  if (!gValid) return "";
  for (int index = 2; index >= 0; --index)
    if (std::strcmp(gRecords[index].oemName, "NA") != 0) return gRecords[index].oemName;
  return "";
}

bool vlinfoGetOemName(char* buffer, uint16_t size) {
  if (buffer == nullptr || size == 0) return false;
  const char* name = vlinfoGetOemNameText();
  const bool found = name[0] != '\0';
  std::snprintf(buffer, size, "%s", found ? name : "---");
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "name = %s", buffer);
  return found;
}

uint16_t vlinfoGetManufacturerCode() {
  if (gValid)
    for (int index = 2; index >= 0; --index)
      if (gRecords[index].manufacturerCode >= 0) return static_cast<uint16_t>(gRecords[index].manufacturerCode);
  return vlinfoOwnManufacturerCode();
}

uint32_t vlinfoGetEcuId() {
  if (gValid)
    for (int index = 2; index >= 0; --index)
      if (gRecords[index].ecuId >= 0) return static_cast<uint32_t>(gRecords[index].ecuId);
  return 0;
}

void vlinfoDump() {
  char serial[48];
  std::snprintf(serial, sizeof serial, "%lu%09lu", static_cast<unsigned long>(vlinfoGetSerialNumberHigh()),
                static_cast<unsigned long>(vlinfoGetSerialNumber()));
  std::cout << "Data read from @vl_info.xml and oem_info.xml\n"
            << "  Data         : " << validText(gValid) << "\n"
            << "  Version      : WR: " << validText(gRecords[1].versionOk) << ", VL: " << validText(gRecords[0].versionOk)
            << ", OEM: " << validText(gRecords[2].versionOk) << "\n"
            << "  Contents     : WR: " << validText(gRecords[1].contentsOk)
            << ", VL: " << validText(gRecords[0].contentsOk) << ", OEM: " << validText(gRecords[2].contentsOk) << "\n"
            << "  Item Number  : " << vlinfoGetItemNumber() << "\n"
            << "  Serial NumStr: " << vlinfoGetSerialNumberString() << "\n"
            << "  Serial Number: " << serial << "\n"
            << "  Halvix+ Id: " << vlinfoGetHalvixId() << "\n"
            << "  ISO11783 data:\n"
            << "    OEM Name         : " << vlinfoGetOemNameText() << "\n"
            << "    Manufacturer code: " << vlinfoGetManufacturerCode() << "\n"
            << "    ECU Id number    : " << vlinfoGetEcuId() << std::endl;
}
