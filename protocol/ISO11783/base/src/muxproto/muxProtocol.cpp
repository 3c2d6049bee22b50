// Encoding and checked decoding of the multiplexer commands 1000 to 1013.
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

#include "protocol/ISO11783/base/src/names/adrTableEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Isobus {
namespace Mux {

namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void putName(const TIsoName& name, libbase::TData& out) {
  out.putU32LE(name.getWord(0));
  out.putU32LE(name.getWord(1));
}

// A client text: zero-terminated, its length counting the terminator; empty = length 0. A text
// longer than its 16-bit length can count is cut, the same in the length and the bytes.
constexpr size_t kMaxClientText = 0xFFFE;
uint16_t clientTextLength(const std::string& text) {
  return text.empty() ? 0 : static_cast<uint16_t>(std::min(text.size(), kMaxClientText) + 1);
}
void putClientText(const std::string& text, libbase::TData& out) {
  if (text.empty()) return;
  out.append(reinterpret_cast<const uint8_t*>(text.data()), std::min(text.size(), kMaxClientText));
  out.push_back(0);
}

// Reads `length` bytes of a client text at p[pos], stopping at its terminator.
std::string clientText(const uint8_t* p, size_t pos, uint16_t length) {
  const char* begin = reinterpret_cast<const char*>(p + pos);
  const void* zero = std::memchr(begin, 0, length);
  const size_t used = zero == nullptr ? length : static_cast<size_t>(static_cast<const char*>(zero) - begin);
  return std::string(begin, used);
}

// Reads count client texts whose lengths are given, starting at pos; false when they do not fit.
bool clientTexts(const uint8_t* p, size_t n, size_t pos, const uint16_t* lengths, std::string* const* texts,
                 int count, size_t* end) {
  size_t need = pos;
  for (int i = 0; i < count; ++i) need += lengths[i];
  if (need > n) return false;
  for (int i = 0; i < count; ++i) {
    *texts[i] = clientText(p, pos, lengths[i]);
    pos += lengths[i];
  }
  if (end != nullptr) *end = pos;
  return true;
}

}  // namespace

std::string serialText(uint32_t serialNumber) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lu", static_cast<unsigned long>(serialNumber));
  return text;
}

// ---- encoders ----

void encode(const RegisterCF& m, libbase::TData& out) {
  putName(m.name, out);
  out.putU8LE(m.preferredAddress);
  if (m.sendOnly) out.putU8LE(1);
}

void encode(const RegisterCFReply& m, libbase::TData& out) { out.putU16LE(m.handle); }

void encode(const AcceptPGN& m, libbase::TData& out) { out.putU32LE(m.pgn); }

void encode(const MessageHeader& h, const uint8_t* data, libbase::TData& out) {
  out.reserve(out.size() + kMessageHeaderSize + h.length);
  out.putU32LE(h.pgn);
  // The length is what follows: no data, no length.
  out.putU32LE(data != nullptr ? h.length : 0);
  out.putU16LE(h.sourceHandle);
  out.putU16LE(h.destinationHandle);
  out.putU8LE(h.sourceAddress);
  out.putU8LE(h.destinationAddress);
  out.putU8LE(h.priority);
  out.putU8LE(h.status);
  if (data != nullptr) out.append(data, h.length);
}

void encode(const Message& m, libbase::TData& out) {
  MessageHeader h = m;
  h.length = static_cast<uint32_t>(m.data.size());
  encode(h, m.data.data(), out);
}

void encode(const AdrTableInformation& m, libbase::TData& out) {
  out.putU16LE(m.handle);
  out.putU8LE(m.address);
  putName(m.name, out);
  out.putU8LE(m.state);
  // Each text's 16-bit length counts exactly the bytes that follow it: a longer text is cut at
  // its last field end that fits.
  for (const std::string* text : {&m.ecuIdentification, &m.softwareIdentification, &m.productIdentification}) {
    const uint32_t length = Isobus::AdrTableEntry::fieldCut(text->data(), static_cast<uint32_t>(text->size()), 0xFFFF);
    out.putU16LE(static_cast<uint16_t>(length));
    out.append(reinterpret_cast<const uint8_t*>(text->data()), length);
  }
}

void encode(const SetEcuIdNumber& m, libbase::TData& out) {
  out.putU32LE(m.serialNumber);
  out.putU16LE(clientTextLength(m.partNumber));
  out.putU16LE(clientTextLength(m.manufacturer));
  putClientText(m.partNumber, out);
  putClientText(m.manufacturer, out);
}

void encode(const AddSoftwareId& m, libbase::TData& out) {
  out.putU16LE(clientTextLength(m.text1));
  out.putU16LE(clientTextLength(m.text2));
  putClientText(m.text1, out);
  putClientText(m.text2, out);
}

void encode(const SetCertification& m, libbase::TData& out) {
  out.putU8LE(m.year);
  out.putU8LE(m.revision);
  out.putU8LE(m.laboratoryType);
  out.putU16LE(m.laboratoryId);
  out.putU32LE(m.certificationBits);
  out.putU16LE(m.referenceNumber);
}

void encode(const SetEcuId& m, libbase::TData& out) {
  out.putU32LE(m.serialNumber);
  const std::string* texts[5] = {&m.partNumber, &m.manufacturer, &m.location, &m.type, &m.hardwareId};
  for (const std::string* t : texts) out.putU16LE(clientTextLength(*t));
  for (const std::string* t : texts) putClientText(*t, out);
  if (m.hasSerialText) {
    // Present means a length that is not 0, so an empty serial text still takes its terminator.
    if (m.serialText.empty()) {
      out.putU16LE(1);
      out.push_back(0);
    } else {
      out.putU16LE(clientTextLength(m.serialText));
      putClientText(m.serialText, out);
    }
  }
}

void encode(const SetProductId& m, libbase::TData& out) {
  const std::string* texts[3] = {&m.code, &m.brand, &m.model};
  for (const std::string* t : texts) out.putU16LE(clientTextLength(*t));
  for (const std::string* t : texts) putClientText(*t, out);
}

void encode(const SetFunctionalities& m, libbase::TData& out) { out.append(m.data.data(), m.data.size()); }

void encode(const SetScanMode& m, libbase::TData& out) {
  out.putU8LE(m.identification);
  out.putU8LE(m.refresh);
  out.putU16LE(m.periodSeconds);
}

void encode(const AcceptManufacturer& m, libbase::TData& out) { out.putU16LE(m.code); }

void encode(const SetDiagnosticProtocol& m, libbase::TData& out) { out.putU8LE(m.value); }

// ---- decoders ----

bool decode(const uint8_t* p, size_t n, RegisterCF& out) {
  if (p == nullptr || n < 9) return false;
  out.name = TIsoName::fromData(p);
  out.preferredAddress = p[8];
  out.sendOnly = n >= 10 && p[9] == 1;
  return true;
}

bool decode(const uint8_t* p, size_t n, RegisterCFReply& out) {
  if (p == nullptr || n < 2) return false;
  out.handle = u16(p);
  return true;
}

bool decode(const uint8_t* p, size_t n, AcceptPGN& out) {
  if (p == nullptr || n < 4) return false;
  out.pgn = u32(p);
  return true;
}

bool decode(const uint8_t* p, size_t n, MessageHeader& out) {
  if (p == nullptr || n < kMessageHeaderSize) return false;
  const uint32_t length = u32(p + 4);
  if (n - kMessageHeaderSize < length) return false;
  out.pgn = u32(p);
  out.length = length;
  out.sourceHandle = u16(p + 8);
  out.destinationHandle = u16(p + 10);
  out.sourceAddress = p[12];
  out.destinationAddress = p[13];
  out.priority = p[14];
  out.status = p[15];
  return true;
}

bool decode(const uint8_t* p, size_t n, Message& out) {
  if (!decode(p, n, static_cast<MessageHeader&>(out))) return false;
  out.data.assign(p + kMessageHeaderSize, p + kMessageHeaderSize + out.length);
  return true;
}

bool decode(const uint8_t* p, size_t n, AdrTableInformation& out) {
  if (p == nullptr || n < 14) return false;
  size_t pos = 12;
  std::string* texts[3] = {&out.ecuIdentification, &out.softwareIdentification, &out.productIdentification};
  for (std::string* text : texts) {
    if (n - pos < 2) return false;
    const uint16_t length = u16(p + pos);
    pos += 2;
    if (n - pos < length) return false;
    text->assign(reinterpret_cast<const char*>(p + pos), length);
    pos += length;
  }
  out.handle = u16(p);
  out.address = p[2];
  out.name = TIsoName(u32(p + 7), u32(p + 3));
  out.state = p[11];
  return true;
}

bool decode(const uint8_t* p, size_t n, SetEcuIdNumber& out) {
  if (p == nullptr || n < 8) return false;
  const uint16_t lengths[2] = {u16(p + 4), u16(p + 6)};
  std::string* texts[2] = {&out.partNumber, &out.manufacturer};
  if (!clientTexts(p, n, 8, lengths, texts, 2, nullptr)) return false;
  out.serialNumber = u32(p);
  return true;
}

bool decode(const uint8_t* p, size_t n, AddSoftwareId& out) {
  if (p == nullptr || n < 4) return false;
  const uint16_t lengths[2] = {u16(p), u16(p + 2)};
  std::string* texts[2] = {&out.text1, &out.text2};
  return clientTexts(p, n, 4, lengths, texts, 2, nullptr);
}

bool decode(const uint8_t* p, size_t n, SetCertification& out) {
  if (p == nullptr || n < 11) return false;
  out.year = p[0];
  out.revision = p[1];
  out.laboratoryType = p[2];
  out.laboratoryId = u16(p + 3);
  out.certificationBits = u32(p + 5);
  out.referenceNumber = u16(p + 9);
  return true;
}

bool decode(const uint8_t* p, size_t n, SetEcuId& out) {
  if (p == nullptr || n < 14) return false;
  const uint16_t lengths[5] = {u16(p + 4), u16(p + 6), u16(p + 8), u16(p + 10), u16(p + 12)};
  std::string* texts[5] = {&out.partNumber, &out.manufacturer, &out.location, &out.type, &out.hardwareId};
  size_t end = 0;
  if (!clientTexts(p, n, 14, lengths, texts, 5, &end)) return false;
  out.hasSerialText = false;
  out.serialText.clear();
  if (n - end >= 2) {
    const uint16_t length = u16(p + end);
    if (length > 0) {
      if (n - end - 2 < length) return false;
      out.serialText = clientText(p, end + 2, length);
      out.hasSerialText = true;
    }
  }
  out.serialNumber = u32(p);
  return true;
}

bool decode(const uint8_t* p, size_t n, SetProductId& out) {
  if (p == nullptr || n < 6) return false;
  const uint16_t lengths[3] = {u16(p), u16(p + 2), u16(p + 4)};
  std::string* texts[3] = {&out.code, &out.brand, &out.model};
  return clientTexts(p, n, 6, lengths, texts, 3, nullptr);
}

bool decode(const uint8_t* p, size_t n, SetFunctionalities& out) {
  if (p == nullptr) n = 0;
  out.data.assign(p, p + n);
  return true;
}

bool decode(const uint8_t* p, size_t n, SetScanMode& out) {
  if (p == nullptr || n < 4) return false;
  out.identification = p[0];
  out.refresh = p[1];
  out.periodSeconds = u16(p + 2);
  return true;
}

bool decode(const uint8_t* p, size_t n, AcceptManufacturer& out) {
  if (p == nullptr || n < 2) return false;
  out.code = u16(p);
  return true;
}

bool decode(const uint8_t* p, size_t n, SetDiagnosticProtocol& out) {
  if (p == nullptr || n < 1) return false;
  out.value = p[0];
  return true;
}

}  // namespace Mux
}  // namespace Isobus
