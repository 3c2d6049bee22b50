// The multiplexer protocol between glenrick and its clients: command numbers 1000 to 1013 and
// the payload layout of each, as one encoder and decoder that glenrick's server and the
// programs' multiplexer client both use. Integers are little-endian.
//
//   Isobus::Mux::RegisterCF reg{name, 0x80, false};
//   TPacket* packet = Isobus::Mux::makePacket(reg);       // command 1000, 9 payload bytes
//   Isobus::Mux::RegisterCF back;
//   if (Isobus::Mux::decode(packet->data(), packet->size(), back)) ...
//
// Decoders check the payload against its fixed part and every text length before reading
// anything, and return false for a payload that is too short (the command is then ignored).
// Texts sent by clients are zero-terminated and their length counts the terminator (0 = absent);
// texts in 1004 carry no terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/base/src/sockets/libbaseData.h"
#include "platform/linux/base/src/sockets/proprietarySocketPacket.h"
#include "protocol/ISO11783/base/src/names/isoName.h"

namespace Isobus {
namespace Mux {

enum Command : uint16_t {
  CmdRegisterCF = 1000,
  CmdRegisterCFReply = 1001,
  CmdAcceptPGN = 1002,
  CmdMessage = 1003,
  CmdAdrTableInformation = 1004,
  CmdSetEcuIdNumber = 1005,
  CmdAddSoftwareId = 1006,
  CmdSetCertification = 1007,
  CmdSetEcuId = 1008,
  CmdSetProductId = 1009,
  CmdSetFunctionalities = 1010,
  CmdSetScanMode = 1011,
  CmdAcceptManufacturer = 1012,
  CmdSetDiagnosticProtocol = 1013,
};

constexpr int kDefaultPort = 41264;
constexpr uint16_t kHandleNone = 0xFFFE;  // no control function; as a source the null address
constexpr uint16_t kHandleAll = 0xFFFF;   // all control functions (global)
constexpr uint32_t kMessageHeaderSize = 16;

// 1000: register a control function. sendOnly is byte 9 equal to 1 (nothing is forwarded to it).
struct RegisterCF {
  TIsoName name;
  uint8_t preferredAddress = 254;
  bool sendOnly = false;
};

// 1001: the handle the client now speaks for, or kHandleNone when refused.
struct RegisterCFReply {
  uint16_t handle = kHandleNone;
};

// 1002: a PGN the client's control function takes.
struct AcceptPGN {
  uint32_t pgn = 0;
};

// 1003: one parameter group, either direction. status: 0 plain, 1 confirmation wanted (from a
// client); 2 sent, 3 timed out, 4 aborted, 5 progress (confirmations from glenrick).
struct MessageHeader {
  uint32_t pgn = 0;
  uint32_t length = 0;
  uint16_t sourceHandle = kHandleNone;
  uint16_t destinationHandle = kHandleAll;
  uint8_t sourceAddress = 254;
  uint8_t destinationAddress = 254;
  uint8_t priority = 6;
  uint8_t status = 0;
};
struct Message : MessageHeader {
  std::vector<uint8_t> data;
};

// 1004: one address-table entry (state 3 valid, 0 not valid; address 254 when not valid).
struct AdrTableInformation {
  uint16_t handle = 0;
  uint8_t address = 254;
  TIsoName name;
  uint8_t state = 0;
  std::string ecuIdentification;
  std::string softwareIdentification;  // without the count byte of the bus message
  std::string productIdentification;
};

// 1005: short ECU identification.
struct SetEcuIdNumber {
  uint32_t serialNumber = 0;
  std::string partNumber;
  std::string manufacturer;
};

// 1006: adds a software-identification field; both texts empty clear it.
struct AddSoftwareId {
  std::string text1;
  std::string text2;
};

// 1007: ISOBUS compliance certification.
struct SetCertification {
  uint8_t year = 0;             // years since 2000, 6 bits
  uint8_t revision = 0;         // 3 bits
  uint8_t laboratoryType = 0;   // 3 bits
  uint16_t laboratoryId = 0;    // 11 bits
  uint32_t certificationBits = 0;  // 24 bits
  uint16_t referenceNumber = 0;
};

// 1008: full ECU identification; the serial-number text, when present and not empty, replaces
// the number.
struct SetEcuId {
  uint32_t serialNumber = 0;
  std::string partNumber;
  std::string manufacturer;
  std::string location;
  std::string type;
  std::string hardwareId;
  bool hasSerialText = false;
  std::string serialText;
};

// 1009: product identification.
struct SetProductId {
  std::string code;
  std::string brand;
  std::string model;
};

// 1010: the functionalities message's data, as it is.
struct SetFunctionalities {
  std::vector<uint8_t> data;
};

// 1011: identification 0 off, 1 on, other no change; refresh 0 stop, 1 once, 2 now and every
// periodSeconds, other no change.
struct SetScanMode {
  uint8_t identification = 0xFF;
  uint8_t refresh = 0xFF;
  uint16_t periodSeconds = 10;
};

// 1012: a manufacturer code whose proprietary parameter groups the control function takes.
struct AcceptManufacturer {
  uint16_t code = 0;
};

// 1013: the diagnostic-protocol byte.
struct SetDiagnosticProtocol {
  uint8_t value = 0;
};

// Encoders append the payload to out.
void encode(const RegisterCF& m, libbase::TData& out);
void encode(const RegisterCFReply& m, libbase::TData& out);
void encode(const AcceptPGN& m, libbase::TData& out);
void encode(const MessageHeader& header, const uint8_t* data, libbase::TData& out);
void encode(const Message& m, libbase::TData& out);
void encode(const AdrTableInformation& m, libbase::TData& out);
void encode(const SetEcuIdNumber& m, libbase::TData& out);
void encode(const AddSoftwareId& m, libbase::TData& out);
void encode(const SetCertification& m, libbase::TData& out);
void encode(const SetEcuId& m, libbase::TData& out);
void encode(const SetProductId& m, libbase::TData& out);
void encode(const SetFunctionalities& m, libbase::TData& out);
void encode(const SetScanMode& m, libbase::TData& out);
void encode(const AcceptManufacturer& m, libbase::TData& out);
void encode(const SetDiagnosticProtocol& m, libbase::TData& out);

// The command number of each payload type.
constexpr uint16_t commandOf(const RegisterCF&) { return CmdRegisterCF; }
constexpr uint16_t commandOf(const RegisterCFReply&) { return CmdRegisterCFReply; }
constexpr uint16_t commandOf(const AcceptPGN&) { return CmdAcceptPGN; }
constexpr uint16_t commandOf(const MessageHeader&) { return CmdMessage; }
constexpr uint16_t commandOf(const AdrTableInformation&) { return CmdAdrTableInformation; }
constexpr uint16_t commandOf(const SetEcuIdNumber&) { return CmdSetEcuIdNumber; }
constexpr uint16_t commandOf(const AddSoftwareId&) { return CmdAddSoftwareId; }
constexpr uint16_t commandOf(const SetCertification&) { return CmdSetCertification; }
constexpr uint16_t commandOf(const SetEcuId&) { return CmdSetEcuId; }
constexpr uint16_t commandOf(const SetProductId&) { return CmdSetProductId; }
constexpr uint16_t commandOf(const SetFunctionalities&) { return CmdSetFunctionalities; }
constexpr uint16_t commandOf(const SetScanMode&) { return CmdSetScanMode; }
constexpr uint16_t commandOf(const AcceptManufacturer&) { return CmdAcceptManufacturer; }
constexpr uint16_t commandOf(const SetDiagnosticProtocol&) { return CmdSetDiagnosticProtocol; }

// A heap packet of the command with the encoded payload (the caller owns it).
template <typename T>
ProprietarySocketPacket* makePacket(const T& m) {
  auto* packet = new ProprietarySocketPacket(commandOf(m));
  encode(m, packet->payload());
  return packet;
}

// Decoders: false when the payload is shorter than the command's fixed part or than the texts
// and data its lengths announce. Longer payloads are accepted; the bytes past the layout are
// ignored.
bool decode(const uint8_t* p, size_t n, RegisterCF& out);
bool decode(const uint8_t* p, size_t n, RegisterCFReply& out);
bool decode(const uint8_t* p, size_t n, AcceptPGN& out);
// The header alone: true when 16 + length bytes are there; the data start at p + 16.
bool decode(const uint8_t* p, size_t n, MessageHeader& out);
bool decode(const uint8_t* p, size_t n, Message& out);
bool decode(const uint8_t* p, size_t n, AdrTableInformation& out);
bool decode(const uint8_t* p, size_t n, SetEcuIdNumber& out);
bool decode(const uint8_t* p, size_t n, AddSoftwareId& out);
bool decode(const uint8_t* p, size_t n, SetCertification& out);
bool decode(const uint8_t* p, size_t n, SetEcuId& out);
bool decode(const uint8_t* p, size_t n, SetProductId& out);
bool decode(const uint8_t* p, size_t n, SetFunctionalities& out);
bool decode(const uint8_t* p, size_t n, SetScanMode& out);
bool decode(const uint8_t* p, size_t n, AcceptManufacturer& out);
bool decode(const uint8_t* p, size_t n, SetDiagnosticProtocol& out);

template <typename T>
bool decode(const ProprietarySocketPacket& packet, T& out) {
  return decode(packet.data(), packet.size(), out);
}

// The ECU identification a 1005 gives: part, serial "%08lu", " ", " ", manufacturer, " ".
// (Field texts; the entry adds the '*' ends.)
std::string serialText(uint32_t serialNumber);

}  // namespace Mux
}  // namespace Isobus
