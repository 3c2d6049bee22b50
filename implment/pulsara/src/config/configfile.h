// The nozzle-system configuration file "pulsara.conf": installer settings applied to the controller
// service, to the application (as events) and to the terminal's Ethernet interface.
//
// The working copy lives in the storage config folder; the copy delivered with the software (the
// application config folder) is put there when it is missing. All keys are in the unnamed section.
// Applying a key keeps its value in this module's cache, sends the matching Dunmere request
// through the process-wide client, posts an event of the program's table, or rewrites the eth0
// stanza of the network configuration. Used from one thread (the application's event thread or
// start-up): the module has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/src/settings/iniFile.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"

using NetworkDeviceKind = Dunmere::NetworkDeviceKind;
using PlatformDeviceKind = Dunmere::PlatformDeviceKind;

// The program's event numbers for the keys that post one (0: the key posts nothing); the defaults
// are the terminal program's. All are posted with the module's priority; the flag keys post 1 for
// "enabled" and 0 otherwise.
struct TConfigfileEvents {
  uint32_t demoMode = 179;                // "demo mode"
  uint32_t solenoidNotOpenMode = 181;     // "solenoid not open"
  uint32_t enableRateAdjust = 182;        // "rate adj"
  uint32_t enableSpotSpray = 183;         // "spot spray"
  uint32_t acceptManCode = 184;           // "accept man code", parameter 0
  uint32_t onlyUsePid = 185;              // "only use pid", 1 for "on"
  uint32_t enablePellworthNozzles = 186;  // "pellworth nozzles"
  uint32_t enableDebugLog = 187;          // "engineering key debug log"
};
void configfileSetEvents(const TConfigfileEvents& events);
// Back to the defaults of a program that has just started: no key read, the working copy not yet
// looked for, the module's own events at the default priority.
void configfileResetForTest();
// The priority (0..2, default 2) of the events of the configuration file and of its import from
// now on; another value changes nothing.
void configfileSetEventPriority(int32_t priority);
int32_t configfileEventPriority();

// Checks the working copy (refused lines are logged and the file written again without them),
// then applies every key of it.
void configfileUpdateAll();
// Sets one key of the working copy, applies it when its value changed and saves the file;
// returns whether the save succeeded (nothing to save counts as success).
bool setConfigString(const std::string& key, const std::string& value);
// Sets the five log-device keys to "none".
void configfileResetLogDevices();
// The common apply step: every key of the unnamed section, or only those marked changed.
void configfileUpdate(TIniFile& ini, bool changedOnly);

// The working copy's path; the first call copies the delivered file there when it is missing.
std::string configfileGetPath();
// The path prefix "merge.conf." in the storage data folder, which the first call creates.
std::string configfileGetMergePath();

std::vector<NetworkDeviceKind> configfileGetNetwork(bool left);
std::vector<PlatformDeviceKind> configfileGetPlatformDevices();
// The accepted ISO 11783 manufacturer code 0..2047, -1 when the file names none.
int configfileGetAcceptManCode();
std::string configfileGetRegulationLogDevice();
std::string configfileGetNozzleVelocityCompensationLogDevice();
std::string configfileGetGyroLogDevice();
std::string configfileGetAccelerometerLogDevice();
std::string configfileGetSpotSprayLogDevice();
bool configfileHasLogDevice();

// Comma lists of device tokens: "off" empties the list and ends it, unknown tokens are skipped.
std::vector<NetworkDeviceKind> configfileParseNetwork(const std::string& value);
std::vector<PlatformDeviceKind> configfileParsePlatformDevices(const std::string& value);
// The most device tokens one network line holds: a boom network carries one of each kind at most
// (the harness, boom interface modules 1 and 2, the input/output and the angular-rate module,
// each at its own fixed address).
constexpr std::size_t kConfigfileMaxNetworkDevices = 5;
// Whether every token of the list is "off" or a device token of its kind.
bool configfileNetworkTokensKnown(const std::string& value);
// Whether the network line is one of known tokens naming at most kConfigfileMaxNetworkDevices devices.
bool configfileNetworkListAccepted(const std::string& value);
bool configfilePlatformTokensKnown(const std::string& value);
// The code as the controller of the working set takes it: 0..2047 in decimal digits, -1 for
// anything else.
int32_t configfileManufacturerCode(const std::string& value);

// Rewrites the eth0 stanza for an "ip address" value ("dhcp", or address[;gateway[;netmask]]) and
// restarts the interface when the stanza changed. A value that is not exactly of that form, each
// address four decimal numbers 0..255, writes nothing and runs nothing.
void configfileSetupNetwork(const std::string& value);
// Whether the value is of that form.
bool configfileIpAddressAccepted(const std::string& value);

// ---- Text helpers of the module, used elsewhere too (stringSplit itself is the base library's) ----

// {limited, maximum count}: when limited, the field that brings the list to the maximum takes the
// rest of the text.
using TSplitLimit = std::pair<bool, std::size_t>;
// With wholeDelimiter the delimiter text is matched as a whole, otherwise any one of its
// characters ends a field. Empty fields are kept; a delimiter at the very end adds none.
std::vector<std::string> stringSplitEx(const std::string& text, const std::string& delimiter, bool wholeDelimiter,
                                       TSplitLimit limit = TSplitLimit(false, 0));
bool isAllDigits(const std::string& text);
// 16 upper-case hexadecimal digits, the high word first.
std::string isoNameToString(uint64_t name);
