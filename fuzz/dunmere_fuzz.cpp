// Fuzz target: Dunmere reports as the client receives them (any number, any length), and the
// catalogue's decoders of every layout, requests included.
//
// Input: messages of [uint16 number, little-endian][uint8 length][payload]. A number below 0x8000
// is taken as 1000 + number % 201, so that most messages are ones the protocol has; the others
// are used as they are; at most 64 messages are read. Every message reaches one client (its cache grows over the input) and
// the decoder of its layout; a payload that a decoder accepts must come out of its encoder in a
// form that the decoder accepts again.
// link: pulsara base linuxbase rtkernel
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzzSupport.h"
#include "implment/pulsara/src/dunmere/dunmereClient.h"

namespace {

using namespace Dunmere;
using fuzzsupport::expect;

template <typename T>
void roundTrip(const libbase::TData& payload, const char* what) {
  T value;
  if (!value.decode(payload)) return;
  T again;
  expect(again.decode(value.encode()), what);
}

template <typename T>
void roundTripWithId(uint16_t id, const libbase::TData& payload, const char* what) {
  T value;
  if (!value.decode(id, payload)) return;
  T again;
  expect(again.decode(id, value.encode()), what);
}

void decodeLayout(uint16_t id, const libbase::TData& payload) {
  switch (id) {
    case Msg::PulsaraModuleAndDriverData: roundTrip<TModuleAndDriverData>(payload, "1012 re-encoded"); break;
    case Msg::SinglePulsaraModuleAndDriverData: roundTrip<TSingleModuleAndDriverData>(payload, "1013 re-encoded"); break;
    case Msg::PulsaraModuleAndDriverInfo: roundTrip<TModuleAndDriverInfo>(payload, "1014 re-encoded"); break;
    case Msg::BoomInterfaceVersion: roundTrip<TBoomInterfaceVersions>(payload, "1015 re-encoded"); break;
    case Msg::LocationsPrSection: roundTrip<TLocationsPerSection>(payload, "1019 re-encoded"); break;
    case Msg::ActualPwmProfile: roundTrip<TActualPwmProfile>(payload, "1123 re-encoded"); break;
    case Msg::SectionStatus: roundTrip<TSectionStatus>(payload, "1137 re-encoded"); break;
    case Msg::AlarmStatus: roundTrip<TAlarmStatus>(payload, "1145 re-encoded"); break;
    case Msg::DriverUploadProgress: roundTrip<TDriverUploadProgress>(payload, "1157 re-encoded"); break;
    case Msg::ActualApplRateProfile: roundTrip<TActualApplRateProfile>(payload, "1163 re-encoded"); break;
    case Msg::DebugLogRecordTypes: roundTrip<TRecordTypes>(payload, "1193 re-encoded"); break;
    case Msg::DebugLogCounters: roundTrip<TDebugLogCounters>(payload, "1197 re-encoded"); break;
    case Msg::setSectionStates: roundTrip<TSectionStates>(payload, "1106 re-encoded"); break;
    case Msg::setFlowRateProfile: roundTrip<TFlowRateProfileRequest>(payload, "1124 re-encoded"); break;
    case Msg::setApplRateProfile: roundTrip<TApplRateProfileRequest>(payload, "1162 re-encoded"); break;
    case Msg::setPwmProfile: roundTrip<TPwmProfileRequest>(payload, "1164 re-encoded"); break;
    case Msg::setBoomNetworkConfig: roundTrip<TBoomNetworkConfig>(payload, "1155 re-encoded"); break;
    case Msg::setPlatformDeviceConfig: roundTrip<TPlatformDeviceConfig>(payload, "1156 re-encoded"); break;
    case Msg::setLocationsPerSection: roundTrip<TLocationsPerSectionRequest>(payload, "1020 re-encoded"); break;
    case Msg::setRegulationLog:
    case Msg::setDebugLogRecordType:
    case Msg::DebugLogRecordTypeState: roundTripWithId<TFlagText>(id, payload, "flag and text re-encoded"); break;
    default: {
      const TMessageInfo* row = findMessage(id);
      if (row == nullptr) break;
      TValue32 value;
      value.decode(id, payload);
      TText text;
      text.decode(id, payload);
      TAxes axes;
      axes.decode(id, payload);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DunmereClient client(1);
  uint32_t messages = 0;
  for (size_t at = 0; at + 3 <= size && messages < 64; ++messages) {
    uint16_t raw = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    const uint16_t id = raw < 0x8000 ? static_cast<uint16_t>(1000 + raw % 201) : raw;
    const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
    libbase::TData payload(data + at + 3, length);
    at += 3 + length;
    decodeLayout(id, payload);
    ProprietarySocketCommon::TPacket* packet = makePacket(id, payload).release();
    client.handleRxPacket(packet);
    delete packet;
  }
  // Every getter answers from what is there.
  for (uint8_t boom = 0; boom < 3; ++boom) {
    client.getDriverUploadProgressTotal(boom);
    client.getActualPwmProfile(boom);
    client.getModuleData(boom, 1);
    client.getBoomInterfaceVersion(boom, 0);
  }
  expect(client.getAlarmStatus(22) == TAlarmState(), "alarm numbers beyond the slots read as neutral");
  return 0;
}
