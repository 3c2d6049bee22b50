// The nozzle-system configuration file "pulsara.conf": reading, applying and writing back its keys.
#include "implment/pulsara/src/config/configfile.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "base/src/text/stringHelpers.h"
#include "implment/pulsara/src/config/configfileCheck.h"
#include "implment/pulsara/src/config/configfileKeys.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {

constexpr const char* kFileName = "pulsara.conf";
constexpr const char* kCategory = "cconfigfile";
// An ini line holds at most 1024 characters.
constexpr std::size_t kPrintedBytes = 1024;
std::atomic<int32_t> gEventPriority{2};
// The highest ISO 11783 manufacturer code (an 11-bit field of the NAME).
constexpr unsigned long kMaxManufacturerCode = 2047;

using namespace configkey;

struct TConfigState {
  TConfigfileEvents events;
  std::string regulationLogDevice = "none";
  std::string nozzleVelocityCompensationLogDevice = "none";
  std::string gyroLogDevice = "none";
  std::string accelerometerLogDevice = "none";
  std::string spotSprayLogDevice = "none";
  std::vector<NetworkDeviceKind> networkLeft;
  std::vector<NetworkDeviceKind> networkRight;
  std::vector<PlatformDeviceKind> platformDevices;
  int32_t acceptManCode = -1;
  std::string path;
  std::string mergePath;
  bool firstPathUse = true;
  bool firstMergePathUse = true;
};

TConfigState& state() {
  static TConfigState configState;
  return configState;
}

void post(uint32_t event, uint32_t parameter) {
  if (event != 0) eventPost(gEventPriority.load(), event, parameter);
}

uint32_t flag(const std::string& value) { return value == "enabled" ? 1 : 0; }

// The log-device keys in the order of the key table, with their caches and requests.
struct TLogDeviceKey {
  const char* key;
  std::string TConfigState::*cache;
  void (Dunmere::DunmereClient::*request)(const std::string&);
};
const TLogDeviceKey kLogDeviceKeys[] = {
    {kRegulationLogDevice, &TConfigState::regulationLogDevice, &Dunmere::DunmereClient::setRegulationLogDevice},
    {kNozzleVelocityCompensationLogDevice, &TConfigState::nozzleVelocityCompensationLogDevice,
     &Dunmere::DunmereClient::setNozzleVelocityCompensationLogDevice},
    {kGyroLogDevice, &TConfigState::gyroLogDevice, &Dunmere::DunmereClient::setGyroDataLogDevice},
    {kAccelerometerLogDevice, &TConfigState::accelerometerLogDevice,
     &Dunmere::DunmereClient::setAccelerometerLogDevice},
    {kSpotSprayLogDevice, &TConfigState::spotSprayLogDevice, &Dunmere::DunmereClient::setSpotSprayLogDevice},
};

void applyKey(const std::string& key, const std::string& value) {
  TConfigState& s = state();
  for (const TLogDeviceKey& logKey : kLogDeviceKeys) {
    if (key != logKey.key) continue;
    s.*logKey.cache = value;
    (dunmereClientObj().*logKey.request)(value);
    return;
  }
  if (key == kNetworkLeft || key == kNetworkRight) {
    const bool left = key == kNetworkLeft;
    std::vector<NetworkDeviceKind>& list = left ? s.networkLeft : s.networkRight;
    list = configfileParseNetwork(value);
    dunmereClientObj().setBoomNetworkConfig(left ? 1 : 2, list, 0);
  } else if (key == kPlatformDevices) {
    s.platformDevices = configfileParsePlatformDevices(value);
    dunmereClientObj().setPlatformDeviceConfig(s.platformDevices);
  } else if (key == kDemoMode) {
    post(s.events.demoMode, flag(value));
  } else if (key == kSolenoidNotOpen) {
    post(s.events.solenoidNotOpenMode, flag(value));
  } else if (key == kRateAdjust) {
    post(s.events.enableRateAdjust, flag(value));
  } else if (key == kSpotSpray) {
    post(s.events.enableSpotSpray, flag(value));
  } else if (key == kAcceptManCode) {
    s.acceptManCode = configfileManufacturerCode(value);
    post(s.events.acceptManCode, 0);
  } else if (key == kKeepFlow) {
    if (value == "true") dunmereClientObj().setKeepFlow(1);
    else if (value == "false") dunmereClientObj().setKeepFlow(0);
  } else if (key == kOnlyUsePid) {
    post(s.events.onlyUsePid, value == "on" ? 1 : 0);
  } else if (key == kIpAddress) {
    configfileSetupNetwork(value);
  } else if (key == kPellworthNozzles) {
    post(s.events.enablePellworthNozzles, flag(value));
  } else if (key == kEngineeringKeyDebugLog) {
    post(s.events.enableDebugLog, flag(value));
  }
}

template <typename Kind>
using TTokens = std::vector<std::pair<const char*, Kind>>;

const TTokens<NetworkDeviceKind>& networkTokens() {
  static const TTokens<NetworkDeviceKind> tokens = {{"PX", Dunmere::NetworkDeviceNozzleHarness},
                                                    {"BIM1", Dunmere::NetworkDeviceBoomInterface1},
                                                    {"BIM2", Dunmere::NetworkDeviceBoomInterface2},
                                                    {"IOM", Dunmere::NetworkDeviceInputOutput},
                                                    {"ARS", Dunmere::NetworkDeviceAngularRate}};
  return tokens;
}

const TTokens<PlatformDeviceKind>& platformTokens() {
  static const TTokens<PlatformDeviceKind> tokens = {{"ADC", Dunmere::PlatformDeviceAdc}};
  return tokens;
}

std::vector<std::string> deviceTokens(const std::string& value) {
  std::vector<std::string> tokens;
  for (const std::string& raw : stringSplit(value, ','))
    tokens.push_back(stdlibHelpers::trim(stdlibHelpers::trim(raw, ' '), '\t'));
  return tokens;
}

template <typename Kind>
std::vector<Kind> parseDevices(const std::string& value, const TTokens<Kind>& tokens) {
  std::vector<Kind> kinds;
  for (const std::string& token : deviceTokens(value)) {
    if (token == "off") return {};
    for (const auto& known : tokens)
      if (token == known.first) kinds.push_back(known.second);
  }
  return kinds;
}

template <typename Kind>
bool devicesKnown(const std::string& value, const TTokens<Kind>& tokens) {
  for (const std::string& token : deviceTokens(value)) {
    bool known = token == "off";
    for (const auto& device : tokens) known = known || token == device.first;
    if (!known) return false;
  }
  return true;
}

}  // namespace

void configfileSetEvents(const TConfigfileEvents& events) { state().events = events; }

void configfileResetForTest() {
  state() = TConfigState{};
  gEventPriority.store(2);
}

void configfileSetEventPriority(int32_t priority) {
  if (priority >= 0 && priority < kEventPriorityLevels) gEventPriority.store(priority);
}

int32_t configfileEventPriority() { return gEventPriority.load(); }

void configfileUpdate(TIniFile& ini, bool changedOnly) {
  const std::vector<std::string> keys = changedOnly ? ini.getChangedKeys(std::string()) : ini.getKeys(std::string());
  for (const std::string& key : keys) {
    const std::string value = ini.getValue(key);
    std::ostringstream line;
    // The working copy may hold what an earlier import let in: the line stays printable.
    line << "configfile update: '" << configfilePrintable(key, kPrintedBytes) << "' -> '"
         << configfilePrintable(value, kPrintedBytes) << "'\n";
    std::cout << line.str() << std::flush;
    applyKey(key, value);
  }
}

void configfileUpdateAll() {
  const std::string path = configfileGetPath();
  std::cout << "configfileUpdateAll() " + path + "\n" << std::flush;
  // The working copy is checked as a foreign copy is: a line that is not a setting of the
  // configuration (a damaged file, an older import) is logged and taken out before anything is
  // applied.
  configfileCheckWorkingCopy(path);
  TIniFile ini(path);
  configfileUpdate(ini, false);
}

bool setConfigString(const std::string& key, const std::string& value) {
  CDEBUG_STREAM(LEV_DEBUG, kCategory, key << " = " << value);
  TIniFile ini(configfileGetPath());
  ini.setValue(key, value);
  configfileUpdate(ini, true);
  const bool saved = ini.saveFile(std::string());
  CDEBUG_LOG(LEV_DEBUG, kCategory, saved ? "succeeded" : "failed");
  return saved;
}

void configfileResetLogDevices() {
  for (const TLogDeviceKey& logKey : kLogDeviceKeys) setConfigString(logKey.key, "none");
}

std::string configfileGetPath() {
  TConfigState& s = state();
  if (s.path.empty()) s.path = combinePath(clStorageCfgDir(), kFileName);
  if (s.firstPathUse) {
    s.firstPathUse = false;
    if (!filefunc::fileExists(s.path)) {
      filefunc::directoryCreate(clStorageCfgDir());
      filefunc::fileCopyNoOverwrite(s.path, combinePath(clCfgDir(), kFileName));
    }
  }
  return s.path;
}

std::string configfileGetMergePath() {
  TConfigState& s = state();
  if (s.firstMergePathUse) {
    s.firstMergePathUse = false;
    filefunc::directoryCreate(clStorageDataDir());
    s.mergePath = combinePath(clStorageDataDir(), "merge.conf.");
  }
  return s.mergePath;
}

std::vector<NetworkDeviceKind> configfileGetNetwork(bool left) { return left ? state().networkLeft : state().networkRight; }
std::vector<PlatformDeviceKind> configfileGetPlatformDevices() { return state().platformDevices; }
int configfileGetAcceptManCode() { return state().acceptManCode; }
std::string configfileGetRegulationLogDevice() { return state().regulationLogDevice; }
std::string configfileGetNozzleVelocityCompensationLogDevice() { return state().nozzleVelocityCompensationLogDevice; }
std::string configfileGetGyroLogDevice() { return state().gyroLogDevice; }
std::string configfileGetAccelerometerLogDevice() { return state().accelerometerLogDevice; }
std::string configfileGetSpotSprayLogDevice() { return state().spotSprayLogDevice; }

bool configfileHasLogDevice() {
  for (const TLogDeviceKey& logKey : kLogDeviceKeys)
    if (state().*logKey.cache != "none") return true;
  return false;
}

std::vector<NetworkDeviceKind> configfileParseNetwork(const std::string& value) {
  return parseDevices(value, networkTokens());
}

std::vector<PlatformDeviceKind> configfileParsePlatformDevices(const std::string& value) {
  return parseDevices(value, platformTokens());
}

bool configfileNetworkTokensKnown(const std::string& value) { return devicesKnown(value, networkTokens()); }

bool configfileNetworkListAccepted(const std::string& value) {
  if (!configfileNetworkTokensKnown(value)) return false;
  std::size_t devices = 0;
  for (const std::string& token : deviceTokens(value))
    if (token != "off") ++devices;
  return devices <= kConfigfileMaxNetworkDevices;
}
bool configfilePlatformTokensKnown(const std::string& value) { return devicesKnown(value, platformTokens()); }

int32_t configfileManufacturerCode(const std::string& value) {
  if (!isAllDigits(value) || value.size() > 4) return -1;
  const unsigned long code = std::stoul(value);
  return code <= kMaxManufacturerCode ? static_cast<int32_t>(code) : -1;
}

std::vector<std::string> stringSplitEx(const std::string& text, const std::string& delimiter, bool wholeDelimiter,
                                       TSplitLimit limit) {
  std::vector<std::string> fields;
  if (delimiter.empty()) return {text};
  std::size_t start = 0;
  for (;;) {
    const std::size_t hit = wholeDelimiter ? text.find(delimiter, start) : text.find_first_of(delimiter, start);
    if (hit == std::string::npos) {
      if (start < text.size() || fields.empty()) fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, hit - start));
    start = hit + (wholeDelimiter ? delimiter.size() : 1);
    if (limit.first && fields.size() >= limit.second) {
      if (start < text.size()) fields.push_back(text.substr(start));
      return fields;
    }
  }
}

bool isAllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string isoNameToString(uint64_t name) {
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(name >> 32), static_cast<unsigned>(name & 0xFFFFFFFFu));
  return text;
}
