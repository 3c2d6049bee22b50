// The test OEM controller's codec: request names, message building and the decoder of every
// message the bridge sends, each with the length of its table row.
#include "sim/oem/oemCodec.h"

#include "protocol/ISO11783/Proprietary/src/oem2/oem2ResetGuard.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

namespace SimOem {

namespace {

const std::map<uint8_t, std::string>& requestNames() {
  static const std::map<uint8_t, std::string> names = {
      {0x00, "RequestVersionInfo"},
      {0x01, "RequestDriverVersionInfo"},
      {0x03, "RequestSolenoidVoltsAmps"},
      {0x04, "RequestNextError"},
      {0x05, "RequestIgnorError"},
      {0x06, "RequestResetErrors"},
      {0x07, "RequestSolenoidInfo"},
      {0x0A, "RequestActualPwmDutyCycleProfile"},
      {0x0B, "RequestActualAngularRate"},
      {0x0C, "RequestActualAngularRatePerAxis"},
      {0x0D, "RequestActualApplicationRate"},
      {0x0E, "RequestCapabilities"},
      {0x10, "SetOperatingMode"},
      {0x11, "SetTargetPressure"},
      {0x13, "SetTargetPWM_HiRes"},
      {0x15, "ResetDriverBus"},
      {0x18, "SetExtendedBoomStatus"},
      {0x1A, "ResetGyroscope"},
      {0x1B, "SetTargetApplicationRate"},
      {0x1C, "SetTargetApplicationRate2"},
      {0x1E, "SetIndividualPWM"},
      {0x1F, "SetIndividualRate"},
      {0x20, "SetMaxSensorPressure"},
      {0x23, "SetPWMFrequency"},
      {0x28, "SetPressureModeFineGain"},
      {0x29, "SetPressureModeCoarseGain"},
      {0x2C, "SetControlHoldDelay"},
      {0x2D, "SetJumpPointPressure"},
      {0x2E, "SetMinimumPWMpercent"},
      {0x32, "SetVoltsAmpsLimits"},
      {0x38, "SetBoomConfiguration"},
      {0x39, "SetBoomConfiguration2"},
      {0x3A, "SetNozzleSpacing"},
      {0x3B, "SetEcuOrientation"},
      {0x3C, "SetNozzleCompensationMode"},
      {0x3D, "SetBackgroundSpray"},
      {0x43, "SetAbsoluteMaxRate"},
      {0x44, "SetRefPressureAndFlow"},
      {0x50, "ActualVehicleSpeed"},
      {0x51, "ActualFlowRate"},
      {0x52, "ActualPressure"},
      {0x60, "RequestFlowRate"},
      {0x61, "RequestPXSerialNumber"},
      {0x62, "RequestNozzleLocationStatus"},
      {0x63, "RequestCompressedNozzleLocationStatus"},
      {0x80, "KeepAlive"},
  };
  return names;
}

uint32_t u16(const Bytes& d, std::size_t at) { return static_cast<uint32_t>(d[at] << 8 | d[at + 1]); }
int32_t s16(const Bytes& d, std::size_t at) { return static_cast<int16_t>(u16(d, at)); }
uint32_t u32(const Bytes& d, std::size_t at) { return u16(d, at) << 16 | u16(d, at + 2); }

std::string hex2(uint32_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v);
  return text;
}

// Appends "key=value".
struct TFields {
  std::ostringstream out;
  template <typename T>
  TFields& add(const char* key, T value) {
    if (out.tellp() > 0) out << ' ';
    out << key << '=' << value;
    return *this;
  }
};

// "first/count" runs of two bytes from position at.
std::string runsOf(const Bytes& d, std::size_t at) {
  std::string text;
  for (std::size_t i = at; i + 1 < d.size(); i += 2) {
    if (!text.empty()) text += ',';
    text += std::to_string(d[i]) + "/" + std::to_string(d[i + 1]);
  }
  return text;
}

std::string wordsOf(const Bytes& d, std::size_t at) {
  std::string text;
  for (std::size_t i = at; i + 1 < d.size(); i += 2) {
    if (!text.empty()) text += ',';
    char w[8];
    std::snprintf(w, sizeof w, "%04X", u16(d, i));
    text += w;
  }
  return text;
}

struct TRow {
  const char* name;
  std::vector<std::size_t> lengths;  // allowed lengths; {a, 0, b} means a..b
};

const std::map<uint8_t, TRow>& bridgeRows() {
  static const std::map<uint8_t, TRow> rows = {
      {0x00, {"InterfaceModuleVersion", {4}}},
      {0x01, {"DriverModuleSoftwareVersion", {7}}},
      {0x02, {"InterfaceModuleBootVersion", {4}}},
      {0x03, {"DriverModuleBootSoftwareVersion", {7}}},
      {0x04, {"PXSerialNumberPart1", {8}}},
      {0x05, {"PXSerialNumberPart2", {8}}},
      {0x10, {"OperatingMode", {2}}},
      {0x12, {"ActualPressure", {5}}},
      {0x14, {"SystemStatus", {8}}},
      {0x15, {"ErrorInformation", {8}}},
      {0x16, {"ActualPWM", {3}}},
      {0x1A, {"ActualPwmProfile", {7}}},
      {0x1B, {"ActualAngularRate", {3}}},
      {0x1C, {"ActualAngularRatePerAxis", {7}}},
      {0x1D, {"ActualApplicationRate", {8}}},
      {0x1E, {"ActualApplicationRate2", {4, 6, 8}}},
      {0x1F, {"FlowRate", {5}}},
      {0x25, {"SolenoidVoltsAmps", {7}}},
      {0x26, {"SolenoidInfo", {5}}},
      {0x30, {"DriverUploadProgress", {6}}},
      {0x41, {"Capabilities", {4}}},
      {0x42, {"BoomConfigurationResponse", {2}}},
      {0x44, {"RateAdjust", {3}}},
      {0x45, {"NozzleLocationStatus", {3, 0, 8}}},
      {0x46, {"CompressedNozzleLocationStatus", {5, 7}}},
      {0x47, {"CompressedNozzleLocationStatus2", {4, 6, 8}}},
  };
  return rows;
}

bool lengthAllowed(const TRow& row, std::size_t length) {
  const std::vector<std::size_t>& l = row.lengths;
  if (l.size() == 3 && l[1] == 0) return length >= l[0] && length <= l[2];
  for (const std::size_t n : l)
    if (n == length) return true;
  return false;
}

std::string versionFields(const Bytes& d) {
  TFields f;
  f.add("major", static_cast<int>(d[1])).add("minor", static_cast<int>(d[2]));
  f.add("letter", d[3] >= 0x20 && d[3] < 0x7F ? std::string(1, static_cast<char>(d[3])) : hex2(d[3]));
  return f.out.str();
}

std::string driverVersionFields(const Bytes& d) {
  TFields f;
  f.add("dN", int(d[1])).add("vMa", int(d[2])).add("vMi", int(d[3])).add("vTC", int(d[4]));
  f.add("hwId", int(d[5])).add("dT", int(d[6]));
  return f.out.str();
}

}  // namespace

std::string hexOf(const Bytes& data) {
  std::string text;
  char b[4];
  for (const uint8_t v : data) {
    std::snprintf(b, sizeof b, "%02X", v);
    if (!text.empty()) text += ' ';
    text += b;
  }
  return text;
}

std::string TDecoded::text() const { return name + (valid ? (fields.empty() ? "" : " " + fields) : " BAD " + problem); }

TDecoded decodeFromBridge(const Bytes& d) {
  TDecoded r;
  if (d.empty()) {
    r.name = "Empty";
    r.problem = "no data bytes";
    return r;
  }
  r.id = d[0];
  const auto row = bridgeRows().find(r.id);
  if (row == bridgeRows().end()) {
    r.name = "Unknown" + hex2(r.id);
    r.problem = "no such message";
    return r;
  }
  r.name = row->second.name;
  if (!lengthAllowed(row->second, d.size())) {
    r.problem = "length " + std::to_string(d.size());
    return r;
  }
  TFields f;
  switch (r.id) {
    case 0x00:
    case 0x02: f.out << versionFields(d); break;
    case 0x01:
    case 0x03: f.out << driverVersionFields(d); break;
    case 0x04:
    case 0x05: f.add("text", std::string(d.begin() + 1, d.end())); break;
    case 0x10: f.add("mode", int(d[1])); break;
    case 0x12: f.add("pressure", u32(d, 1)); break;
    case 0x14:
      if (d[3] != 0xFF || d[6] != 0xFF || d[7] != 0x00) {
        r.problem = "fixed bytes " + hexOf(Bytes{d[3], d[6], d[7]});
        return r;
      }
      f.add("drivers", int(d[1])).add("solenoids", int(d[2])).add("active", int(d[4])).add("ignored", int(d[5]));
      break;
    case 0x15: f.add("code", int(d[1])).add("details", hexOf(Bytes(d.begin() + 2, d.end()))); break;
    case 0x16: f.add("pwm", u16(d, 1)); break;
    case 0x1A:
      f.add("first", int(d[1])).add("last", int(d[2])).add("firstValue", u16(d, 3)).add("lastValue", u16(d, 5));
      break;
    case 0x1B: f.add("rate", s16(d, 1)); break;
    case 0x1C: f.add("x", s16(d, 1)).add("y", s16(d, 3)).add("z", s16(d, 5)); break;
    case 0x1D:
      if ((d[1] & 0x06) != 0) {
        r.problem = "control bits 1-2 set";
        return r;
      }
      f.add("more", d[1] & 1).add("segments", d[1] >> 3).add("reference", u32(d, 2)).add("words", wordsOf(d, 6));
      break;
    case 0x1E:
    case 0x47:
      f.add("more", d[1] & 1).add("index", d[1] >> 3);
      if (r.id == 0x1E) {
        f.add("words", wordsOf(d, 2));
      } else {
        f.add("runs", runsOf(d, 2));
      }
      break;
    case 0x1F: f.add("flow", u32(d, 1)); break;
    case 0x25: f.add("solenoid", int(d[1])).add("volts", u16(d, 2)).add("amps", u16(d, 4)).add("driver", int(d[6])); break;
    case 0x26: f.add("sN", int(d[1])).add("dN", int(d[2])).add("dON", int(d[3])).add("dOC", int(d[4])); break;
    case 0x30: f.add("oP", u16(d, 1)).add("mU", int(d[3])).add("tM", int(d[4])).add("mF", int(d[5])); break;
    case 0x41: f.add("maxSections", int(d[1])).add("maxRates", int(d[2])).add("options", hex2(d[3])); break;
    case 0x42: f.add("error", int(d[1])); break;
    case 0x44: f.add("rateAdjust", u16(d, 1)); break;
    case 0x45: f.add("index", int(d[1])).add("status", hexOf(Bytes(d.begin() + 2, d.end()))); break;
    case 0x46:
      if (d[1] > 1) {
        r.problem = "more flag " + std::to_string(d[1]);
        return r;
      }
      f.add("more", int(d[1])).add("locations", int(d[2])).add("runs", runsOf(d, 3));
      break;
    default: break;
  }
  r.fields = f.out.str();
  r.valid = true;
  return r;
}

int requestId(const std::string& name) {
  for (const auto& entry : requestNames())
    if (entry.second == name) return entry.first;
  return -1;
}

std::string requestName(uint8_t id) {
  const auto found = requestNames().find(id);
  return found != requestNames().end() ? found->second : "Unknown" + hex2(id);
}

Bytes resetDriverBusGuard() {
  return Bytes(std::begin(IsoFriendly::Oem2::kResetDriverBusGuard), std::end(IsoFriendly::Oem2::kResetDriverBusGuard));
}

bool buildMessage(const std::vector<std::string>& words, Bytes& out, std::string* error) {
  out.clear();
  // A ResetDriverBus without bytes of its own carries the guard.
  if (words.size() == 1 && words[0] == "ResetDriverBus") {
    out.push_back(0x15);
    const Bytes guard = resetDriverBusGuard();
    out.insert(out.end(), guard.begin(), guard.end());
    return true;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (i == 0) {
      const int id = requestId(w);
      if (id >= 0) {
        out.push_back(static_cast<uint8_t>(id));
        continue;
      }
    }
    std::string number = w;
    int width = 1;
    bool isSigned = false;
    if (w.compare(0, 4, "u16:") == 0 || w.compare(0, 4, "s16:") == 0) {
      width = 2;
      isSigned = w[0] == 's';
      number = w.substr(4);
    } else if (w.compare(0, 4, "u32:") == 0) {
      width = 4;
      number = w.substr(4);
    }
    char* end = nullptr;
    const long long v = std::strtoll(number.c_str(), &end, 0);
    const long long high = width == 1 ? 0xFF : width == 2 ? (isSigned ? 0x7FFF : 0xFFFF) : 0xFFFFFFFFLL;
    const long long low = isSigned ? -0x8000 : 0;
    if (number.empty() || end == nullptr || *end != '\0' || v < low || v > high) {
      if (error != nullptr) *error = "not a byte, request name or value: " + w;
      return false;
    }
    const uint32_t value = static_cast<uint32_t>(v);
    for (int b = width - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(value >> (8 * b)));
  }
  return true;
}

namespace {

bool number(const std::string& text, long long low, long long high, long long& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

bool partsFail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// "A" or "A-B", "A:B" or "A-B:C-D" into numbers within 0..high; the separators must match.
bool valuesOf(const std::string& text, const std::string& separators, long long high, std::vector<long long>& out) {
  out.clear();
  std::size_t at = 0;
  for (std::size_t i = 0; i <= separators.size(); ++i) {
    const std::size_t end = i < separators.size() ? text.find(separators[i], at) : text.size();
    if (end == std::string::npos) return false;
    const std::string piece = text.substr(at, end - at);
    char* stop = nullptr;
    const long long v = std::strtoll(piece.c_str(), &stop, 0);
    if (piece.empty() || *stop != '\0' || v < 0 || v > high) return false;
    out.push_back(v);
    at = end + 1;
  }
  return true;
}

void putU16(Bytes& b, long long v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// The parts of a set, and how to mark a part as the completing one or not.
struct TSet {
  std::vector<Bytes> parts;
  // Sets or clears the "more parts follow" marking of part i.
  std::function<void(Bytes&, std::size_t i, bool more)> mark;
};

bool boomParts(const std::vector<std::string>& v, TSet& set, std::string* error) {
  long long sections = 0, nozzles = 0;
  if (v.size() < 2 || !number(v[0], 0, 255, sections) || !number(v[1], 0, 255, nozzles))
    return partsFail(error, "boom SECTIONS NOZZLES [FIRST-LAST:NOZZLES]...");
  std::vector<Bytes> triples;
  std::vector<long long> t;
  for (std::size_t i = 2; i < v.size(); ++i) {
    if (!valuesOf(v[i], "-:", 255, t)) return partsFail(error, "not FIRST-LAST:NOZZLES: " + v[i]);
    triples.push_back({static_cast<uint8_t>(t[0]), static_cast<uint8_t>(t[1]), static_cast<uint8_t>(t[2])});
  }
  Bytes first = {0x38, 0, static_cast<uint8_t>(sections), static_cast<uint8_t>(nozzles)};
  std::size_t next = 0;
  if (!triples.empty()) {
    first.insert(first.end(), triples[0].begin(), triples[0].end());
    next = 1;
  }
  set.parts.push_back(first);
  // The part's index in bits 2 to 7 of its control byte, which the bridge does not read.
  for (uint8_t index = 1; next < triples.size(); ++index) {
    Bytes part = {0x39, static_cast<uint8_t>(index << 2)};
    for (int k = 0; k < 2 && next < triples.size(); ++k, ++next) {
      part.insert(part.end(), triples[next].begin(), triples[next].end());
    }
    set.parts.push_back(part);
  }
  set.mark = [](Bytes& b, std::size_t, bool more) { b[1] = static_cast<uint8_t>((b[1] & ~0x03) | (more ? 1 : 0)); };
  return true;
}

bool rateParts(const std::vector<std::string>& v, TSet& set, std::string* error) {
  long long reference = 0;
  if (v.empty() || !number(v[0], 0, 0xFFFFFFFFLL, reference))
    return partsFail(error, "rates REFERENCE [NOZZLES:THOUSANDTHS]...");
  std::vector<long long> words, w;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (!valuesOf(v[i], ":", 1023, w) || w[0] > 63) return partsFail(error, "not NOZZLES:THOUSANDTHS: " + v[i]);
    words.push_back(w[0] << 10 | w[1]);
  }
  Bytes first = {0x1B, 0};
  for (int b = 3; b >= 0; --b) first.push_back(static_cast<uint8_t>(reference >> (8 * b)));
  putU16(first, words.empty() ? 0 : words[0]);
  set.parts.push_back(first);
  for (std::size_t next = 1, index = 1; next < words.size(); ++index) {
    if (index > 31) return partsFail(error, "more words than 32 parts hold");
    Bytes part = {0x1C, static_cast<uint8_t>(index << 3)};
    for (int k = 0; k < 3 && next < words.size(); ++k, ++next) putU16(part, words[next]);
    set.parts.push_back(part);
  }
  set.mark = [](Bytes& b, std::size_t, bool more) { b[1] = static_cast<uint8_t>((b[1] & ~0x03) | (more ? 1 : 0)); };
  return true;
}

bool rangeParts(uint8_t id, const std::vector<std::string>& v, TSet& set, std::string* error) {
  std::vector<long long> r;
  for (const std::string& word : v) {
    if (!valuesOf(word, "-:-", 0xFFFF, r) || r[0] > 255 || r[1] > 255)
      return partsFail(error, "not FIRST-LAST:AT_FIRST-AT_LAST: " + word);
    Bytes part = {id, 0, static_cast<uint8_t>(r[0]), static_cast<uint8_t>(r[1])};
    putU16(part, r[2]);
    putU16(part, r[3]);
    set.parts.push_back(part);
  }
  if (set.parts.empty()) return partsFail(error, "no range");
  // The part type: 0 the only part, 1 the first, 2 the last, 3 one in the middle.
  const std::size_t count = set.parts.size();
  set.mark = [count](Bytes& b, std::size_t i, bool more) {
    const bool first = i == 0;
    const bool ends = !more && i + 1 == count;
    b[1] = static_cast<uint8_t>(first ? (ends ? 0 : 1) : (ends ? 2 : 3));
  };
  return true;
}

}  // namespace

bool buildParts(const std::vector<std::string>& words, std::vector<Bytes>& parts, std::string* error) {
  parts.clear();
  if (words.empty()) return partsFail(error, "no kind of set");
  std::vector<std::string> values(words.begin() + 1, words.end());
  std::string fault;
  if (!values.empty() && (values.back() == "nolast" || values.back() == "nofirst" || values.back() == "order")) {
    fault = values.back();
    values.pop_back();
  }
  TSet set;
  const std::string& kind = words[0];
  bool built = false;
  if (kind == "boom") built = boomParts(values, set, error);
  else if (kind == "rates") built = rateParts(values, set, error);
  else if (kind == "pwm") built = rangeParts(0x1E, values, set, error);
  else if (kind == "irate") built = rangeParts(0x1F, values, set, error);
  else return partsFail(error, "not a kind of set: " + kind);
  if (!built) return false;
  const std::size_t count = set.parts.size();
  for (std::size_t i = 0; i < count; ++i) set.mark(set.parts[i], i, i + 1 < count || fault == "nolast");
  if ((fault == "nofirst" || fault == "order") && count < 2) return partsFail(error, fault + " needs two parts");
  if (fault == "nofirst") set.parts.erase(set.parts.begin());
  if (fault == "order") std::swap(set.parts[count - 1], set.parts[count - 2]);
  parts = set.parts;
  return true;
}

}  // namespace SimOem
