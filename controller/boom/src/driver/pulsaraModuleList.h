// The nozzle driver's list of the modules found on one boom network, their driver nodes, versions,
// status values and error records, the firmware files and the upload list.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/src/version/versionNumber.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "implment/pulsara/src/records/pulsaraModuleInfo.h"

namespace Ardmoor {

// A number and a value: the status values handed to the service.
struct TStatusPair {
  uint32_t number = 0;
  uint32_t value = 0;
  bool operator==(const TStatusPair& o) const { return number == o.number && value == o.value; }
};

// The firmware file of one module type (and the copy queued for one module).
struct THexfileInfo {
  TVersion version{0, 0, 0};  // from the file name; invalid when no file was found
  uint32_t size = 0;
  std::string fileName;       // empty when none
  std::string folder;
  std::string pattern;
  int module = 0;

  THexfileInfo() = default;
  // Searches folder for pattern ('*' any run). Of several matches (in name order) the first whose
  // name carries a version and whose Intel HEX records check out is taken; a damaged file is
  // reported and skipped.
  THexfileInfo(const std::string& folder, const std::string& pattern);
  bool usable() const { return !fileName.empty(); }
  std::string path() const { return folder + "/" + fileName; }
};

// The version in a firmware file name "<family>.<prefix>-Ver-<major>_<minor>[letter].hex"; false
// (and an invalid version) for any other name.
bool parseFirmwareFileName(const std::string& name, TVersion& version);
// The version text of the name's middle part: "<prefix>-Ver-<major>_<minor>[letter]" or
// "<major>.<minor>[letter]".
bool parseFirmwareVersionText(const std::string& text, TVersion& version);
// True when the file's Intel HEX records are complete, their checksums add up and their addresses
// lie in the range the flasher can program; *reason says why not.
bool firmwareFileIntact(const std::string& path, std::string* reason);

class PulsaraModuleList {
public:
  struct TNode {
    int address = 0;
    int driverNumber = 0;
    uint8_t letter = 0;
    int statusValue = 0;
    int requestCount = 0;
    int value = 0;
    bool on = false;
    bool spotSprayOn = false;
    PulsaraErrorList errors;
  };
  enum : uint32_t { ReplyType = 1, ReplyApplication = 2, ReplyBoot = 4, ReplyMode = 8 };
  struct TModule {
    int number = 0;
    int firstNode = 0;
    int infoValue = 0;
    int runningMode = 0;
    int driversPerLocation = 1;
    int type = 0;
    TVersion applicationVersion{0, 0, 0};
    TVersion bootVersion{0, 0, 0};
    int statusValue = 0;
    std::map<int, TNode> nodes;
    PulsaraErrorList errors;
    uint32_t replies = 0;

    bool complete() const;
    TNode* node(int address);
    const TNode* node(int address) const;
  };

  PulsaraModuleList(const std::string& interface, const std::string& hexFolder);
  PulsaraModuleList(const std::string& interface, std::map<int, THexfileInfo> hexFiles);

  std::map<int, TModule> modules;
  std::map<int, THexfileInfo> hexFiles;
  std::deque<THexfileInfo> uploads;
  std::vector<int> failedModules;  // sorted, no duplicates
  uint32_t uploadCount = 0;
  uint32_t totalBytes = 0;
  uint32_t bytesDone = 0;
  uint32_t currentBytes = 0;
  std::string interface;

  // Never inserts: null for a number not in the list or an entry numbered 0.
  TModule* known(int number);
  const TModule* known(int number) const;
  TModule* knownFrom(int number, int source);

  // The firmware files stay; the modules found and the upload list go.
  void clearModules();
  int nodeCount() const;
  // First unreported record: modules ascending, module errors before node errors.
  PulsaraError popError();
  void clearErrors();
  bool allComplete() const;
  // The module that holds a node address (0 for none); see the driver's reply 13 and status look-up.
  int moduleOfNode(int address) const;
  // Reply 13 with DLC 5: the modules from the first whose first node is at most the address.
  int moduleCountUpTo(int address) const;

  void getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& moduleInfos,
                              std::map<uint16_t, Pulsara::TDriverInfo>& driverInfos, uint8_t networkNumber,
                              uint16_t moduleOffset, uint16_t nodeOffset, uint16_t locationOffset) const;
  void getStatusValues(std::map<uint16_t, TStatusPair>& moduleValues, std::map<uint16_t, TStatusPair>& nodeValues,
                       uint16_t moduleOffset, uint16_t nodeOffset) const;

  void addFailed(int module);
  // Rebuilds the upload list: modules whose type has a usable file of another version and no
  // pending error record (the list stands once an upload of it has started); modules in givenUp (uploads that failed before) are left out. The
  // lines to print go to out. Returns the number of uploads.
  uint32_t checkModuleVersions(const std::set<int>& givenUp, std::vector<std::string>& out);
};

}  // namespace Ardmoor
