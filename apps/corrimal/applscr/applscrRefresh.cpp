// Screen content refreshers: units and input limits, the Nozzles per Section pages, section
// states, version and identity texts, the orientation label and the software-update question.
#include "apps/corrimal/applscr/applscrRefresh.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "apps/corrimal/applscr/applscrRunScreen.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrSetup.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/version/suiteVersion.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "sw_drv/file/src/vlinfo.h"

namespace {

constexpr uint32_t kMaxPageSections = 60;
constexpr uint32_t kSectionsPerPage = 11;
constexpr uint8_t kAttrMin = 7, kAttrMax = 8, kAttrScale = 10, kAttrDecimals = 11;

TApplscrRefreshState& state() { return applscrState().refresh; }

bool clientHas(uint32_t mask) {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  return server != nullptr && server->hasCapability(mask);
}

bool metric() { return dsvctrlGetUnitSystem() == 0; }
void show(uint16_t id, bool on) { commandHideShowObject(id, on ? 1 : 0); }
void num(uint16_t id, uint32_t v) { commandChangeNumericValue(id, v); }

const char* text(uint32_t slot, const char* english) {
  const uint8_t* t = xlateGetText(slot);
  return t != nullptr && t[0] != 0 ? reinterpret_cast<const char*>(t) : english;
}

std::string trimmed(const std::string& s) { return applscrTrimBlanks(s); }

struct TUnitInput {
  uint16_t input;
  uint16_t entry;
  int32_t rawMin, rawMax;
  bool decimals;  // the field's decimals follow the unit system's resolution (else the pool's stay)
  uint16_t variable;
};
const TUnitInput kUnitInputs[] = {
    {9036, 14, 1, 2000, false, 21036},
    {9031, 15, 5000, 30000, true, 21031},
    {9055, 16, 0, 2110, true, 21055},
    {9064, 17, 4000, 25000, true, 21064},
};

struct TFixedInput {
  uint16_t input;
  int32_t minimum, maximum;
};
const TFixedInput kFixedInputs[] = {
    {9032, 20, 40}, {9033, 0, 100}, {9037, 0, 25}, {9038, 0, 25}, {9039, 0, 25}, {9050, 5, 25},
    {9051, 0, 128}, {9052, 5, 20},  {9053, 0, 20}, {9054, 0, 255}, {9056, 70, 100}, {9057, 0, 100},
    {9058, 0, 200}, {9059, 0, 200}, {9060, 0, 200}, {9061, 0, 200}, {9062, 0, 100}, {9063, 0, 100},
    {9065, 1, 99},
};

}  // namespace

std::string applscrTrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ---- units ----

void applscrUnitLabels() {
  const bool m = metric();
  num(27017, m ? 11110 : 11107);
  num(27019, m ? 11111 : 11108);
  num(27018, m ? 11112 : 11108);
  num(27025, m ? 11120 : 11121);
  num(27028, m ? 11126 : 11127);
}

void applscrUnitLimits() {
  const bool m = metric();
  show(3392, m);
  show(3393, !m);
  for (const TUnitInput& i : kUnitInputs) {
    commandChangeAttribute(i.input, kAttrMin, static_cast<int32_t>(dsvctrlToDisplay(i.entry, i.rawMin)));
    commandChangeAttribute(i.input, kAttrMax, static_cast<int32_t>(dsvctrlToDisplay(i.entry, i.rawMax)));
    // The variable holds the value in steps of the unit system's resolution (tenths or hundredths
    // of a psi in the imperial and the US system, of a bar in the metric): the field shows one
    // step as that fraction, with as many decimals.
    const uint16_t steps = dsvctrlGetScale(i.entry);
    if (steps != 0) commandChangeAttribute(i.input, kAttrScale, 1.0f / steps);
    if (i.decimals) commandChangeAttribute(i.input, kAttrDecimals, static_cast<uint32_t>(dsvctrlGetDecimals(i.entry)));
  }
  // The boom pressure, in both its forms on the run screen, is whole psi outside the metric system.
  if (!m)
    for (uint16_t id : {12070, 12052}) commandChangeAttribute(id, 8, 1.0f);
  for (const TUnitInput& i : kUnitInputs) num(i.variable, static_cast<uint32_t>(dsvctrlGetValue(i.entry)));
  for (uint16_t id : {12291, 12292, 12293}) commandChangeAttribute(id, 7, static_cast<int32_t>(-2147483647));
  commandChangeAttribute(17000, 10, static_cast<uint32_t>(m ? 6000 : 4000));
  commandChangeAttribute(17000, 6, static_cast<uint32_t>(m ? 7 : 5));
}

void applscrUnitsChanged() {
  const uint8_t* record = op_ctrlGetStoredRecord6();
  // The unit-system byte of the VT's language record; an unknown one keeps the system in force.
  const uint8_t units = record != nullptr ? record[12] : 0xFF;
  if (units <= 2) dsvctrlSetUnitSystem(units);
  applscrUnitLabels();
  applscrUnitLimits();
  updateDropletClassBar();
}

void applscrSectionCountLimit() {
  const int32_t maximum = clientHas(2) ? 255 : static_cast<int32_t>(15 * applscrCountBoomInterfaces());
  commandChangeAttribute(9030, kAttrMax, maximum);
  // A client's boom gives every nozzle a section of its own: the count is not shown at all
  // (applscrClientBoomSections). Otherwise, with nothing here to take the count (no client that
  // takes sections, no boom interface module), the field shows it fixed, with the reason, rather
  // than offering an input that refuses every value.
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  if (clientHas(2) && server != nullptr && server->getMaxBoomNozzles() != 0) return;
  show(3304, maximum != 0);
  show(3305, maximum == 0);
}

void applscrInputLimits() {
  commandChangeAttribute(9030, kAttrMin, static_cast<int32_t>(1));
  for (const TFixedInput& i : kFixedInputs) commandChangeAttribute(i.input, kAttrMin, i.minimum);
  applscrSectionCountLimit();
  for (const TFixedInput& i : kFixedInputs) commandChangeAttribute(i.input, kAttrMax, i.maximum);
}

// ---- the Nozzles per Section pages ----

void applscrSectionPagesLayout(bool reset) {
  const int32_t reported = dunmereClientObj().getBoomSectionCountOrError(0);
  const uint32_t n = static_cast<uint16_t>(reported);
  TApplscrRefreshState& s = state();
  // A new pool on the VT shows its designed layout, whatever the last pool was given.
  if (reset) s.lastSectionCount = 0;
  if (n == s.lastSectionCount || clientHas(2)) return;
  show(3100, n > kSectionsPerPage);
  num(21095, n > kSectionsPerPage ? 1 : 0);
  num(21096, (n + kSectionsPerPage - 1) / kSectionsPerPage);
  num(27100, n >= 12 ? 5023 : 5006);
  num(27101, n >= 12 ? 5024 : 5006);
  for (uint32_t i = 0; i < 59; ++i) show(static_cast<uint16_t>(3101 + i), n > i);
  show(3160, n > 59);
  s.lastSectionCount = n;
}

void applscrSectionPagesValues() {
  if (clientHas(2)) return;
  const std::vector<uint16_t> counts = dunmereClientObj().getLocationsPerSection(0);
  if (counts.empty() || counts.size() > kMaxPageSections) return;
  // Variable 21101 holds the first section (section 0), as the inputs of the pages do.
  for (uint32_t i = 1; i <= counts.size(); ++i) num(static_cast<uint16_t>(21100 + i), counts[i - 1]);
}

// ---- the section states ----

BitArray applscrSectionsOn(const std::vector<uint32_t>& words, bool* anyOn) {
  BitArray on;
  bool any = false;
  for (uint32_t w = 0; w < words.size(); ++w)
    for (uint32_t k = 0; k < 16; ++k)
      if (((words[w] >> (2 * k)) & 3u) == 1u) {
        on.set(w * 16 + k, true);
        any = true;
      }
  on.setSize(static_cast<uint32_t>(words.size() * 16));
  if (anyOn != nullptr) *anyOn = any;
  return on;
}

BitArray applscrLocationsOf(const BitArray& sectionsOn, const std::vector<uint16_t>& counts) {
  BitArray locations;
  uint32_t first = 0;
  for (uint32_t i = 0; i < counts.size(); ++i) {
    if (sectionsOn.get(i)) locations.setRange(first, counts[i], true);
    first += counts[i];
  }
  locations.setSize(first);
  return locations;
}

const BitArray& applscrNozzleLocationBits() { return state().locations; }

void applscrNozzleStatusSections() {
  applscrNozzleStatusSectionSizes(dunmereClientObj().getLocationsPerSection(0));
  applscrNozzleStatusStates();
}

void applscrNozzleStatusStates() {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  bool any = false;
  const BitArray on = applscrSectionsOn(d.getBoomSectionStatus(0), &any);
  // The nozzles that spray are known from the section sizes also without the widget: the client's
  // total flow is spread over them.
  state().locations = applscrLocationsOf(on, d.getLocationsPerSection(0));
  if (applscrNozzleStatusSectionBits(on)) {
    if (clientHas(0x40000))
      pulsaraServerObj().setServerLocationStatus(d.getBoomLocationCount(0), state().locations);
  }
  datastoreSetBool(121, any ? 0 : 1);
  // The run screen's boom picture draws every nozzle spraying: it gives way to the nozzle-status
  // frame as soon as a nozzle does not.
  applscrShowRunBoom(false);
}

// ---- versions and identity ----

void applscrBoomInterfaceVersions() {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  commandChangeStringValue(22406, ("v" + trimmed(d.getBoomInterfaceVersion(0, 0))).c_str());
  if (applscrCountBoomInterfaces() > 1)
    commandChangeStringValue(22407, ("v" + trimmed(d.getBoomInterfaceVersion(0, 1))).c_str());
}

void applscrEcuVersionText() { commandChangeStringValue(22409, ("v" + suiteVersionFromFile()).c_str()); }

// About shows the version and the OEM name flush right in their fields, as the language pools
// carry them: a shorter text is padded with blanks on the left, a longer one is sent as it is.
namespace {
std::string flushRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
}  // namespace

void applscrAboutTexts() {
  commandChangeStringValue(22036, flushRight(suiteVersionFromFile(), 15).c_str());
  // A terminal without its device file says so, as the software version does without its file.
  const char* serial = vlinfoGetSerialNumberString();
  commandChangeStringValue(22040, serial[0] != '\0' ? serial : "Unknown");
  char oem[32] = {0};
  if (vlinfoGetOemName(oem, sizeof oem)) {
    oem[sizeof oem - 1] = 0;
    commandChangeStringValue(22034, flushRight(oem, 30).c_str());
  }
}

std::string applscrFirstIpv4Address() {
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return std::string();
  std::string found;
  for (ifaddrs* a = all; a != nullptr && found.empty(); a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    if ((a->ifa_flags & IFF_LOOPBACK) != 0 || (a->ifa_flags & IFF_UP) == 0) continue;
    char text[INET_ADDRSTRLEN] = {0};
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) found = text;
  }
  freeifaddrs(all);
  return found;
}

void applscrAboutIpAddress(bool force) {
  const std::string ip = applscrFirstIpv4Address();
  TApplscrRefreshState& s = state();
  if (ip == s.lastIp && !force) return;
  commandChangeStringValue(22038, ip.c_str());
  s.lastIp = ip;
}

void applscrOrientationLabel(int32_t orientation) {
  num(21067, static_cast<uint32_t>(orientation - 1));
  static const uint16_t kLabels[] = {11320, 11321, 11322, 11323, 11324, 11325};
  num(27190, orientation >= 1 && orientation <= 6 ? kLabels[orientation - 1] : 65535);
}

void applscrShowSwUpdateQuestion() {
  const TApplscrState& s = applscrState();
  if (!s.startDone || s.pendingSwPackage == -1) return;
  applscrShowSwDownloadQuestion(text(285, "New Software Found"),
                                text(286, "An update was found on the File Server."));
}
