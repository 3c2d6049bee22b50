// The payload layouts of the Dunmere messages, with their encoders and bounded decoders, for both ends.
//
// Each layout is a small value type: encode() gives the exact payload bytes (little-endian, strings
// as one length byte and the text), decode(id, payload) reads a received payload and returns
// false, leaving the value as it was, when the payload breaks the message's rules (dunmereMessages.h:
// the length rule of the number, and for the structured layouts the counts and records inside).
// Layouts shared by many numbers take the number at decode time, because the length rule belongs
// to the number, not to the layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/src/values/bitArray.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"
#include "implment/pulsara/src/records/pulsaraModuleInfo.h"
#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"

namespace stdlibHelpers {
// A list of texts carried by signals and by the debug-log reports.
using TStringList = std::vector<std::string>;
}  // namespace stdlibHelpers

namespace Dunmere {

using TPacket = ProprietarySocketCommon::TPacket;

// A heap packet with the message number and payload, as the socket layer takes it.
std::unique_ptr<TPacket> makePacket(uint16_t id, const libbase::TData& payload);

// ---- Layouts shared by many numbers ----

// No payload: every get request, 1001, 1139, 1143, 1148, 1149, 1177, 1191 and the like.
struct TEmpty {
  libbase::TData encode() const { return libbase::TData(); }
  bool decode(uint16_t id, const libbase::TData& payload) { return lengthAccepted(id, payload.size()); }
};

// One byte: flags (0 or 1 on the wire when sent as bool), modes, the boom of a boom request.
struct TByteValue {
  uint8_t value = 0;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// One uint16: 1189.
struct TValue16 {
  uint16_t value = 0;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// One uint32: the triples, 1110, 1111, 1116, 1118, 1119, 1121, 1125, 1126, 1132, 1133, 1135,
// 1158 (signed, two's complement), 1159, 1165, 1181 to 1183.
struct TValue32 {
  uint32_t value = 0;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// Two uint32: 1113, 1114 and 1184 (minimum, maximum), 1127 (reference flow, pressure), 1160
// (server flow, rate-adjust factor x 1000).
struct TValuePair32 {
  uint32_t first = 0;
  uint32_t second = 0;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// A string (length byte and text): 1003, 1151 to 1154, 1198. encode cuts the text to 255 bytes;
// a client that must not send a cut text checks the length before (the request operations do).
struct TText {
  std::string text;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// A flag byte and a string: 1150 (enable, device), 1192 (enable, record type), 1196 (enabled,
// record type).
struct TFlagText {
  uint8_t flag = 0;
  std::string text;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// A boom and a uint16: 1016 (section count), 1017 (set the section count).
struct TBoomValue16 {
  uint8_t boom = 0;
  uint16_t value = 0;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// A boom and a byte: 1005, 1006, 1007.
struct TBoomByte {
  uint8_t boom = 0;
  uint8_t value = 0;
  libbase::TData encode() const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// ---- Requests ----

// 1010: boom, module id.
struct TModuleVersionRequest {
  uint8_t boom = 0;
  uint16_t moduleId = 0;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1020: boom, section (0xFFFF: every section), nozzle locations of the section.
struct TLocationsPerSectionRequest {
  static constexpr uint16_t kEverySection = 0xFFFF;
  uint8_t boom = 0;
  uint16_t section = 0;
  uint8_t count = 0;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1106: boom, bit count c, the bits as ceil(c / 32) little-endian words (bit i of the array is
// bit i mod 32 of word i / 32); a set bit switches the section on. The receiver reads the same
// stream as ceil(c / 8) bytes; the decoded array has size c and no bits from c on.
struct TSectionStates {
  uint8_t boom = 0;
  BitArray states;  // states.size() is the section count c (at most 65535 are sent)
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1124: flags (bit 0 apply in manual), nozzle count (last nozzle, 0 when empty), standard rate,
// n, then n segments (first, last, rate) whose rate differs from the standard rate. The decoder
// rebuilds the profile from (standard rate, count, flag) and applies the segments in order, at
// most n and only those wholly inside the payload, skipping a segment that starts at nozzle 0 or
// ends before it starts; joining neighbours is the receiver's own step.
struct TFlowRateProfileRequest {
  Pulsara::TFlowRateProfile profile;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1162: two bytes 0, n, n segments (first, last, rate at first, rate at last) in 0.0001 l/ha. The
// decoder applies setApplRate per segment in order (at most n, wholly inside the payload).
struct TApplRateProfileRequest {
  Pulsara::TApplicationRateProfile profile;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1164: two bytes 0, n, n ranges (first, last, PWM at first, PWM at last) in 0.1 %, each PWM
// truncated, negative as 0. The decoder appends the ranges in order (at most n, wholly inside).
struct TPwmProfileRequest {
  Pulsara::TPwmRangeProfile profile;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1140: speed in mm/s, reverse flag.
struct TVehicleSpeed {
  uint16_t speed = 0;
  bool reverse = false;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1142: level (the server divides it by 1000), enable byte.
struct TBackgroundSpray {
  uint16_t level = 0;
  uint8_t enable = 0;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1146: alarm, flag, id.
struct TIgnoreAlarm {
  uint16_t alarm = 0;
  uint8_t flag = 0;
  uint16_t id = 0;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// Device kinds of 1155 and 1156, one byte each.
enum NetworkDeviceKind : uint8_t {
  NetworkDeviceNone = 0,
  NetworkDeviceNozzleHarness = 1,  // the harness with its nozzle-driver modules
  NetworkDeviceBoomInterface1 = 2,
  NetworkDeviceBoomInterface2 = 3,
  NetworkDeviceInputOutput = 4,
  NetworkDeviceAngularRate = 5,
};
enum PlatformDeviceKind : uint8_t {
  PlatformDeviceNone = 0,
  PlatformDeviceAdc = 1,  // the embedded analogue converter
  PlatformDeviceGyroscope = 2,
  PlatformDeviceAccelerometer = 3,
};

// 1155: boom, network (1 left, 2 right), n, n device kinds (at most 255 are sent).
struct TBoomNetworkConfig {
  uint8_t boom = 0;
  uint8_t network = 0;
  std::vector<NetworkDeviceKind> kinds;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1156: n, n device kinds (at most 255 are sent).
struct TPlatformDeviceConfig {
  std::vector<PlatformDeviceKind> kinds;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// ---- Reports ----

// 1004: boom, nozzle locations, sections.
struct TBoomConfiguration {
  uint8_t boom = 0;
  uint16_t locations = 0;
  uint16_t sections = 0;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// One measured value of a module or driver (1012, 1013).
struct TDiagEntry {
  uint16_t id = 0;
  uint32_t value = 0;
  bool operator==(const TDiagEntry& other) const { return id == other.id && value == other.value; }
};

// 1012: boom, nModules, nDrivers, then records (length L, id, value). The sender writes L = 7; a
// receiver skips L bytes per record and ignores records with L below 7 (an L of 0 does not move
// on, so such records use up the announced count where they are).
struct TModuleAndDriverData {
  uint8_t boom = 0;
  std::vector<TDiagEntry> modules;
  std::vector<TDiagEntry> drivers;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1013: boom, module id, module value, driver id, driver value.
struct TSingleModuleAndDriverData {
  uint8_t boom = 0;
  TDiagEntry module;
  TDiagEntry driver;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1014: boom, nModules, nDrivers, the module records, then the driver records.
// Module record: L, id, network, number (low byte), source address, versionExtra (low byte),
// status (low byte), boot version, application version (strings), k, k driver ids.
// Driver record: L = 10, id, module id, location, location in module (low byte), letter, source
// address. Module records of L below 7 and driver records of L below 10 are skipped. A module
// record may end after any whole field before k; none of its fields may pass L, and a record that
// holds k must be exactly 11 + t1 + t2 + 2k long. Anything else is a broken report.
struct TModuleAndDriverInfo {
  // The sender's limits: version texts of at most 16 bytes, and at most as many driver ids as keep
  // the record length within its byte.
  static constexpr uint32_t kMaxVersionText = 16;
  static constexpr uint32_t kMaxRecordLength = 255;

  uint8_t boom = 0;
  std::vector<Pulsara::TModuleInfo> modules;
  std::vector<Pulsara::TDriverInfo> drivers;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1015: boom, n, n version texts (the sender cuts each to 16 bytes).
struct TBoomInterfaceVersions {
  static constexpr uint32_t kMaxVersionText = 16;
  uint8_t boom = 0;
  std::vector<std::string> versions;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1019: boom, n, the nozzle locations of sections 1..n, one byte each (the low 8 bits).
struct TLocationsPerSection {
  uint8_t boom = 0;
  std::vector<uint16_t> locations;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// One range and one limit entry of 1123.
struct TPwmRange {
  uint16_t first = 0;
  uint16_t last = 0;
  uint16_t pwmFirst = 0;
  uint16_t pwmLast = 0;
};
struct TPwmLimit {
  uint16_t first = 0;
  uint16_t last = 0;
  uint8_t limit = 0;  // 0 the lower limit (limit state 1), anything else the upper one (state 2)
};

// 1123: boom, r, r ranges, m, m limit entries for the ranges held at a limit. A payload that ends
// right after the ranges carries no limit list.
struct TActualPwmProfile {
  uint8_t boom = 0;
  std::vector<TPwmRange> ranges;
  std::vector<TPwmLimit> limits;
  // The wire form of a profile: every segment, and a limit entry for each one at a limit.
  static TActualPwmProfile fromProfile(uint8_t boom, const Pulsara::TPwmRangeProfile& profile);
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1128: boom, the angular rate x 100 of axes 0, 1, 2 and the rate in use. 1130: boom,
// acceleration of axes 0, 1, 2 (axes[3] unused).
struct TAxes {
  uint8_t boom = 0;
  int16_t axes[4] = {0, 0, 0, 0};
  libbase::TData encode(uint16_t id) const;
  bool decode(uint16_t id, const libbase::TData& payload);
};

// 1137: boom, section count c, ceil(c / 16) words of 2-bit codes (section i at bit 2 (i mod 16)
// of word i / 16): 0 off, 1 on, 2 unknown, 3 beyond the section count. Words missing from `words`
// are sent as unknown, and as 3 beyond the count.
struct TSectionStatus {
  enum : uint32_t { kOff = 0, kOn = 1, kUnknown = 2, kBeyond = 3 };
  uint8_t boom = 0;
  uint16_t sectionCount = 0;
  std::vector<uint32_t> words;
  static uint32_t wordCount(uint16_t sections) { return (sections + 15u) / 16u; }
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1145: boom, alarm, flags (bit 0 and bit 1), then the id (present when not kNoId) and the value
// (present when the id is and it is not kNoValue): 4, 6 or 10 bytes.
struct TAlarmStatus {
  static constexpr uint16_t kNoId = 0xFFFF;
  static constexpr uint32_t kNoValue = 0xFFFFFFFF;
  uint8_t boom = 0;
  uint16_t alarm = 0;
  uint8_t flags = 0;
  uint16_t id = kNoId;
  uint32_t value = kNoValue;
  bool hasId() const { return id != kNoId; }
  bool hasValue() const { return hasId() && value != kNoValue; }
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// One firmware-upload state of a boom network (an entry of 1157, 14 bytes on the wire).
struct TUploadProgress {
  uint16_t progress = 0;  // 0.1 % of the current upload
  uint8_t filesUploaded = 0;
  uint8_t filesTotal = 0;
  uint8_t failedUploads = 0;
  uint32_t bytesSent = 0;
  uint32_t bytesTotal = 0;
  bool finished = true;  // no upload left on the network

  static constexpr uint32_t kWireSize = 14;
  // Counts and bytes added, finished only when both are, progress recomputed from the bytes.
  TUploadProgress& operator+=(const TUploadProgress& other);
  bool operator==(const TUploadProgress& other) const;
};

// 1157: boom, n, n entries.
struct TDriverUploadProgress {
  uint8_t boom = 0;
  std::vector<TUploadProgress> networks;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1163: boom, n, n segments as in 1162. The decoder applies setApplRate per segment; every
// announced segment must be inside the payload.
struct TActualApplRateProfile {
  uint8_t boom = 0;
  Pulsara::TApplicationRateProfile profile;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1193: n, n record-type names (at most 255 names of at most 255 bytes are sent).
struct TRecordTypes {
  stdlibHelpers::TStringList names;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// 1197: log files present, most files kept, newest file number (each the low 16 bits), movable flag.
struct TDebugLogCounters {
  uint32_t files = 0;
  uint32_t maximum = 0;
  uint32_t newest = 0;
  bool movable = false;
  libbase::TData encode() const;
  bool decode(const libbase::TData& payload);
};

// ---- Source addresses on the wire ----
// One byte; 0xFF (the global address, which no node has as its own) stands for none (-1).
inline uint8_t sourceAddressToWire(int16_t address) {
  return address < 0 || address > 0xFE ? 0xFF : static_cast<uint8_t>(address);
}
inline int16_t sourceAddressFromWire(uint8_t byte) { return byte == 0xFF ? int16_t(-1) : int16_t(byte); }

}  // namespace Dunmere
