// Builders and readers of the nozzle-server protocol's application messages.
#include "protocol/ISO11783/Proprietary/src/pulsara/pulsaraMessages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace IsoProp {
namespace PulsaraMsg {

namespace {

constexpr uint32_t kRateWordMaxCount = 63;
constexpr uint32_t kOutOfRangeMaxCount = 127;
constexpr uint32_t kRunMaxLength = 255;  // a run length travels in one byte

// A double as an unsigned integer: truncated, negative and NaN as 0, saturated at max.
uint64_t truncToUnsigned(double value, uint64_t max) {
  if (!(value > 0.0)) return 0;
  if (value >= static_cast<double>(max)) return max;
  return static_cast<uint64_t>(value);
}

uint8_t quarterByte(double perMille) { return static_cast<uint8_t>(truncToUnsigned(perMille * 0.25, 255)); }

void putWords(TByteBuffer& out, uint32_t count, uint32_t firstValue, uint32_t lastValue) {
  firstValue &= 0x3FFu;
  lastValue &= 0x3FFu;
  if (firstValue == lastValue) {
    out.putU16LE(rateWord(count, firstValue));
  } else {
    out.putU16LE(rateWord(0, firstValue));
    out.putU16LE(rateWord(count, lastValue));
  }
}

}  // namespace

uint32_t adjustCapabilities(uint32_t word) {
  if ((word & capPropTp) == 0) word &= ~(capNozzleInfo | capLocStat | capLocRuns | capLocOutOfRange);
  if ((word & capVariableRate) != 0) word &= ~static_cast<uint32_t>(capRateInfo);
  return word;
}

uint16_t adjustClientStatus(uint32_t capabilities, uint16_t status) {
  if ((capabilities & capOpMode) == 0) status &= static_cast<uint16_t>(~0x1u);
  if ((capabilities & capTurnComp) == 0) status &= static_cast<uint16_t>(~0x2u);
  if ((capabilities & capManualPwm) == 0) status &= static_cast<uint16_t>(~0x4u);
  return status;
}

bool isServerMsgRequestable(uint8_t id, uint8_t type) {
  switch (id) {
    case MsgIdServerStatus:
    case MsgIdServerFlowRate:
    case MsgIdServerApplicationRate:
      return type == 1 || type == 3;
    case MsgIdServerRateAdjust:
    case MsgIdServerLocationStatus:
    case MsgIdServerLocationOutOfRange:
    case MsgIdServerPwmSummary:
    case MsgIdServerPwmProfile:
      return type == 3;
    case MsgIdServerNozzleInfo:
    case MsgIdServerTargetBoomPressure:
    case MsgIdServerCapabilities:
    case MsgIdServerTargetNozzlePressure:
      return type == 1;
    default:
      return false;
  }
}

TByteBuffer buildServerStatus(uint8_t status, uint16_t actualBoomPressure, uint16_t actualNozzlePressure,
                              uint8_t flags) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerStatus);
  out.putU8LE(status);
  out.putU16LE(actualBoomPressure);
  out.putU16LE(actualNozzlePressure);
  out.putU8LE(flags);
  return out;
}

TByteBuffer buildRateAdjust(uint16_t rateAdjust) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerRateAdjust);
  out.putU16LE(rateAdjust);
  return out;
}

TByteBuffer buildNozzleInfo(const TNozzleTypeData& record) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerNozzleInfo);
  out.putU8LE(static_cast<uint8_t>(record.id & 0xFFu));
  out.putU16LE(record.minPressure);
  out.putU16LE(record.maxPressure);
  out.putU16LE(record.refPressure);
  out.putU24LE(record.flowAtMinPressure);
  out.putU24LE(record.flowAtMaxPressure);
  out.putU24LE(record.refFlow);
  for (const uint16_t pressure : record.classPressures) out.putU16LE(pressure);
  out.putU8LE(static_cast<uint8_t>(record.name.size() & 0xFFu));
  out.append(record.name);
  return out;
}

TByteBuffer buildTargetPressure(uint8_t id, uint16_t target, uint16_t rangeLow, uint16_t rangeHigh) {
  TByteBuffer out;
  out.putU8LE(id);
  out.putU16LE(target);
  out.putU16LE(rangeLow);
  out.putU16LE(rangeHigh);
  return out;
}

TByteBuffer buildFlowRate(uint32_t flowRate) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerFlowRate);
  out.putU32LE(flowRate);
  return out;
}

TByteBuffer buildApplicationRate(const ::Pulsara::TApplicationRateProfile& profile) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerApplicationRate);
  const uint32_t base = profile.getMaxRate();
  out.putU32LE(base);
  const auto perMilleOfBase = [base](uint32_t rate) -> uint32_t {
    return base == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(rate) * 1000u / base);
  };
  for (const auto& segment : profile.segments()) {
    if (!segment.isValid()) continue;
    for (uint32_t first = segment.getFirst(); first <= segment.getLast(); first += kRateWordMaxCount) {
      const uint32_t last = std::min<uint32_t>(first + kRateWordMaxCount - 1, segment.getLast());
      putWords(out, last - first + 1, perMilleOfBase(segment.getRateAt(static_cast<uint16_t>(first))),
               perMilleOfBase(segment.getRateAt(static_cast<uint16_t>(last))));
    }
  }
  return out;
}

TByteBuffer buildCapabilities(uint16_t maxSections, uint16_t maxRateSegments, uint8_t options) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerCapabilities);
  out.putU8LE(static_cast<uint8_t>(maxSections & 0xFFu));
  out.putU8LE(static_cast<uint8_t>(maxRateSegments & 0xFFu));
  out.putU8LE(options);
  return out;
}

TByteBuffer buildLocationStatus(uint16_t count, const BitArray& bits) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerLocationStatus);
  out.putU8LE(static_cast<uint8_t>(count & 0xFFu));
  const uint32_t bytes = (static_cast<uint32_t>(count) + 7) / 8;
  const uint32_t start = out.size();
  out.resize(start + bytes);
  for (uint32_t k = 0; k < bytes; ++k) out[start + k] = static_cast<uint8_t>(bits.getBits(8 * k, 8));
  // Bits past the count are not locations: the last byte carries zeros there.
  if (count % 8 != 0) out[start + bytes - 1] &= static_cast<uint8_t>((1u << (count % 8)) - 1);
  return out;
}

TByteBuffer buildLocationRuns(uint16_t count, const BitArray& bits) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerLocationRuns);
  out.putU8LE(static_cast<uint8_t>(count & 0xFFu));
  uint32_t location = 0;
  while (location < count) {
    if (!bits.get(location)) {
      ++location;
      continue;
    }
    uint32_t length = 0;
    while (location + length < count && bits.get(location + length) && length < kRunMaxLength) ++length;
    out.putU8LE(static_cast<uint8_t>((location + 1) & 0xFFu));
    out.putU8LE(static_cast<uint8_t>(length));
    location += length;
  }
  return out;
}

TByteBuffer buildLocationMessage(uint32_t capabilities, uint16_t count, const BitArray& bits) {
  const bool bitmap = (capabilities & capLocStat) != 0;
  const bool runs = (capabilities & capLocRuns) != 0;
  if (bitmap && runs) {
    TByteBuffer a = buildLocationStatus(count, bits);
    TByteBuffer b = buildLocationRuns(count, bits);
    return b.size() < a.size() ? b : a;
  }
  if (bitmap) return buildLocationStatus(count, bits);
  if (runs) return buildLocationRuns(count, bits);
  return TByteBuffer();
}

TByteBuffer buildOutOfRange(const TValueProfile& pwm) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerLocationOutOfRange);
  for (std::size_t i = 0; i < pwm.sectionCount(); ++i) {
    const TValueProfile::TSection section = pwm.sectionByIndex(i);
    const uint32_t state = section.getLimitState();
    if (state == TValueProfile::kWithinLimits || !section.isValid()) continue;
    for (int64_t first = section.getStart(); first <= section.getEnd(); first += kOutOfRangeMaxCount) {
      const int64_t length = std::min<int64_t>(kOutOfRangeMaxCount, section.getEnd() - first + 1);
      out.putU8LE(static_cast<uint8_t>(first & 0xFF));
      out.putU8LE(static_cast<uint8_t>(length | (state == TValueProfile::kAtUpperLimit ? 0x80 : 0)));
    }
  }
  return out;
}

TByteBuffer buildPwmSummary(const TValueProfile& pwm, const BitArray& locationBits) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerPwmSummary);
  // The profile counts positions from 1 and reads mask bit p for position p.
  out.putU8LE(quarterByte(pwm.maskedAverage(locationBits << 1)));
  out.putU8LE(quarterByte(pwm.maskedAverage(BitArray(true))));
  out.putU8LE(quarterByte(pwm.minValue()));
  out.putU8LE(quarterByte(pwm.maxValue()));
  return out;
}

TByteBuffer buildPwmProfile(const TValueProfile& pwm) {
  TByteBuffer out;
  out.putU8LE(MsgIdServerPwmProfile);
  for (std::size_t i = 0; i < pwm.sectionCount(); ++i) {
    const TValueProfile::TSection section = pwm.sectionByIndex(i);
    if (!section.isValid()) continue;
    const uint32_t firstValue = static_cast<uint32_t>(truncToUnsigned(section.getStartValue(), 0xFFFFFFFFu));
    const uint32_t lastValue = static_cast<uint32_t>(truncToUnsigned(section.getEndValue(), 0xFFFFFFFFu));
    for (int64_t first = section.getStart(); first <= section.getEnd(); first += kRateWordMaxCount) {
      const int64_t length = std::min<int64_t>(kRateWordMaxCount, section.getEnd() - first + 1);
      putWords(out, static_cast<uint32_t>(length), firstValue, lastValue);
    }
  }
  return out;
}

TClientCapabilities readCapabilities(const TByteBuffer& payload) {
  TClientCapabilities result;
  result.capabilities = adjustCapabilities(payload.getU32LE(1));
  result.status = adjustClientStatus(result.capabilities, payload.getU16LE(5));
  result.options = payload.getU8LE(7);
  return result;
}

BoomConfig::TBoomConfig readBoomConfig(const TByteBuffer& payload) {
  BoomConfig::TBoomConfig config(payload.getU8LE(1));
  config.setSections(payload.getU8LE(2), payload.getU8LE(3));
  for (uint32_t at = 4; at + 3 <= payload.size(); at += 3)
    config.setRange(payload[at], payload[at + 1], payload[at + 2]);
  return config;
}

bool readSectionBits(const TByteBuffer& payload, BitArray& sections) {
  if (payload.size() <= 2) return false;
  sections = BitArray(payload.data() + 2, payload.size() - 2, false);
  return true;
}

void mapSectionsToLocations(const BoomConfig::TBoomConfig& boom, const BitArray& sections, uint32_t totalSize,
                            BitArray& locations) {
  uint32_t location = 0;
  for (uint32_t section = 0; section < boom.getSectionCount(); ++section) {
    const uint32_t nozzles = boom.getSectionNozzles(section);
    locations.setRange(location, nozzles, sections.get(section));
    location += nozzles;
  }
  locations.setSize(totalSize);
}

uint32_t actualFlowFromRateInfo(uint32_t targetFlow, uint32_t factor) {
  if (factor == 0xFFFFFFu) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(targetFlow) * factor / 10000u);
}

::Pulsara::TFlowRateProfile readTargetFlowRate(const TByteBuffer& payload, uint16_t allowedSegments) {
  const uint8_t flags = payload.getU8LE(1);
  const uint8_t count = payload.getU8LE(2);
  ::Pulsara::TFlowRateProfile profile(payload.getU24LE(3), count, (flags & 0x1u) != 0);
  for (uint32_t at = 6; at + 5 <= payload.size(); at += 5) {
    const uint8_t first = payload[at];
    const uint8_t last = payload[at + 1];
    // The profile does not check ranges; a reversed or zero-based one would break its order.
    if (first == 0 || last < first) continue;
    profile.setFlowRate(first, last, payload.getU24LE(static_cast<int32_t>(at + 2)));
  }
  if (allowedSegments < profile.getSegmentCount() && count > 0)
    profile.setFlowRate(1, count, profile.getAverageRate(BitArray(true)));
  profile.mergeSegments(0);
  return profile;
}

::Pulsara::TApplicationRateProfile readTargetApplRate(const TByteBuffer& payload, uint16_t allowedSegments) {
  ::Pulsara::TApplicationRateProfile profile;
  const uint32_t base = payload.getU32LE(1);
  uint32_t counter = 1;
  bool pending = false;
  uint32_t pendingRate = 0;
  for (uint32_t at = 5; at + 2 <= payload.size(); at += 2) {
    const uint16_t word = payload.getU16LE(static_cast<int32_t>(at));
    const uint32_t count = word >> 10;
    const uint32_t rate = static_cast<uint32_t>(
        truncToUnsigned(static_cast<double>(base) * (static_cast<double>(word & 0x3FFu) * 0.001), 0xFFFFFFFFu));
    if (count == 0) {
      // The first value of an interpolated range; the next word closes it. Message 112 reads its
      // words as the rate messages 5 and 11 do, since a profile segment holds a value at each
      // end: a count-0 word is never taken for a range of its own or skipped.
      pending = true;
      pendingRate = rate;
      continue;
    }
    if (counter + count - 1 > std::numeric_limits<uint16_t>::max()) break;
    profile.setApplRate(static_cast<uint16_t>(counter), static_cast<uint16_t>(counter + count - 1),
                        pending ? pendingRate : rate, rate);
    pending = false;
    counter += count;
  }
  profile.mergeSegments(0);
  if (counter > 1 && allowedSegments < profile.getSegmentCount()) {
    const uint16_t last = static_cast<uint16_t>(counter - 1);
    const uint32_t mean = profile.getAverageRate(1, last);
    profile.setApplRate(1, last, mean, mean);
  }
  return profile;
}

}  // namespace PulsaraMsg
}  // namespace IsoProp
