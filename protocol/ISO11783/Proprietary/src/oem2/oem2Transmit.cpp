// The OEM2 server's transmit functions: the byte layout of every message it sends, chosen by the
// message id of a transmit order. Each builds its message in a buffer of its own and releases the
// server mutex before sending, so that several may run at once on different threads.
#include <cmath>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

namespace {
const char kCategory[] = "cIsoFriendlyOem2Server";
const char kNlsCategory[] = "cIsoFriendlyOem2ServerNLS";

using TMessage = std::vector<uint8_t>;

void put16(TMessage& m, uint32_t value) {
  m.push_back(static_cast<uint8_t>(value >> 8));
  m.push_back(static_cast<uint8_t>(value));
}

void put32(TMessage& m, uint32_t value) {
  put16(m, value >> 16);
  put16(m, value);
}

// A profile value as the 16-bit field carries it: truncated, negative values as 0.
uint16_t profileValue(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return 0xFFFF;
  return static_cast<uint16_t>(static_cast<uint32_t>(value));
}

// Thousandths of the reference rate, truncated; 0 without a reference.
uint32_t rateLevel(uint32_t rate, uint32_t reference) {
  if (reference == 0) return 0;
  const double level = static_cast<double>(rate) * 1000.0 / static_cast<double>(reference);
  return level >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(level);
}
}  // namespace

bool Oem2Server::transmitMsg(const TTxMsg& order) {
  const uint16_t d = order.destination;
  switch (order.messageId) {
    case Oem2::InterfaceModuleVersion: return sendInterfaceModuleVersion(d);
    case Oem2::DriverModuleSoftwareVersion: return sendDriverModuleSoftwareVersion(d);
    case Oem2::InterfaceModuleBootVersion: return sendInterfaceModuleBootVersion(d);
    case Oem2::DriverModuleBootSoftwareVersion: return sendDriverModuleBootSoftwareVersion(d);
    case Oem2::PXSerialNumberPart1: return sendPXSerialNumberPart1(d);
    case Oem2::PXSerialNumberPart2: return sendPXSerialNumberPart2(d);
    case Oem2::OperatingMode: return sendOperatingMode(d);
    case Oem2::ActualPressureTx: return sendActualPressure(d);
    case Oem2::SystemStatus: return sendSystemStatus(d);
    case Oem2::ErrorInformation: return sendErrorInformation(d);
    case Oem2::ActualPWM: return sendActualPWM(d);
    case Oem2::ActualPwmProfile: return sendActualPwmProfile(d);
    case Oem2::ActualAngularRateTx: return sendActualAngularRate(d);
    case Oem2::ActualAngularRatePerAxisTx: return sendActualAngularRatePerAxis(d);
    case Oem2::ActualApplicationRateTx: return sendActualApplicationRate(d);
    case Oem2::FlowRate: return sendFlowRate(d);
    case Oem2::SolenoidVoltsAmps: return sendSolenoidVoltsAmps(d);
    case Oem2::SolenoidInfo: return sendSolenoidInfo(d);
    case Oem2::DriverUploadProgress: return sendDriverUploadProgress(d);
    case Oem2::Capabilities: return sendCapabilities(d);
    case Oem2::BoomConfigurationResponse: return sendBoomConfigurationResponse(d);
    case Oem2::RateAdjust: return sendRateAdjust(d);
    case Oem2::NozzleLocationStatus:
    case Oem2::CompressedNozzleLocationStatus: return sendNozzleLocationStatus(d);
    default: return Common::transmitMsg(order);
  }
}

bool Oem2Server::sendVersion(uint16_t destination, uint8_t id, const char* text, const uint8_t (&bytes)[3]) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "%s%u", text, static_cast<unsigned>(destination));
  TMessage m{id};
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m.insert(m.end(), bytes, bytes + 3);
  }
  return sendMessage(destination, m);
}

bool Oem2Server::sendInterfaceModuleVersion(uint16_t destination) {
  return sendVersion(destination, Oem2::InterfaceModuleVersion, "Send interface module version: ",
                     m_interfaceModuleVersion);
}

bool Oem2Server::sendInterfaceModuleBootVersion(uint16_t destination) {
  return sendVersion(destination, Oem2::InterfaceModuleBootVersion, "Send interface module boot version: ",
                     m_interfaceModuleBootVersion);
}

// The message id, then size bytes of the buffer; bytes it does not hold go out as 0, and nothing
// is read beyond what it holds.
bool Oem2Server::sendBuffer(uint16_t destination, uint8_t id, const TByteBuffer& buffer, uint32_t size) {
  TMessage m{id};
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    for (uint32_t i = 0; i < size; ++i) m.push_back(i < buffer.size() ? buffer[i] : 0);
  }
  return sendMessage(destination, m);
}

bool Oem2Server::sendDriverModuleSoftwareVersion(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send driver module SW version: %u", static_cast<unsigned>(destination));
  return sendBuffer(destination, Oem2::DriverModuleSoftwareVersion, m_driverModuleVersion, 6);
}

bool Oem2Server::sendDriverModuleBootSoftwareVersion(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send driver module boot SW version: %u", static_cast<unsigned>(destination));
  return sendBuffer(destination, Oem2::DriverModuleBootSoftwareVersion, m_driverModuleBootVersion, 6);
}

bool Oem2Server::sendSerialPart(uint16_t destination, uint8_t id, uint32_t first, const char* text) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "%s%u", text, static_cast<unsigned>(destination));
  TMessage m{id};
  uint32_t size;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    size = m_serialNumber.size();
    if (size == kSerialNumberSize) m.insert(m.end(), m_serialNumber.begin() + first, m_serialNumber.begin() + first + 7);
  }
  if (size != kSerialNumberSize) {
    CDEBUG_LOGF(LEV_WARNING, kCategory, "Wrong size of serial number - expected 14 but got %u", size);
    return false;
  }
  return sendMessage(destination, m);
}

bool Oem2Server::sendPXSerialNumberPart1(uint16_t destination) {
  return sendSerialPart(destination, Oem2::PXSerialNumberPart1, 0, "Send PX serial number part 1: ");
}

bool Oem2Server::sendPXSerialNumberPart2(uint16_t destination) {
  return sendSerialPart(destination, Oem2::PXSerialNumberPart2, 7, "Send PX serial number part 2: ");
}

bool Oem2Server::sendOperatingMode(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send operating mode: %u", static_cast<unsigned>(destination));
  return sendMessage(destination, {Oem2::OperatingMode, m_operatingMode.load()});
}

bool Oem2Server::sendActualPressure(uint16_t destination) {
  TMessage m{Oem2::ActualPressureTx};
  // Rounded to the nearest tenth, in 64 bits so that the top of the range does not wrap.
  put32(m, static_cast<uint32_t>((static_cast<uint64_t>(m_txActualPressure.load()) + 5) / 10));
  return sendMessage(destination, m);
}

bool Oem2Server::sendSystemStatus(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send system status: %u", static_cast<unsigned>(destination));
  return sendMessage(destination, {Oem2::SystemStatus, m_driversDetected.load(), m_solenoidsDetected.load(), 0xFF,
                                   m_activeErrors.load(), m_ignoredErrors.load(), 0xFF, 0x00});
}

bool Oem2Server::sendErrorInformation(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send error info: %u", static_cast<unsigned>(destination));
  return sendBuffer(destination, Oem2::ErrorInformation, m_errorInfo, 7);
}

bool Oem2Server::sendActualPWM(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send PWM: %u", static_cast<unsigned>(destination));
  TMessage m{Oem2::ActualPWM};
  put16(m, m_actualPwm.load());
  return sendMessage(destination, m);
}

bool Oem2Server::sendActualPwmProfile(uint16_t destination) {
  TValueProfile profile;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    profile = m_actualPwmProfile;
  }
  bool all = true;
  for (std::size_t i = 0; i < profile.sectionCount(); ++i) {
    const TValueProfile::TSection s = profile.sectionByIndex(i);
    TMessage m{Oem2::ActualPwmProfile, static_cast<uint8_t>(s.getStart()), static_cast<uint8_t>(s.getEnd())};
    put16(m, profileValue(s.getStartValue()));
    put16(m, profileValue(s.getEndValue()));
    all = sendMessage(destination, m) && all;
  }
  return all;
}

bool Oem2Server::sendActualAngularRate(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send Angular rate: %u", static_cast<unsigned>(destination));
  TMessage m{Oem2::ActualAngularRateTx};
  put16(m, static_cast<uint16_t>(m_angularRate.load()));
  return sendMessage(destination, m);
}

bool Oem2Server::sendActualAngularRatePerAxis(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send Angular rate per axis: %u", static_cast<unsigned>(destination));
  TMessage m{Oem2::ActualAngularRatePerAxisTx};
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    for (const int16_t v : {m_angularRateX.load(), m_angularRateY.load(), m_angularRateZ.load()})
      put16(m, static_cast<uint16_t>(v));
  }
  return sendMessage(destination, m);
}

std::vector<std::vector<uint8_t>> Oem2Server::encodeApplicationRate(const Pulsara::TApplicationRateProfile& profile) {
  const uint32_t reference = profile.getMaxRate();
  std::vector<uint16_t> words;
  for (const Pulsara::TApplicationRateProfileSegment& segment : profile.segments()) {
    if (!segment.isValid()) continue;
    uint32_t left = static_cast<uint32_t>(segment.getLast()) - segment.getFirst() + 1;
    uint32_t p = segment.getFirst();
    while (left > 0) {
      const uint32_t c = left < 63 ? left : 63;
      const uint32_t q = p + c - 1;
      const uint32_t a = segment.getRateAt(static_cast<uint16_t>(p));
      const uint32_t b = segment.getRateAt(static_cast<uint16_t>(q));
      if (a == b) {
        words.push_back(static_cast<uint16_t>(c << 10 | (rateLevel(a, reference) & 0x3FF)));
      } else {
        words.push_back(static_cast<uint16_t>(rateLevel(a, reference) & 0x3FF));  // a ramp's start
        words.push_back(static_cast<uint16_t>(c << 10 | (rateLevel(b, reference) & 0x3FF)));
      }
      p += c;
      left -= c;
    }
  }
  std::vector<TMessage> messages;
  TMessage first{Oem2::ActualApplicationRateTx,
                 static_cast<uint8_t>((words.size() > 1 ? 1 : 0) | (profile.getSegmentCount() & 0x1F) << 3)};
  put32(first, reference);
  put16(first, words.empty() ? 0 : words[0]);
  messages.push_back(first);
  for (std::size_t i = 1; i < words.size(); i += 3) {
    TMessage part{Oem2::ActualApplicationRatePart,
                  static_cast<uint8_t>((i + 3 < words.size() ? 1 : 0) | (i & 0x1F) << 3)};
    for (std::size_t k = i; k < i + 3 && k < words.size(); ++k) put16(part, words[k]);
    messages.push_back(part);
  }
  return messages;
}

bool Oem2Server::sendActualApplicationRate(uint16_t destination) {
  Pulsara::TApplicationRateProfile profile;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    profile = m_actualApplicationRate;
  }
  bool all = true;
  for (const TMessage& m : encodeApplicationRate(profile)) all = sendMessage(destination, m) && all;
  return all;
}

bool Oem2Server::sendFlowRate(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send Flow Rate: %u", static_cast<unsigned>(destination));
  TMessage m{Oem2::FlowRate};
  put32(m, m_txFlowRate.load());
  return sendMessage(destination, m);
}

bool Oem2Server::sendSolenoidVoltsAmps(uint16_t destination) {
  TByteBuffer copy;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    copy = m_solenoidVoltsAmps;
  }
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send solenoid volts/amps: %u sI=%u V=%u A=%u mI=%u",
              static_cast<unsigned>(destination), copy.getU8LE(0), copy.getU16(1), copy.getU16(3), copy.getU8LE(5));
  return sendBuffer(destination, Oem2::SolenoidVoltsAmps, copy, 6);
}

bool Oem2Server::sendSolenoidInfo(uint16_t destination) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send solenoid info: %u", static_cast<unsigned>(destination));
  return sendBuffer(destination, Oem2::SolenoidInfo, m_solenoidInfo, 4);
}

bool Oem2Server::sendDriverUploadProgress(uint16_t destination) {
  TByteBuffer copy;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    copy = m_driverUploadProgress;
  }
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send driver upload progress: %u oP=%u mU=%u tM=%u mF=%u",
              static_cast<unsigned>(destination), copy.getU16(0), copy.getU8LE(2), copy.getU8LE(3), copy.getU8LE(4));
  return sendBuffer(destination, Oem2::DriverUploadProgress, copy, 5);
}

bool Oem2Server::sendCapabilities(uint16_t destination) {
  const uint8_t sections = m_maxSections, rates = m_maxRates, options = m_capabilityOptions;
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send Capabilities maxSections=: %u maxRates=%u capOptions=%u to:%u", sections,
              rates, options, static_cast<unsigned>(destination));
  return sendMessage(destination, {Oem2::Capabilities, sections, rates, options});
}

bool Oem2Server::sendBoomConfigurationResponse(uint16_t destination) {
  const uint8_t code = m_boomConfigErrorCode;
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send Boom Configuration Response errorCode=: %u to:%u", code,
              static_cast<unsigned>(destination));
  return sendMessage(destination, {Oem2::BoomConfigurationResponse, code});
}

bool Oem2Server::sendRateAdjust(uint16_t destination) {
  const uint16_t value = m_rateAdjust;
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Send Rate adjust=: %u to:%u", value, static_cast<unsigned>(destination));
  TMessage m{Oem2::RateAdjust};
  put16(m, value);
  return sendMessage(destination, m);
}

bool Oem2Server::useCompressedLocationStatus(uint32_t runCount, uint32_t plainStatusByteCount) {
  const uint32_t compressed = runCount <= 2 ? 1 : 1 + (runCount - 2 + 2) / 3;
  const uint32_t plain = (plainStatusByteCount + 5) / 6;
  return compressed < plain;
}

Oem2Server::TLocationStatusMessages Oem2Server::encodeLocationStatus(uint16_t count, const BitArray& status,
                                                                     bool plainWanted, bool compressedWanted) {
  TLocationStatusMessages out;
  if (!plainWanted && !compressedWanted) return out;
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; i += 8) bytes.push_back(static_cast<uint8_t>(status.getBits(i, 8)));
  out.plainStatusByteCount = static_cast<uint32_t>(bytes.size());
  if (compressedWanted) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // first location (from 1), locations
    for (uint32_t k = 0; k < count; ++k) {
      if (!status.get(k)) continue;
      if (!runs.empty() && runs.back().first + runs.back().second == k + 1) {
        ++runs.back().second;
      } else {
        runs.emplace_back(k + 1, 1);
      }
    }
    out.runCount = static_cast<uint32_t>(runs.size());
    // Location numbers travel in 8 bits: above 255 locations only the plain form can say it.
    out.compressed = count <= 255 && useCompressedLocationStatus(out.runCount, out.plainStatusByteCount);
    if (out.compressed) {
      auto run = [&runs](TMessage& m, std::size_t j) {
        m.push_back(static_cast<uint8_t>(runs[j].first));
        m.push_back(static_cast<uint8_t>(runs[j].second));
      };
      TMessage first{Oem2::CompressedNozzleLocationStatus, static_cast<uint8_t>(runs.size() > 2 ? 1 : 0),
                     static_cast<uint8_t>(count)};
      if (runs.empty()) {
        first.push_back(0);
        first.push_back(0);
      } else {
        run(first, 0);
      }
      if (runs.size() >= 2) run(first, 1);
      out.messages.push_back(first);
      for (std::size_t j = 2; j < runs.size(); j += 3) {
        TMessage part{Oem2::CompressedNozzleLocationStatusPart,
                      static_cast<uint8_t>((j + 3 < runs.size() ? 1 : 0) | (j & 0x1F) << 3)};
        for (std::size_t k = j; k < j + 3 && k < runs.size(); ++k) run(part, k);
        out.messages.push_back(part);
      }
      return out;
    }
  }
  for (std::size_t i = 0; i < bytes.size(); i += 6) {
    TMessage m{Oem2::NozzleLocationStatus, static_cast<uint8_t>(i / 6)};
    for (std::size_t k = i; k < i + 6 && k < bytes.size(); ++k) m.push_back(bytes[k]);
    out.messages.push_back(m);
  }
  return out;
}

bool Oem2Server::sendNozzleLocationStatus(uint16_t destination) {
  m_plainStatusByteCount = 0;
  m_runCount = 0;
  const uint8_t plainType = m_locationStatusRequestType;
  const uint8_t compressedType = m_compressedLocationStatusRequestType;
  CDEBUG_LOGF(LEV_DEBUG, kNlsCategory, "sendNozzleLocationStatus RqNLS= %u RqCNLS=%u", plainType, compressedType);
  TLocationStatusMessages encoded;
  std::string hex;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    encoded = encodeLocationStatus(m_locationCount, m_locationStatus, plainType != 0, compressedType != 0);
    if (Cdebug::getInstance().isEnabled(kNlsCategory, LEV_DEBUG)) hex = m_locationStatus.toHexString();
  }
  m_plainStatusByteCount = encoded.plainStatusByteCount;
  m_runCount = encoded.runCount;
  if (compressedType != 0)
    CDEBUG_LOGF(LEV_DEBUG, kNlsCategory, "sendNozzleLocationStatus UseCNLS=%d", encoded.compressed ? 1 : 0);
  bool all = true;
  for (const TMessage& m : encoded.messages) all = sendMessage(destination, m) && all;
  const bool sent = !encoded.messages.empty();
  CDEBUG_LOGF(LEV_DEBUG, kNlsCategory, "Send Nozzle Location Status=: %s to:%u r=%d allMsgsSend=%d", hex.c_str(),
              static_cast<unsigned>(destination), sent ? 1 : 0, all ? 1 : 0);
  return sent && all;
}

}  // namespace IsoFriendly
