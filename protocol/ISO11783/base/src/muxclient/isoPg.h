// The parameter group record of the multiplexer client (held by value) and its view into a received packet.
#pragma once

#include <cstdint>
#include <vector>

// Handles are indexes of the multiplexer daemon's address table, not source addresses.
namespace IsoHandle {
constexpr uint16_t kNone = 0xFFFE;
constexpr uint16_t kGlobal = 0xFFFF;
}  // namespace IsoHandle

// One ISOBUS parameter group with its own copy of the data. A record whose PGN is 0xFFFFF is
// invalid (the empty record).
class TIsoPg {
public:
  static constexpr uint32_t kInvalidPgn = 0xFFFFF;
  static constexpr uint8_t kDefaultPriority = 6;

  TIsoPg() = default;
  TIsoPg(uint32_t pgn, const std::vector<uint8_t>& data, uint16_t source, uint16_t destination, uint8_t status);
  TIsoPg(uint8_t priority, uint32_t pgn, const std::vector<uint8_t>& data, uint16_t source, uint16_t destination,
         uint8_t status);
  TIsoPg(const TIsoPg&) = default;
  TIsoPg& operator=(const TIsoPg&) = default;
  virtual ~TIsoPg() = default;

  bool isInvalid() const { return pgn == kInvalidPgn; }
  // Back to the empty record.
  void reset() { *this = TIsoPg(); }
  uint32_t length() const { return static_cast<uint32_t>(data.size()); }

  uint8_t priority = kDefaultPriority;
  uint16_t source = IsoHandle::kNone;
  uint16_t destination = IsoHandle::kNone;
  uint32_t pgn = kInvalidPgn;
  std::vector<uint8_t> data;
  uint8_t status = 0;
};

// A view of the parameter group inside a received packet; it owns nothing and must not outlive
// the packet.
struct TIsoMsgRef {
  uint8_t priority = TIsoPg::kDefaultPriority;
  uint16_t source = IsoHandle::kNone;
  uint16_t destination = IsoHandle::kNone;
  uint32_t pgn = TIsoPg::kInvalidPgn;
  uint32_t length = 0;
  const uint8_t* data = nullptr;  // null when length is 0
  uint8_t status = 0;
};
