// The payload layouts of the Dunmere messages, with their encoders and bounded decoders, for both ends.
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"

#include <algorithm>

namespace Dunmere {

namespace {

using libbase::TData;

// Reads fields in order and remembers the first one that did not fit: from then on ok() is false
// and every read gives 0, so a decoder reads its whole layout and asks once at the end.
class TReader {
public:
  explicit TReader(const TData& data, uint32_t position = 0) : m_data(data), m_position(position) {}

  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint16_t u16() { return static_cast<uint16_t>(take(2)); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  std::string text() {
    const uint32_t length = u8();
    if (!fits(length)) return fail();
    std::string value = m_data.toString(m_position, length);
    m_position += length;
    return value;
  }
  bool fits(uint32_t bytes) const { return m_ok && bytes <= remaining(); }
  void skipTo(uint32_t position) {
    if (position > m_data.size()) m_ok = false;
    else m_position = position;
  }
  uint32_t position() const { return m_position; }
  uint32_t remaining() const { return m_position < m_data.size() ? m_data.size() - m_position : 0; }
  bool ok() const { return m_ok; }
  // Marks the payload as broken (a count that cannot be, say).
  std::string fail() {
    m_ok = false;
    return std::string();
  }

private:
  uint32_t take(uint32_t width) {
    if (!fits(width)) {
      m_ok = false;
      return 0;
    }
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(m_data[m_position + i]) << (8 * i);
    m_position += width;
    return value;
  }

  const TData& m_data;
  uint32_t m_position;
  bool m_ok = true;
};

bool isBounded(uint16_t id) {
  const TMessageInfo* row = findMessage(id);
  return row != nullptr && row->rule == TLengthRule::Bounded;
}

uint16_t cut16(std::size_t count) { return static_cast<uint16_t>(std::min<std::size_t>(count, 0xFFFF)); }
uint8_t cut8(std::size_t count) { return static_cast<uint8_t>(std::min<std::size_t>(count, 0xFF)); }

// One unsigned field at offset 0. The number's row decides: the clamping rows read what is there
// (missing bytes as 0), the others need the whole field.
template <typename T>
bool decodeScalar(uint16_t id, const TData& payload, T& value) {
  if (!lengthAccepted(id, payload.size())) return false;
  if (!isBounded(id) && payload.size() < sizeof(T)) return false;
  uint64_t read = 0;
  for (uint32_t i = 0; i < sizeof(T) && i < payload.size(); ++i) read |= static_cast<uint64_t>(payload[i]) << (8 * i);
  value = static_cast<T>(read);
  return true;
}

void putText(TData& out, const std::string& text, std::size_t maximum) {
  out.putString8(text.substr(0, std::min<std::size_t>(maximum, 255)));
}

}  // namespace

std::unique_ptr<TPacket> makePacket(uint16_t id, const libbase::TData& payload) {
  std::unique_ptr<TPacket> packet(new TPacket(id));
  packet->payload() = payload;
  return packet;
}

// ---- Shared layouts ----

TData TByteValue::encode() const {
  TData out;
  out.putU8LE(value);
  return out;
}

bool TByteValue::decode(uint16_t id, const TData& payload) { return decodeScalar(id, payload, value); }

TData TValue16::encode() const {
  TData out;
  out.putU16LE(value);
  return out;
}

bool TValue16::decode(uint16_t id, const TData& payload) { return decodeScalar(id, payload, value); }

TData TValue32::encode() const {
  TData out;
  out.putU32LE(value);
  return out;
}

bool TValue32::decode(uint16_t id, const TData& payload) { return decodeScalar(id, payload, value); }

TData TValuePair32::encode() const {
  TData out;
  out.putU32LE(first);
  out.putU32LE(second);
  return out;
}

bool TValuePair32::decode(uint16_t id, const TData& payload) {
  if (!lengthAccepted(id, payload.size())) return false;
  TReader in(payload);
  const uint32_t a = in.u32();
  const uint32_t b = in.u32();
  if (!in.ok()) return false;
  first = a;
  second = b;
  return true;
}

TData TText::encode() const {
  TData out;
  out.putString8(text);
  return out;
}

bool TText::decode(uint16_t id, const TData& payload) {
  if (!lengthAccepted(id, payload.size())) return false;
  if (isBounded(id)) {
    text = payload.readString8(0);
    return true;
  }
  TReader in(payload);
  std::string read = in.text();
  if (!in.ok()) return false;
  text.swap(read);
  return true;
}

TData TFlagText::encode() const {
  TData out;
  out.putU8LE(flag);
  out.putString8(text);
  return out;
}

bool TFlagText::decode(uint16_t id, const TData& payload) {
  if (!lengthAccepted(id, payload.size())) return false;
  if (isBounded(id)) {
    flag = payload.getU8LE(0);
    text = payload.readString8(1);
    return true;
  }
  TReader in(payload);
  const uint8_t readFlag = in.u8();
  std::string read = in.text();
  if (!in.ok()) return false;
  flag = readFlag;
  text.swap(read);
  return true;
}

TData TBoomValue16::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU16LE(value);
  return out;
}

bool TBoomValue16::decode(uint16_t id, const TData& payload) {
  if (!lengthAccepted(id, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t v = in.u16();
  if (!in.ok()) return false;
  boom = b;
  value = v;
  return true;
}

TData TBoomByte::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU8LE(value);
  return out;
}

bool TBoomByte::decode(uint16_t id, const TData& payload) {
  if (!lengthAccepted(id, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint8_t v = in.u8();
  if (!in.ok()) return false;
  boom = b;
  value = v;
  return true;
}

// ---- Requests ----

TData TModuleVersionRequest::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU16LE(moduleId);
  return out;
}

bool TModuleVersionRequest::decode(const TData& payload) {
  if (!lengthAccepted(Msg::requestModuleVersion, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t module = in.u16();
  if (!in.ok()) return false;
  boom = b;
  moduleId = module;
  return true;
}

TData TLocationsPerSectionRequest::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU16LE(section);
  out.putU8LE(count);
  return out;
}

bool TLocationsPerSectionRequest::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setLocationsPerSection, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t s = in.u16();
  const uint8_t c = in.u8();
  if (!in.ok()) return false;
  boom = b;
  section = s;
  count = c;
  return true;
}

TData TSectionStates::encode() const {
  const uint16_t count = cut16(states.size());
  TData out;
  out.putU8LE(boom);
  out.putU16LE(count);
  for (uint32_t first = 0; first < count; first += 32) {
    const uint32_t bits = count - first < 32 ? count - first : 32;
    out.putU32LE(states.getBits(first, bits));
  }
  return out;
}

bool TSectionStates::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setSectionStates, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t count = in.u16();
  const uint32_t bytes = (count + 7u) / 8u;
  if (!in.ok() || !in.fits(bytes)) return false;
  BitArray bits(payload.data(in.position()), bytes, false);
  if (count % 8 != 0) bits.setRange(count, 8 - count % 8, false);  // padding bits of the last byte
  bits.setSize(count);
  boom = b;
  states = bits;
  return true;
}

TData TFlowRateProfileRequest::encode() const {
  TData out;
  out.putU8LE(profile.getApplyInManual() ? 1 : 0);
  out.putU16LE(profile.getLastNozzle());
  out.putU32LE(profile.getStdRate());
  out.putU16LE(cut16(profile.countNonStandard()));
  uint32_t written = 0;
  for (const Pulsara::TFlowRateProfileSegment& segment : profile.segments()) {
    if (segment.getRate() == profile.getStdRate() || written == 0xFFFF) continue;
    out.putU16LE(segment.getFirst());
    out.putU16LE(segment.getLast());
    out.putU32LE(segment.getRate());
    ++written;
  }
  return out;
}

bool TFlowRateProfileRequest::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setFlowRateProfile, payload.size())) return false;
  TReader in(payload);
  const uint8_t flags = in.u8();
  const uint16_t count = in.u16();
  const uint32_t stdRate = in.u32();
  const uint16_t n = in.u16();
  if (!in.ok()) return false;
  Pulsara::TFlowRateProfile rebuilt(stdRate, count, (flags & 1u) != 0);
  for (uint32_t i = 0; i < n && in.fits(8); ++i) {
    const uint16_t first = in.u16();
    const uint16_t last = in.u16();
    const uint32_t rate = in.u32();
    // Nozzles count from 1 and a range runs upwards: the profile takes ranges as given, and a
    // reversed or zero-based one would count nozzles twice and break its order.
    if (first == 0 || last < first) continue;
    rebuilt.setFlowRate(first, last, rate);
  }
  profile = rebuilt;
  return true;
}

TData TApplRateProfileRequest::encode() const {
  TData out;
  out.putU8LE(0);
  out.putU8LE(0);
  out.putU16LE(cut16(profile.getSegmentCount()));
  for (const Pulsara::TApplicationRateProfileSegment& segment : profile.segments()) {
    out.putU16LE(segment.getFirst());
    out.putU16LE(segment.getLast());
    out.putU32LE(segment.getFirstRate());
    out.putU32LE(segment.getLastRate());
  }
  return out;
}

bool TApplRateProfileRequest::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setApplRateProfile, payload.size())) return false;
  TReader in(payload, 2);
  const uint16_t n = in.u16();
  if (!in.ok()) return false;
  Pulsara::TApplicationRateProfile rebuilt;
  for (uint32_t i = 0; i < n && in.fits(12); ++i) {
    const uint16_t first = in.u16();
    const uint16_t last = in.u16();
    const uint32_t firstRate = in.u32();
    rebuilt.setApplRate(first, last, firstRate, in.u32());
  }
  profile = rebuilt;
  return true;
}

TData TPwmProfileRequest::encode() const {
  TData out;
  out.putU8LE(0);
  out.putU8LE(0);
  out.putU16LE(cut16(profile.getSegmentCount()));
  for (const Pulsara::TPwmRangeSegment& segment : profile.segments()) {
    out.putU16LE(segment.getFirst());
    out.putU16LE(segment.getLast());
    out.putU16LE(segment.getFirstPwm());
    out.putU16LE(segment.getLastPwm());
  }
  return out;
}

bool TPwmProfileRequest::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setPwmProfile, payload.size())) return false;
  TReader in(payload, 2);
  const uint16_t n = in.u16();
  if (!in.ok()) return false;
  Pulsara::TPwmRangeProfile rebuilt;
  for (uint32_t i = 0; i < n && in.fits(8); ++i) {
    const uint16_t first = in.u16();
    const uint16_t last = in.u16();
    const uint16_t pwmFirst = in.u16();
    rebuilt.appendSegment(Pulsara::TPwmRangeSegment(first, last, pwmFirst, in.u16()));
  }
  profile = rebuilt;
  return true;
}

TData TVehicleSpeed::encode() const {
  TData out;
  out.putU16LE(speed);
  out.putU8LE(reverse ? 1 : 0);
  return out;
}

bool TVehicleSpeed::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setVehicleSpeed, payload.size())) return false;
  TReader in(payload);
  const uint16_t s = in.u16();
  const uint8_t r = in.u8();
  if (!in.ok()) return false;
  speed = s;
  reverse = r != 0;
  return true;
}

TData TBackgroundSpray::encode() const {
  TData out;
  out.putU16LE(level);
  out.putU8LE(enable);
  return out;
}

bool TBackgroundSpray::decode(const TData& payload) {
  // Read with the clamping readers: a field beyond the payload is 0.
  level = payload.getU16LE(0);
  enable = payload.getU8LE(2);
  return true;
}

TData TIgnoreAlarm::encode() const {
  TData out;
  out.putU16LE(alarm);
  out.putU8LE(flag);
  out.putU16LE(id);
  return out;
}

bool TIgnoreAlarm::decode(const TData& payload) {
  if (!lengthAccepted(Msg::ignoreAlarm, payload.size())) return false;
  TReader in(payload);
  const uint16_t a = in.u16();
  const uint8_t f = in.u8();
  const uint16_t i = in.u16();
  if (!in.ok()) return false;
  alarm = a;
  flag = f;
  id = i;
  return true;
}

TData TBoomNetworkConfig::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU8LE(network);
  const uint8_t n = cut8(kinds.size());
  out.putU8LE(n);
  for (uint32_t i = 0; i < n; ++i) out.putU8LE(kinds[i]);
  return out;
}

bool TBoomNetworkConfig::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setBoomNetworkConfig, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint8_t net = in.u8();
  const uint8_t n = in.u8();
  if (!in.fits(n)) return false;
  std::vector<NetworkDeviceKind> read;
  for (uint32_t i = 0; i < n; ++i) read.push_back(static_cast<NetworkDeviceKind>(in.u8()));
  boom = b;
  network = net;
  kinds.swap(read);
  return true;
}

TData TPlatformDeviceConfig::encode() const {
  TData out;
  const uint8_t n = cut8(kinds.size());
  out.putU8LE(n);
  for (uint32_t i = 0; i < n; ++i) out.putU8LE(kinds[i]);
  return out;
}

bool TPlatformDeviceConfig::decode(const TData& payload) {
  if (!lengthAccepted(Msg::setPlatformDeviceConfig, payload.size())) return false;
  TReader in(payload);
  const uint8_t n = in.u8();
  if (!in.fits(n)) return false;
  std::vector<PlatformDeviceKind> read;
  for (uint32_t i = 0; i < n; ++i) read.push_back(static_cast<PlatformDeviceKind>(in.u8()));
  kinds.swap(read);
  return true;
}

// ---- Reports ----

TData TBoomConfiguration::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU16LE(locations);
  out.putU16LE(sections);
  return out;
}

bool TBoomConfiguration::decode(const TData& payload) {
  if (!lengthAccepted(Msg::BoomConfiguration, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t l = in.u16();
  const uint16_t s = in.u16();
  if (!in.ok()) return false;
  boom = b;
  locations = l;
  sections = s;
  return true;
}

TData TModuleAndDriverData::encode() const {
  const uint16_t nModules = cut16(modules.size());
  const uint16_t nDrivers = cut16(drivers.size());
  TData out;
  out.reserve(5 + 7u * (nModules + nDrivers));
  out.putU8LE(boom);
  out.putU16LE(nModules);
  out.putU16LE(nDrivers);
  auto put = [&](const TDiagEntry& entry) {
    out.putU8LE(7);
    out.putU16LE(entry.id);
    out.putU32LE(entry.value);
  };
  for (uint32_t i = 0; i < nModules; ++i) put(modules[i]);
  for (uint32_t i = 0; i < nDrivers; ++i) put(drivers[i]);
  return out;
}

bool TModuleAndDriverData::decode(const TData& payload) {
  if (!lengthAccepted(Msg::PulsaraModuleAndDriverData, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t nModules = in.u16();
  const uint16_t nDrivers = in.u16();
  if (!in.ok()) return false;
  std::vector<TDiagEntry> readModules;
  std::vector<TDiagEntry> readDrivers;
  for (uint32_t i = 0; i < static_cast<uint32_t>(nModules) + nDrivers; ++i) {
    const uint32_t start = in.position();
    const uint8_t length = in.u8();
    if (!in.ok() || length > in.remaining() + 1) return false;  // announced records beyond the data
    if (length >= 7) {
      TDiagEntry entry;
      entry.id = in.u16();
      entry.value = in.u32();
      (i < nModules ? readModules : readDrivers).push_back(entry);
    }
    in.skipTo(start + length);
  }
  if (!in.ok()) return false;
  boom = b;
  modules.swap(readModules);
  drivers.swap(readDrivers);
  return true;
}

TData TSingleModuleAndDriverData::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU16LE(module.id);
  out.putU32LE(module.value);
  out.putU16LE(driver.id);
  out.putU32LE(driver.value);
  return out;
}

bool TSingleModuleAndDriverData::decode(const TData& payload) {
  if (!lengthAccepted(Msg::SinglePulsaraModuleAndDriverData, payload.size())) return false;
  TReader in(payload);
  TSingleModuleAndDriverData read;
  read.boom = in.u8();
  read.module.id = in.u16();
  read.module.value = in.u32();
  read.driver.id = in.u16();
  read.driver.value = in.u32();
  if (!in.ok()) return false;
  *this = read;
  return true;
}

TData TModuleAndDriverInfo::encode() const {
  const uint16_t nModules = cut16(modules.size());
  const uint16_t nDrivers = cut16(drivers.size());
  TData out;
  out.putU8LE(boom);
  out.putU16LE(nModules);
  out.putU16LE(nDrivers);
  for (uint32_t i = 0; i < nModules; ++i) {
    const Pulsara::TModuleInfo& module = modules[i];
    const std::string boot = module.getBootVersion().substr(0, kMaxVersionText);
    const std::string appl = module.getApplVersion().substr(0, kMaxVersionText);
    // The length byte counts the whole record: the driver list is cut so that it fits.
    const std::size_t fixed = 11 + boot.size() + appl.size();
    const std::size_t k = std::min<std::size_t>(module.getDrivers().size(), (kMaxRecordLength - fixed) / 2);
    out.putU8LE(static_cast<uint8_t>(fixed + 2 * k));
    out.putU16LE(module.getId());
    out.putU8LE(module.getNetwork());
    out.putU8LE(static_cast<uint8_t>(module.getNumber()));
    out.putU8LE(sourceAddressToWire(module.getSourceAddress()));
    out.putU8LE(static_cast<uint8_t>(module.getVersionExtra()));
    out.putU8LE(static_cast<uint8_t>(module.getStatus()));
    out.putString8(boot);
    out.putString8(appl);
    out.putU8LE(static_cast<uint8_t>(k));
    for (std::size_t d = 0; d < k; ++d) out.putU16LE(module.getDrivers()[d]);
  }
  for (uint32_t i = 0; i < nDrivers; ++i) {
    const Pulsara::TDriverInfo& driver = drivers[i];
    out.putU8LE(10);
    out.putU16LE(driver.getId());
    out.putU16LE(driver.getModuleId());
    out.putU16LE(driver.getLocation());
    out.putU8LE(static_cast<uint8_t>(driver.getLocationInModule()));
    out.putU8LE(driver.getLetter());
    out.putU8LE(sourceAddressToWire(driver.getSourceAddress()));
  }
  return out;
}

namespace {

// One module record of 1014 that starts at the reader's position with length byte `length` (>= 7).
// Every field must end inside the record; the record may stop after any whole field before the
// driver list. False for a record whose fields pass its length (a wrapped length byte, say).
bool readModuleRecord(const TData& payload, uint32_t start, uint32_t length, Pulsara::TModuleInfo& module) {
  TReader record(payload, start + 1);
  const uint32_t end = start + length;
  auto inside = [&](uint32_t bytes) { return record.position() + bytes <= end; };
  module.setId(record.u16());
  module.setNetwork(record.u8());
  module.setNumber(record.u8());
  module.setSourceAddress(sourceAddressFromWire(record.u8()));
  module.setVersionExtra(record.u8());
  if (record.position() == end) return record.ok();
  module.setStatus(record.u8());
  if (record.position() == end) return record.ok();
  for (int text = 0; text < 2; ++text) {
    if (!inside(1) || !inside(1 + static_cast<uint32_t>(payload.getU8LE(static_cast<int32_t>(record.position())))))
      return false;
    const std::string version = record.text();
    if (text == 0) module.setBootVersion(version);
    else module.setApplVersion(version);
    if (record.position() == end) return record.ok();
  }
  const uint8_t k = record.u8();
  if (!record.ok() || !inside(2u * k) || record.position() + 2u * k != end) return false;
  for (uint32_t position = 1; position <= k; ++position) module.setDriverId(position, record.u16());
  return record.ok();
}

}  // namespace

bool TModuleAndDriverInfo::decode(const TData& payload) {
  if (!lengthAccepted(Msg::PulsaraModuleAndDriverInfo, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t nModules = in.u16();
  const uint16_t nDrivers = in.u16();
  if (!in.ok()) return false;
  std::vector<Pulsara::TModuleInfo> readModules;
  std::vector<Pulsara::TDriverInfo> readDrivers;
  for (uint32_t i = 0; i < static_cast<uint32_t>(nModules) + nDrivers; ++i) {
    const uint32_t start = in.position();
    const uint8_t length = in.u8();
    if (!in.ok() || length > in.remaining() + 1) return false;
    if (i < nModules && length >= 7) {
      Pulsara::TModuleInfo module;
      if (!readModuleRecord(payload, start, length, module)) return false;
      readModules.push_back(module);
    } else if (i >= nModules && length >= 10) {
      TReader record(payload, start + 1);
      Pulsara::TDriverInfo driver;
      driver.setId(record.u16());
      driver.setModuleId(record.u16());
      driver.setLocation(record.u16());
      driver.setLocationInModule(record.u8());
      driver.setLetter(record.u8());
      driver.setSourceAddress(sourceAddressFromWire(record.u8()));
      readDrivers.push_back(driver);
    }
    in.skipTo(start + length);
  }
  if (!in.ok()) return false;
  boom = b;
  modules.swap(readModules);
  drivers.swap(readDrivers);
  return true;
}

TData TBoomInterfaceVersions::encode() const {
  TData out;
  out.putU8LE(boom);
  const uint8_t n = cut8(versions.size());
  out.putU8LE(n);
  for (uint32_t i = 0; i < n; ++i) putText(out, versions[i], kMaxVersionText);
  return out;
}

bool TBoomInterfaceVersions::decode(const TData& payload) {
  if (!lengthAccepted(Msg::BoomInterfaceVersion, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint8_t n = in.u8();
  std::vector<std::string> read;
  for (uint32_t i = 0; i < n && in.ok(); ++i) read.push_back(in.text());
  if (!in.ok()) return false;
  boom = b;
  versions.swap(read);
  return true;
}

TData TLocationsPerSection::encode() const {
  TData out;
  const uint16_t n = cut16(locations.size());
  out.putU8LE(boom);
  out.putU16LE(n);
  for (uint32_t i = 0; i < n; ++i) out.putU8LE(static_cast<uint8_t>(locations[i]));
  return out;
}

bool TLocationsPerSection::decode(const TData& payload) {
  if (!lengthAccepted(Msg::LocationsPrSection, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t n = in.u16();
  if (!in.fits(n)) return false;
  std::vector<uint16_t> read;
  read.reserve(n);
  for (uint32_t i = 0; i < n; ++i) read.push_back(in.u8());
  boom = b;
  locations.swap(read);
  return true;
}

TActualPwmProfile TActualPwmProfile::fromProfile(uint8_t boom, const Pulsara::TPwmRangeProfile& profile) {
  TActualPwmProfile wire;
  wire.boom = boom;
  for (const Pulsara::TPwmRangeSegment& segment : profile.segments()) {
    wire.ranges.push_back({segment.getFirst(), segment.getLast(), segment.getFirstPwm(), segment.getLastPwm()});
    if (segment.getLimitState() != Pulsara::TPwmRangeSegment::kInsideWindow)
      wire.limits.push_back({segment.getFirst(), segment.getLast(),
                             static_cast<uint8_t>(segment.getLimitState() == Pulsara::TPwmRangeSegment::kAtLowerLimit ? 0 : 1)});
  }
  return wire;
}

TData TActualPwmProfile::encode() const {
  TData out;
  const uint16_t r = cut16(ranges.size());
  const uint16_t m = cut16(limits.size());
  out.putU8LE(boom);
  out.putU16LE(r);
  for (uint32_t i = 0; i < r; ++i) {
    out.putU16LE(ranges[i].first);
    out.putU16LE(ranges[i].last);
    out.putU16LE(ranges[i].pwmFirst);
    out.putU16LE(ranges[i].pwmLast);
  }
  out.putU16LE(m);
  for (uint32_t i = 0; i < m; ++i) {
    out.putU16LE(limits[i].first);
    out.putU16LE(limits[i].last);
    out.putU8LE(limits[i].limit);
  }
  return out;
}

bool TActualPwmProfile::decode(const TData& payload) {
  if (!lengthAccepted(Msg::ActualPwmProfile, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t r = in.u16();
  if (!in.fits(8u * r)) return false;
  std::vector<TPwmRange> readRanges(r);
  for (TPwmRange& range : readRanges) {
    range.first = in.u16();
    range.last = in.u16();
    range.pwmFirst = in.u16();
    range.pwmLast = in.u16();
  }
  std::vector<TPwmLimit> readLimits;
  if (in.remaining() > 0) {
    const uint16_t m = in.u16();
    if (!in.fits(5u * m)) return false;
    readLimits.resize(m);
    for (TPwmLimit& limit : readLimits) {
      limit.first = in.u16();
      limit.last = in.u16();
      limit.limit = in.u8();
    }
  }
  boom = b;
  ranges.swap(readRanges);
  limits.swap(readLimits);
  return true;
}

TData TAxes::encode(uint16_t id) const {
  TData out;
  out.putU8LE(boom);
  const int count = id == Msg::ActualAngularRate ? 4 : 3;
  for (int i = 0; i < count; ++i) out.putU16LE(static_cast<uint16_t>(axes[i]));
  return out;
}

bool TAxes::decode(uint16_t id, const TData& payload) {
  if (!lengthAccepted(id, payload.size())) return false;
  TReader in(payload);
  TAxes read;
  read.boom = in.u8();
  const int count = id == Msg::ActualAngularRate ? 4 : 3;
  for (int i = 0; i < count; ++i) read.axes[i] = in.i16();
  if (!in.ok()) return false;
  *this = read;
  return true;
}

TData TSectionStatus::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU16LE(sectionCount);
  const uint32_t n = wordCount(sectionCount);
  for (uint32_t w = 0; w < n; ++w) {
    if (w < words.size()) {
      out.putU32LE(words[w]);
      continue;
    }
    uint32_t word = 0;
    for (uint32_t s = 0; s < 16; ++s)
      word |= (w * 16 + s < sectionCount ? kUnknown : kBeyond) << (2 * s);
    out.putU32LE(word);
  }
  return out;
}

bool TSectionStatus::decode(const TData& payload) {
  if (!lengthAccepted(Msg::SectionStatus, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t count = in.u16();
  const uint32_t n = wordCount(count);
  if (!in.fits(4 * n)) return false;
  std::vector<uint32_t> read(n);
  for (uint32_t& word : read) word = in.u32();
  boom = b;
  sectionCount = count;
  words.swap(read);
  return true;
}

TData TAlarmStatus::encode() const {
  TData out;
  out.putU8LE(boom);
  out.putU16LE(alarm);
  out.putU8LE(flags);
  if (hasId()) {
    out.putU16LE(id);
    if (hasValue()) out.putU32LE(value);
  }
  return out;
}

bool TAlarmStatus::decode(const TData& payload) {
  if (!lengthAccepted(Msg::AlarmStatus, payload.size())) return false;
  TReader in(payload);
  TAlarmStatus read;
  read.boom = in.u8();
  read.alarm = in.u16();
  read.flags = in.u8();
  if (payload.size() >= 6) read.id = in.u16();
  if (payload.size() >= 10) read.value = in.u32();
  if (!in.ok()) return false;
  *this = read;
  return true;
}

TUploadProgress& TUploadProgress::operator+=(const TUploadProgress& other) {
  filesUploaded = static_cast<uint8_t>(filesUploaded + other.filesUploaded);
  filesTotal = static_cast<uint8_t>(filesTotal + other.filesTotal);
  failedUploads = static_cast<uint8_t>(failedUploads + other.failedUploads);
  bytesSent += other.bytesSent;
  bytesTotal += other.bytesTotal;
  finished = finished && other.finished;
  progress = bytesTotal == 0 ? 0 : static_cast<uint16_t>(static_cast<uint64_t>(bytesSent) * 1000 / bytesTotal);
  return *this;
}

bool TUploadProgress::operator==(const TUploadProgress& other) const {
  return progress == other.progress && filesUploaded == other.filesUploaded && filesTotal == other.filesTotal &&
         failedUploads == other.failedUploads && bytesSent == other.bytesSent && bytesTotal == other.bytesTotal &&
         finished == other.finished;
}

TData TDriverUploadProgress::encode() const {
  TData out;
  const uint8_t n = cut8(networks.size());
  out.putU8LE(boom);
  out.putU8LE(n);
  for (uint32_t i = 0; i < n; ++i) {
    const TUploadProgress& entry = networks[i];
    out.putU16LE(entry.progress);
    out.putU8LE(entry.filesUploaded);
    out.putU8LE(entry.filesTotal);
    out.putU8LE(entry.failedUploads);
    out.putU32LE(entry.bytesSent);
    out.putU32LE(entry.bytesTotal);
    out.putU8LE(entry.finished ? 1 : 0);
  }
  return out;
}

bool TDriverUploadProgress::decode(const TData& payload) {
  if (!lengthAccepted(Msg::DriverUploadProgress, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint8_t n = in.u8();
  if (!in.fits(TUploadProgress::kWireSize * n)) return false;
  std::vector<TUploadProgress> read(n);
  for (TUploadProgress& entry : read) {
    entry.progress = in.u16();
    entry.filesUploaded = in.u8();
    entry.filesTotal = in.u8();
    entry.failedUploads = in.u8();
    entry.bytesSent = in.u32();
    entry.bytesTotal = in.u32();
    entry.finished = in.u8() != 0;
  }
  boom = b;
  networks.swap(read);
  return true;
}

TData TActualApplRateProfile::encode() const {
  TData out;
  out.putU8LE(boom);
  const uint16_t n = cut16(profile.getSegmentCount());
  out.putU16LE(n);
  for (uint32_t i = 0; i < n; ++i) {
    const Pulsara::TApplicationRateProfileSegment& segment = profile.segments()[i];
    out.putU16LE(segment.getFirst());
    out.putU16LE(segment.getLast());
    out.putU32LE(segment.getFirstRate());
    out.putU32LE(segment.getLastRate());
  }
  return out;
}

bool TActualApplRateProfile::decode(const TData& payload) {
  if (!lengthAccepted(Msg::ActualApplRateProfile, payload.size())) return false;
  TReader in(payload);
  const uint8_t b = in.u8();
  const uint16_t n = in.u16();
  if (!in.fits(12u * n)) return false;
  Pulsara::TApplicationRateProfile rebuilt;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t first = in.u16();
    const uint16_t last = in.u16();
    const uint32_t firstRate = in.u32();
    rebuilt.setApplRate(first, last, firstRate, in.u32());
  }
  boom = b;
  profile = rebuilt;
  return true;
}

TData TRecordTypes::encode() const {
  TData out;
  const uint8_t n = cut8(names.size());
  out.putU8LE(n);
  for (uint32_t i = 0; i < n; ++i) out.putString8(names[i]);
  return out;
}

bool TRecordTypes::decode(const TData& payload) {
  if (!lengthAccepted(Msg::DebugLogRecordTypes, payload.size())) return false;
  TReader in(payload);
  const uint8_t n = in.u8();
  stdlibHelpers::TStringList read;
  for (uint32_t i = 0; i < n && in.ok(); ++i) read.push_back(in.text());
  if (!in.ok()) return false;
  names.swap(read);
  return true;
}

TData TDebugLogCounters::encode() const {
  TData out;
  out.putU16LE(static_cast<uint16_t>(files));
  out.putU16LE(static_cast<uint16_t>(maximum));
  out.putU16LE(static_cast<uint16_t>(newest));
  out.putU8LE(movable ? 1 : 0);
  return out;
}

bool TDebugLogCounters::decode(const TData& payload) {
  if (!lengthAccepted(Msg::DebugLogCounters, payload.size())) return false;
  TReader in(payload);
  TDebugLogCounters read;
  read.files = in.u16();
  read.maximum = in.u16();
  read.newest = in.u16();
  read.movable = in.u8() != 0;
  if (!in.ok()) return false;
  *this = read;
  return true;
}

}  // namespace Dunmere
