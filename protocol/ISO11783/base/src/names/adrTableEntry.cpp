// The address-table entry's identification texts: raw and field forms, and the software
// identification with its count byte and 200-character limit.
#include "protocol/ISO11783/base/src/names/adrTableEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Isobus {

AdrTableEntry::Text AdrTableEntry::textOf(const std::string& text, uint32_t skip) {
  if (text.size() <= skip) return Text{0, nullptr};
  return Text{static_cast<uint32_t>(text.size() - skip), text.c_str() + skip};
}

AdrTableEntry::Text AdrTableEntry::getSoftwareIdentification(bool withCount) const {
  if (m_softwareId.size() <= 1) return Text{0, nullptr};
  const uint32_t length = static_cast<uint32_t>(m_softwareId.size() - 1);
  return Text{length, withCount ? m_softwareId.c_str() : m_softwareId.c_str() + 1};
}

bool AdrTableEntry::assignText(std::string& text, const char* data, uint32_t length) {
  if (data == nullptr) length = 0;
  while (length > 0 && data[length - 1] == '\0') --length;
  if (text.size() == length && (length == 0 || std::memcmp(text.data(), data, length) == 0)) return false;
  text.assign(data == nullptr ? "" : data, length);
  return true;
}

uint32_t AdrTableEntry::fieldCut(const char* data, uint32_t length, uint32_t limit) {
  if (data == nullptr) return 0;
  if (length <= limit) return length;
  for (uint32_t end = limit; end > 0; --end) {
    if (data[end - 1] == '*') return end;
  }
  return limit;
}

bool AdrTableEntry::assignFields(std::string& text, const char* const* fields, int count) {
  std::string next;
  for (int i = 0; i < count; ++i) {
    if (fields[i] != nullptr) next += fields[i];
    next += '*';
  }
  if (next == text) return false;
  text = std::move(next);
  return true;
}

bool AdrTableEntry::setEcuIdentification(const char* part, const char* serial, const char* location,
                                         const char* type, const char* manufacturer, const char* hardware) {
  const char* const fields[6] = {part, serial, location, type, manufacturer, hardware};
  return assignFields(m_ecuId, fields, 6);
}

bool AdrTableEntry::setEcuIdentification(const char* part, uint32_t serial, const char* location, const char* type,
                                         const char* manufacturer, const char* hardware) {
  char number[16];
  std::snprintf(number, sizeof number, "%08lu", static_cast<unsigned long>(serial));
  return setEcuIdentification(part, number, location, type, manufacturer, hardware);
}

bool AdrTableEntry::setProductIdentification(const char* code, const char* brand, const char* model) {
  const char* const fields[3] = {code, brand, model};
  return assignFields(m_productId, fields, 3);
}

bool AdrTableEntry::setSoftwareIdentification(const char* data, uint32_t length, bool append) {
  if (data == nullptr) length = 0;
  bool changed = false;
  if (!append) {
    while (length > 0 && data[length - 1] == '\0') --length;
    const Text stored = getSoftwareIdentification(false);
    if (stored.length == length && (length == 0 || std::memcmp(stored.data, data, length) == 0)) return false;
    m_softwareId.clear();
    changed = true;
  }
  if (data == nullptr || length == 0) return changed;

  const uint32_t storedLength = m_softwareId.empty() ? 0 : static_cast<uint32_t>(m_softwareId.size() - 1);
  bool endsWithStar = data[length - 1] == '*';
  const uint32_t limit = endsWithStar ? kSoftwareIdLimit : kSoftwareIdLimit - 1;
  int64_t given = length;
  if (storedLength + given > limit) {
    given = static_cast<int64_t>(limit) - storedLength;
    if (endsWithStar) {
      given -= 1;
      endsWithStar = false;
    }
  }
  if (given < 1) return changed;

  std::string next;
  next.reserve(storedLength + static_cast<size_t>(given) + 2);
  next += '\0';
  if (storedLength > 0) next.append(m_softwareId, 1, std::string::npos);
  next.append(data, static_cast<size_t>(given));
  if (!endsWithStar) next += '*';
  next[0] = static_cast<char>(std::count(next.begin() + 1, next.end(), '*'));
  m_softwareId = std::move(next);
  return true;
}

}  // namespace Isobus
