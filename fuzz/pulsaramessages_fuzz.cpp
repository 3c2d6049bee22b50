// Fuzz target: the nozzle server's reading of every client message (ids 100 to 115, any length)
// and the server messages built from what was read.
//
// Input: one byte of allowed rate segments, then the payload (its first byte is the message id,
// taken into 100..115). Whatever is read must build valid server messages; nothing may read
// beyond the payload.
// link: isoprop pulsara isobase base linuxbase rtkernel
#include <cstdint>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/pulsaraMessages.h"

using fuzzsupport::expect;
using namespace IsoProp::PulsaraMsg;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t allowed = static_cast<uint16_t>(data[0] % 9);
  TByteBuffer payload(data + 1, size - 1);
  payload[0] = static_cast<uint8_t>(100 + payload[0] % 16);
  switch (payload[0]) {
    case MsgIdClientCapabilities: {
      const TClientCapabilities caps = readCapabilities(payload);
      expect(adjustCapabilities(caps.capabilities) == caps.capabilities, "adjustment is stable");
      break;
    }
    case MsgIdClientBoomConfig:
    case MsgIdClientSectionStatus: {
      const BoomConfig::TBoomConfig boom = readBoomConfig(payload);
      uint32_t total = 0;
      for (uint32_t s = 0; s < boom.getSectionCount(); ++s) total += boom.getSectionNozzles(s);
      expect(total == boom.getNozzleCount(), "the total is the sum of the sections");
      BitArray sections;
      if (readSectionBits(payload, sections)) {
        BitArray locations;
        mapSectionsToLocations(boom, sections, boom.getNozzleCount(), locations);
        expect(locations.size() == boom.getNozzleCount(), "location size");
        buildLocationMessage(capLocStat | capLocRuns, static_cast<uint16_t>(locations.size()), locations);
      }
      break;
    }
    case MsgIdClientTargetFlowRate: {
      const Pulsara::TFlowRateProfile profile = readTargetFlowRate(payload, allowed);
      uint32_t last = 0;
      for (const auto& segment : profile.segments()) {
        expect(segment.isValid(), "valid segments");
        expect(segment.getFirst() == last + 1, "segments in order without holes");
        last = segment.getLast();
      }
      break;
    }
    case MsgIdClientTargetApplRate: {
      const Pulsara::TApplicationRateProfile profile = readTargetApplRate(payload, allowed);
      const TByteBuffer words = buildApplicationRate(profile);
      expect(words.size() >= 5 && (words.size() - 5) % 2 == 0, "rate words");
      break;
    }
    default:
      actualFlowFromRateInfo(payload.getU32LE(1), payload.getU24LE(5));
      break;
  }
  return 0;
}
