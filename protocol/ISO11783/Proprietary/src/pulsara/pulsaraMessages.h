// The nozzle-server protocol's application messages: ids, capability bits, result codes, the
// builders of the server messages 0 to 12 and the readers of the client messages 100 to 115.
// Pure functions over byte buffers, so the server and its tests share one definition.
#pragma once

#include <cstdint>
#include <vector>

#include "base/src/values/bitArray.h"
#include "base/src/values/valueProfile.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"
#include "platform/linux/base/src/sockets/libbaseData.h"
#include "protocol/ISO11783/Proprietary/src/boomconfig/boomConfig.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/nozzleTypeData.h"

namespace IsoProp {
namespace PulsaraMsg {

// Server to client.
enum ServerMsgId : uint8_t {
  MsgIdServerStatus = 0,
  MsgIdServerRateAdjust = 1,
  MsgIdServerNozzleInfo = 2,
  MsgIdServerTargetBoomPressure = 3,
  MsgIdServerFlowRate = 4,
  MsgIdServerApplicationRate = 5,
  MsgIdServerCapabilities = 6,
  MsgIdServerLocationStatus = 7,
  MsgIdServerLocationRuns = 8,
  MsgIdServerLocationOutOfRange = 9,
  MsgIdServerPwmSummary = 10,
  MsgIdServerPwmProfile = 11,
  MsgIdServerTargetNozzlePressure = 12,
};

// Client to server.
enum ClientMsgId : uint8_t {
  MsgIdClientCapabilities = 100,
  MsgIdClientBoomConfig = 101,
  MsgIdClientSectionStatus = 102,
  MsgIdClientRateInfo = 103,
  MsgIdClientBoomGeometry = 104,
  MsgIdClientActualPressure = 105,
  MsgIdClientAngularRate = 106,
  MsgIdClientOpMode = 107,
  MsgIdClientTurnCompActive = 108,
  MsgIdClientManualPwm = 109,
  MsgIdClientActualFlowRate = 110,
  MsgIdClientTargetFlowRate = 111,
  MsgIdClientTargetApplRate = 112,
  MsgIdClientVehicleSpeed = 113,
  MsgIdClientRateSegments = 114,
  MsgIdClientBackgroundSpray = 115,
};

// The client's capability word (message 100).
enum Capability : uint32_t {
  capPropTp = 0x1,
  capSectStat = 0x2,
  capRateInfo = 0x4,
  capBoomGeo = 0x8,
  capActualPressure = 0x10,
  capAngularRate = 0x20,
  capOpMode = 0x40,
  capTurnComp = 0x80,
  capManualPwm = 0x100,
  capVariableRate = 0x200,
  capNozzleInfo = 0x10000,
  capRateAdjust = 0x20000,
  capLocStat = 0x40000,
  capLocRuns = 0x80000,
  capLocOutOfRange = 0x100000,
  capPwmSummary = 0x200000,
  capPwmProfile = 0x400000,
};

// Result codes of the server's general responses to client messages.
enum ResultCode : uint8_t {
  ResultAccepted = 0,
  ResultNotConnected = 1,
  ResultRejected = 2,
  ResultNotSupported = 3,
};

// The capability word as stored: bits that need what the client lacks are cleared.
uint32_t adjustCapabilities(uint32_t word);
// The client status word as stored: bits 0, 1, 2 only with capOpMode, capTurnComp, capManualPwm.
uint16_t adjustClientStatus(uint32_t adjustedCapabilities, uint16_t status);
// May a client request server message id with this request type (1 once, 3 periodic)?
bool isServerMsgRequestable(uint8_t id, uint8_t type);

// Builders of the server messages (payload with the id byte first).
TByteBuffer buildServerStatus(uint8_t status, uint16_t actualBoomPressure, uint16_t actualNozzlePressure,
                              uint8_t flags);
TByteBuffer buildRateAdjust(uint16_t rateAdjust);
TByteBuffer buildNozzleInfo(const TNozzleTypeData& record);
// id is MsgIdServerTargetBoomPressure or MsgIdServerTargetNozzlePressure.
TByteBuffer buildTargetPressure(uint8_t id, uint16_t target, uint16_t rangeLow, uint16_t rangeHigh);
TByteBuffer buildFlowRate(uint32_t flowRate);
TByteBuffer buildApplicationRate(const ::Pulsara::TApplicationRateProfile& profile);
TByteBuffer buildCapabilities(uint16_t maxSections, uint16_t maxRateSegments, uint8_t options);
TByteBuffer buildLocationStatus(uint16_t count, const BitArray& bits);
TByteBuffer buildLocationRuns(uint16_t count, const BitArray& bits);
TByteBuffer buildOutOfRange(const TValueProfile& pwm);
// locationBits: location k (from 0) is nozzle k + 1 of the profile.
TByteBuffer buildPwmSummary(const TValueProfile& pwm, const BitArray& locationBits);
TByteBuffer buildPwmProfile(const TValueProfile& pwm);
// Message 7 or 8 by the client's capabilities (capLocStat, capLocRuns): the one it has, the
// shorter with both (7 when equal); empty when it has neither.
TByteBuffer buildLocationMessage(uint32_t capabilities, uint16_t count, const BitArray& bits);

// Readers of the client messages. Missing bytes read as 0; incomplete trailing triplets,
// segments and rate words are ignored.
struct TClientCapabilities {
  uint32_t capabilities = 0;
  uint16_t status = 0;
  uint8_t options = 0;
};
TClientCapabilities readCapabilities(const TByteBuffer& payload);  // adjusted as stored
BoomConfig::TBoomConfig readBoomConfig(const TByteBuffer& payload);
// Message 102: the section bits (section 0 in bit 0); false when the payload has no section byte.
bool readSectionBits(const TByteBuffer& payload, BitArray& sections);
// Location bits from section bits: section i of the boom sets the next n(i) locations from 0.
// Locations beyond the boom keep their values; the size becomes totalSize.
void mapSectionsToLocations(const BoomConfig::TBoomConfig& boom, const BitArray& sections, uint32_t totalSize,
                            BitArray& locations);
// Message 103: actual flow from target flow and factor (0xFFFFFF: not available, 0).
uint32_t actualFlowFromRateInfo(uint32_t targetFlow, uint32_t factor);
// Message 111, with the allowed number of rate segments applied.
::Pulsara::TFlowRateProfile readTargetFlowRate(const TByteBuffer& payload, uint16_t allowedSegments);
// Message 112, with the allowed number of rate segments applied. A word with count 0 carries the
// value at the first nozzle of an interpolated range whose count and last value the next word holds.
::Pulsara::TApplicationRateProfile readTargetApplRate(const TByteBuffer& payload, uint16_t allowedSegments);

// Rate words: high 6 bits a nozzle count, low 10 bits a value.
inline uint16_t rateWord(uint32_t count, uint32_t value) {
  return static_cast<uint16_t>(((count & 0x3Fu) << 10) | (value & 0x3FFu));
}

}  // namespace PulsaraMsg
}  // namespace IsoProp
