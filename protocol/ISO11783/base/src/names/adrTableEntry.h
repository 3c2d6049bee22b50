// Isobus::AdrTableEntry: one entry of an address table (state, handle, address, NAME, the three
// ISO 11783-12 identification texts and the diagnostic-protocol byte), shared by glenrick's
// network management and the address tables on the client side of the multiplexer.
//
// Texts are owned by the entry and copied with it. Every field ends with '*':
//   ECU identification      "%s*%s*%s*%s*%s*%s*" (part, serial, location, type, manufacturer, hardware)
//   product identification  "%s*%s*%s*"          (code, brand, model)
//   software identification any number of fields, at most 200 characters, with a leading count
//                           byte (the number of '*') in front of the text
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/base/src/names/isoName.h"

namespace Isobus {

class AdrTableEntry {
public:
  enum State : uint32_t {
    StateFree = 0,
    StateWaitToClaim = 1,
    StateClaimSent = 2,
    StateValid = 3,
    StateCannotClaim = 4,
    StateOffline = 5,
  };
  static constexpr uint16_t kHandleNone = 0xFFFE;
  static constexpr uint16_t kAddressNone = 254;
  static constexpr uint32_t kSoftwareIdLimit = 200;

  // A text of the entry: its length and its characters (NUL-terminated behind the length), or
  // length 0 and null when absent.
  struct Text {
    uint32_t length;
    const char* data;
  };

  AdrTableEntry() = default;
  AdrTableEntry(const AdrTableEntry&) = default;
  AdrTableEntry& operator=(const AdrTableEntry&) = default;
  virtual ~AdrTableEntry() = default;

  uint32_t getState() const { return m_state; }
  uint16_t getHandle() const { return m_handle; }
  uint16_t getAddress() const { return m_address; }
  TIsoName getName() const { return m_name; }
  bool isValid() const { return m_state == StateValid; }
  uint8_t getDiagnosticProtocol() const { return m_diagnosticProtocol; }

  void setState(uint32_t state) { m_state = state; }
  void setHandle(uint16_t handle) { m_handle = handle; }
  void setAddress(uint16_t address) { m_address = address; }
  void setName(uint32_t high, uint32_t low) { m_name = TIsoName(high, low); }
  void setName(const TIsoName& name) { m_name = name; }
  void setDiagnosticProtocol(uint8_t value) { m_diagnosticProtocol = value; }

  Text getEcuIdentification() const { return textOf(m_ecuId, 0); }
  Text getProductIdentification() const { return textOf(m_productId, 0); }
  // The length never counts the count byte; with withCount (or an empty text) the pointer is to
  // the count byte, otherwise to the first character.
  Text getSoftwareIdentification(bool withCount) const;

  // Raw forms (trailing NUL bytes dropped); true when the text changed.
  bool setEcuIdentification(const char* data, uint32_t length) { return assignText(m_ecuId, data, length); }
  bool setProductIdentification(const char* data, uint32_t length) { return assignText(m_productId, data, length); }
  // Field forms: null texts count as empty.
  bool setEcuIdentification(const char* part, const char* serial, const char* location, const char* type,
                            const char* manufacturer, const char* hardware);
  // The serial number written with "%08lu".
  bool setEcuIdentification(const char* part, uint32_t serial, const char* location, const char* type,
                            const char* manufacturer, const char* hardware);
  bool setProductIdentification(const char* code, const char* brand, const char* model);
  // Replaces (append false) or adds fields; a field without its closing '*' gets one; the text
  // is cut so that it never passes 200 characters.
  bool setSoftwareIdentification(const char* data, uint32_t length, bool append);

  // Stores a raw text (trailing NULs dropped); true when it changed.
  static bool assignText(std::string& text, const char* data, uint32_t length);
  // How much of a text to keep within limit bytes: all of it when it fits, else up to and with
  // the last '*' inside the limit (the limit itself when no field ends there).
  static uint32_t fieldCut(const char* data, uint32_t length, uint32_t limit);

private:
  static Text textOf(const std::string& text, uint32_t skip);
  static bool assignFields(std::string& text, const char* const* fields, int count);

  uint32_t m_state = StateFree;
  uint16_t m_handle = kHandleNone;
  uint16_t m_address = kAddressNone;
  TIsoName m_name;
  std::string m_ecuId;
  std::string m_softwareId;  // count byte, then the text; empty when absent
  std::string m_productId;
  uint8_t m_diagnosticProtocol = 0;
};

}  // namespace Isobus
