// The module list of a nozzle driver: look-ups that never insert, error hand-out, information
// records with network offsets, status values and the selection of modules needing new firmware.
#include "controller/boom/src/driver/pulsaraModuleList.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Ardmoor {

bool PulsaraModuleList::TModule::complete() const {
  uint32_t needed = ReplyBoot | ReplyMode;
  if ((replies & ReplyMode) != 0 && runningMode == 0) needed |= ReplyApplication;
  return (replies & needed) == needed;
}

PulsaraModuleList::TNode* PulsaraModuleList::TModule::node(int address) {
  auto it = nodes.find(address);
  return it == nodes.end() ? nullptr : &it->second;
}

const PulsaraModuleList::TNode* PulsaraModuleList::TModule::node(int address) const {
  auto it = nodes.find(address);
  return it == nodes.end() ? nullptr : &it->second;
}

PulsaraModuleList::PulsaraModuleList(const std::string& ifname, const std::string& hexFolder) : interface(ifname) {
  hexFiles.emplace(1, THexfileInfo(hexFolder, "tarbeck.*.hex"));
  hexFiles.emplace(2, THexfileInfo(hexFolder, "quenmoss.*.hex"));
}

PulsaraModuleList::PulsaraModuleList(const std::string& ifname, std::map<int, THexfileInfo> files)
    : hexFiles(std::move(files)), interface(ifname) {}

PulsaraModuleList::TModule* PulsaraModuleList::known(int number) {
  auto it = modules.find(number);
  return it == modules.end() || it->second.number == 0 ? nullptr : &it->second;
}

const PulsaraModuleList::TModule* PulsaraModuleList::known(int number) const {
  auto it = modules.find(number);
  return it == modules.end() || it->second.number == 0 ? nullptr : &it->second;
}

PulsaraModuleList::TModule* PulsaraModuleList::knownFrom(int number, int source) {
  TModule* module = known(number);
  return module != nullptr && module->firstNode == source ? module : nullptr;
}

void PulsaraModuleList::clearModules() {
  modules.clear();
  uploads.clear();
  failedModules.clear();
  uploadCount = totalBytes = bytesDone = currentBytes = 0;
}

int PulsaraModuleList::nodeCount() const {
  int count = 0;
  for (const auto& entry : modules) count += static_cast<int>(entry.second.nodes.size());
  return count;
}

PulsaraError PulsaraModuleList::popError() {
  for (auto& entry : modules) {
    PulsaraError error = entry.second.errors.popUnreported();
    if (!error.isEmpty()) return error;
    for (auto& node : entry.second.nodes) {
      error = node.second.errors.popUnreported();
      if (!error.isEmpty()) return error;
    }
  }
  return PulsaraError();
}

void PulsaraModuleList::clearErrors() {
  for (auto& entry : modules) {
    entry.second.errors.clear();
    for (auto& node : entry.second.nodes) node.second.errors.clear();
  }
}

bool PulsaraModuleList::allComplete() const {
  for (const auto& entry : modules) {
    if (!entry.second.complete()) return false;
  }
  return true;
}

int PulsaraModuleList::moduleOfNode(int address) const {
  if (modules.empty()) return 0;
  // The last module is the one numbered by the module count; with gaps in the numbering that entry
  // may not exist, and the highest-numbered module stands in for it.
  auto last = modules.find(static_cast<int>(modules.size()));
  if (last == modules.end()) last = std::prev(modules.end());
  const int end = last->second.firstNode + static_cast<int>(last->second.nodes.size());
  if (address >= end) return 0;
  int found = 0;
  for (const auto& entry : modules) {
    if (entry.second.firstNode <= address) found = entry.first;
  }
  return found;
}

int PulsaraModuleList::moduleCountUpTo(int address) const {
  int count = 0;
  for (const auto& entry : modules) {
    if (entry.second.firstNode > address) break;
    ++count;
  }
  return count;
}

void PulsaraModuleList::getModuleAndDriverData(std::map<uint16_t, Pulsara::TModuleInfo>& moduleInfos,
                                               std::map<uint16_t, Pulsara::TDriverInfo>& driverInfos,
                                               uint8_t networkNumber, uint16_t moduleOffset, uint16_t nodeOffset,
                                               uint16_t locationOffset) const {
  uint16_t base = locationOffset;
  for (const auto& entry : modules) {
    const TModule& module = entry.second;
    if (module.number == 0) continue;
    const uint16_t moduleKey = static_cast<uint16_t>(module.number + moduleOffset);
    Pulsara::TModuleInfo info(moduleKey, module.bootVersion.toString(false), module.applicationVersion.toString(false),
                              static_cast<uint32_t>(module.infoValue), static_cast<uint32_t>(module.type),
                              networkNumber, static_cast<uint16_t>(module.number),
                              static_cast<int16_t>(module.firstNode & 0xFF));
    uint16_t location = base;
    for (const auto& nodeEntry : module.nodes) {
      const TNode& node = nodeEntry.second;
      const uint16_t nodeKey = static_cast<uint16_t>(node.address + nodeOffset);
      location = static_cast<uint16_t>(base + node.driverNumber);
      const uint8_t letter = node.letter >= 'A' && node.letter <= 'Z' ? static_cast<uint8_t>(node.letter - 64) : 0;
      driverInfos[nodeKey] = Pulsara::TDriverInfo(nodeKey, moduleKey, location, static_cast<uint16_t>(node.driverNumber),
                                                  letter, static_cast<int16_t>(node.address & 0xFF));
      // A node below the module's first node (a stray reply) has no position in the module.
      const int position = node.address - module.firstNode + 1;
      if (position >= 1) info.setDriverId(static_cast<uint32_t>(position), nodeKey);
    }
    if (!module.nodes.empty()) base = location;
    moduleInfos[moduleKey] = info;
  }
}

void PulsaraModuleList::getStatusValues(std::map<uint16_t, TStatusPair>& moduleValues,
                                        std::map<uint16_t, TStatusPair>& nodeValues, uint16_t moduleOffset,
                                        uint16_t nodeOffset) const {
  for (const auto& entry : modules) {
    const TModule& module = entry.second;
    const uint16_t key = static_cast<uint16_t>(module.number + moduleOffset);
    moduleValues[key] = TStatusPair{key, static_cast<uint32_t>(module.statusValue * 100)};
    for (const auto& nodeEntry : module.nodes) {
      const uint16_t nodeKey = static_cast<uint16_t>(nodeEntry.second.address + nodeOffset);
      nodeValues[nodeKey] = TStatusPair{nodeKey, static_cast<uint32_t>(nodeEntry.second.statusValue * 10)};
    }
  }
}

void PulsaraModuleList::addFailed(int module) {
  auto it = std::lower_bound(failedModules.begin(), failedModules.end(), module);
  if (it == failedModules.end() || *it != module) failedModules.insert(it, module);
}

uint32_t PulsaraModuleList::checkModuleVersions(const std::set<int>& givenUp, std::vector<std::string>& out) {
  // Once the first module of the list has gone to the flasher the list stands until the next bus
  // reset: a module that reboots into its bootloader during its upload reports again, and a new
  // list would queue it a second time.
  if (uploadCount > 0 && uploads.size() < uploadCount) return uploadCount;
  uploads.clear();
  failedModules.clear();
  totalBytes = bytesDone = currentBytes = 0;
  for (const auto& entry : modules) {
    const TModule& module = entry.second;
    if (module.number == 0) continue;
    auto file = hexFiles.find(module.type);
    if (file == hexFiles.end() || !file->second.usable()) continue;
    if (file->second.version == module.applicationVersion || !module.errors.empty()) continue;
    if (givenUp.count(module.number) != 0) {
      // An upload to it failed before: not tried again until the driver is rebuilt, so that a
      // module that always fails cannot hold the boom in an upload and bus-reset cycle.
      out.push_back("PulsaraDriver::TModuleList::checkModuleVersions() module " + std::to_string(module.number) +
                    " on " + interface + " skipped: its upload failed before");
      continue;
    }
    THexfileInfo upload = file->second;
    upload.module = module.number;
    uploads.push_back(upload);
    totalBytes += upload.size;
  }
  if (!uploads.empty()) {
    out.push_back("PulsaraDriver::TModuleList::checkModuleVersions() found incompatible software in " +
                  std::to_string(uploads.size()) + " modules on " + interface);
    for (const THexfileInfo& upload : uploads) {
      char number[16];
      std::snprintf(number, sizeof number, "%2d", upload.module);
      out.push_back(std::string("  Upload required for module ") + number + ": " + upload.path());
    }
  }
  uploadCount = static_cast<uint32_t>(uploads.size());
  return uploadCount;
}

}  // namespace Ardmoor
