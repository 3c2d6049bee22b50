// The check of a foreign copy of the configuration file: its lines, keys and values.
#include "implment/pulsara/src/config/configfileCheck.h"

#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/settings/foreignSettings.h"
#include "base/src/text/stringHelpers.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/config/configfileKeys.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {

using configkey::TForm;

constexpr const char* kCategory = "cconfigfile";
// "/dev/" and at most this many letters, digits and underscores.
constexpr std::size_t kMaxDeviceNameLength = 32;

bool oneOf(const std::string& value, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (value == word) return true;
  return false;
}

// A serial device as the controller service names it: "ttyO1", "/dev/ttyUSB0" and the like.
bool isDeviceName(const std::string& value) {
  const std::string name = stdlibHelpers::startsWith(value, "/dev/") ? value.substr(5) : value;
  if (name.empty() || name.size() > kMaxDeviceNameLength) return false;
  for (const char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return true;
}

// Empty when the value has the form, otherwise what the form is.
std::string formRefusal(TForm form, const std::string& value) {
  switch (form) {
    case TForm::LogDevice:
      if (oneOf(value, {"none", "stdout"}) || isDeviceName(value)) return {};
      return "the value must be none, stdout or a serial device name";
    case TForm::NetworkList:
      if (configfileNetworkListAccepted(value)) return {};
      return "the value must be a comma list of PX, BIM1, BIM2, IOM, ARS and off naming at most " +
             std::to_string(kConfigfileMaxNetworkDevices) + " devices";
    case TForm::PlatformList:
      if (configfilePlatformTokensKnown(value)) return {};
      return "the value must be a comma list of ADC and off";
    case TForm::Switch:
      if (oneOf(value, {"enabled", "disabled", "off"})) return {};
      return "the value must be enabled, disabled or off";
    case TForm::OnOff:
      if (oneOf(value, {"on", "off"})) return {};
      return "the value must be on or off";
    case TForm::TrueFalse:
      if (oneOf(value, {"true", "false"})) return {};
      return "the value must be true or false";
    case TForm::ManCode:
      if (configfileManufacturerCode(value) >= 0) return {};
      return "the value must be a manufacturer code from 0 to 2047";
    case TForm::IpAddress:
      if (configfileIpAddressAccepted(value)) return {};
      return "the value must be dhcp or address[;gateway[;netmask]]";
  }
  return "the value has no known form";
}

const configkey::TKey* findKey(const std::string& name) {
  for (const configkey::TKey& key : configkey::kKeys)
    if (name == key.name) return &key;
  return nullptr;
}

// The check of a copy: the configuration's keys with values of their form, in the unnamed
// section; a foreign copy may also remove a key of the configuration.
TForeignCheck checkOf(bool foreign) {
  TForeignCheck check;
  check.category = kCategory;
  check.logPrefix = foreign ? "configfile merge" : "configfile check";
  check.removalsAllowed = foreign;
  check.refusal = [](const TForeignEntry& entry) -> std::string {
    if (entry.remove) return findKey(entry.key) != nullptr ? std::string() : "removes a key the configuration does not have";
    return configfileRefusal(entry.key, entry.value);
  };
  return check;
}

}  // namespace

std::string configfileRefusal(const std::string& key, const std::string& value) {
  const configkey::TKey* known = findKey(key);
  if (known == nullptr) return "not a key of the configuration";
  if (value.empty()) return "no value";
  return formRefusal(known->form, value);
}

std::size_t configfileMergeForeign(TIniFile& working, const std::string& path) {
  const TForeignResult result = foreignSettingsRead(path, checkOf(true));
  for (const TForeignEntry& entry : result.entries) {
    if (entry.remove) working.deleteKey(std::string(), entry.key);
    else working.setValue(entry.key, entry.value);
  }
  return result.refused;
}

std::size_t configfileCheckWorkingCopy(const std::string& path) {
  if (!filefunc::fileExists(path)) return 0;
  const TForeignResult result = foreignSettingsRead(path, checkOf(false));
  if (!result.read && !result.tooLarge) return 0;
  if (result.refused == 0 && !result.markRemoved) return 0;
  // Written again from the lines taken alone, in the ini file's own form.
  TIniFile checked("");
  for (const TForeignEntry& entry : result.entries) checked.setValue(entry.key, entry.value);
  const bool saved = checked.saveFile(path);
  CDEBUG_STREAM(LEV_WARNING, kCategory,
                "configfile check: " << path << (saved ? " written again" : " could not be written again")
                                     << " with its settings alone (" << result.refused << " lines left out)");
  return result.refused;
}

std::string configfilePrintable(const std::string& text, std::size_t maximum) {
  return foreignSettingsPrintable(text, maximum);
}
