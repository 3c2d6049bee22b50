// The nozzle-driver modules, boom interface, input/output and angular-rate modules of
// sim-nozzlechain: numbering, probing, version and status replies and the scripted faults.
#include "sim/nozzlechain/chainModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Hardware/src/bootloader/bootloaderFrames.h"

namespace simchain {

namespace {
constexpr uint32_t kController = 0xF8;
uint32_t idOf(uint32_t destination, uint32_t source) {
  return CAN_EFF_FLAG | 0x18EF0000u | (destination & 0xFF) << 8 | (source & 0xFF);
}
can_frame frameOf(uint32_t id, std::initializer_list<uint8_t> bytes) {
  can_frame frame{};
  frame.can_id = id;
  for (uint8_t byte : bytes) {
    if (frame.can_dlc >= 8) break;
    frame.data[frame.can_dlc++] = byte;
  }
  return frame;
}
}  // namespace

bool parseVersion(const std::string& text, TVersionBytes& out) {
  unsigned major = 0, minor = 0;
  char letter = 0;
  const int fields = std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &letter);
  if (fields < 2 || major > 255 || minor > 255) return false;
  out.major = static_cast<uint8_t>(major);
  out.minor = static_cast<uint8_t>(minor);
  out.letter = fields == 3 ? static_cast<uint8_t>(letter) : 0;
  return true;
}

ChainModel::ChainModel(const TChainOptions& options) : m_options(options), m_addresses(nodeCount(), 0) {
  for (int module = 1; module <= options.modules; ++module) m_modules[module].application = options.application;
}

int ChainModel::positionOf(int address) const {
  if (address <= 0) return -1;
  for (size_t i = 0; i < m_addresses.size(); ++i) {
    if (m_addresses[i] == address) return static_cast<int>(i);
  }
  return -1;
}

int ChainModel::firstAddressOf(int module) const {
  const size_t position = static_cast<size_t>((module - 1) * m_options.nodesPerModule);
  return position < m_addresses.size() ? m_addresses[position] : 0;
}

void ChainModel::driverOf(int position, uint8_t& driver, uint8_t& letter) const {
  const int inModule = position % m_options.nodesPerModule;
  if (m_options.driversPerLocation == 2) {
    driver = static_cast<uint8_t>(inModule / 2 + 1);
    letter = static_cast<uint8_t>('A' + inModule % 2);
  } else {
    driver = static_cast<uint8_t>(inModule + 1);
    letter = 0;
  }
}

can_frame ChainModel::reply(int source, std::initializer_list<uint8_t> bytes) const {
  return frameOf(idOf(kController, static_cast<uint32_t>(source)), bytes);
}

void ChainModel::moduleReports(int module, std::vector<can_frame>& out) {
  const int first = firstAddressOf(module);
  if (first == 0) return;
  const TChainOptions& o = m_options;
  const uint8_t m = static_cast<uint8_t>(module);
  const TVersionBytes& appl = m_modules[module].application;
  out.push_back(reply(first, {16, o.boot.major, o.boot.minor, o.boot.letter, static_cast<uint8_t>(o.infoValue), m}));
  out.push_back(reply(first, {15, m, static_cast<uint8_t>(o.runningMode)}));
  out.push_back(reply(first, {6, static_cast<uint8_t>(o.moduleType), m}));
  if (o.runningMode == 0) {
    out.push_back(reply(first, {4, appl.major, appl.minor, appl.letter, static_cast<uint8_t>(o.infoValue), m}));
  }
}

void ChainModel::handleFrame(const can_frame& frame, std::vector<can_frame>& out) {
  if ((frame.can_id & CAN_EFF_FLAG) == 0 || frame.can_dlc == 0) return;
  const uint32_t id = frame.can_id & CAN_EFF_MASK;
  // The flasher's entry frame names the module it is about to program; its completion frame ends
  // that module's upload, and the module then runs the new application.
  if ((id & 0xFFFF00FFu) == (CANFlasher::kEntryIsoStyleId & 0xFFFF00FFu) && frame.can_dlc == 8 &&
      frame.data[0] == 0xFF) {
    m_flashTarget = (id >> 8) & 0xFF;
    return;
  }
  if (id == CANFlasher::kCompletionId) {
    auto it = m_modules.find(static_cast<int>(m_flashTarget));
    if (it != m_modules.end() && m_options.flashed.major != 0) it->second.application = m_options.flashed;
    m_flashTarget = 0;
    return;
  }
  if ((id & 0xFFFF0000u) != 0x18EF0000u) return;
  const uint32_t destination = (id >> 8) & 0xFF;
  const uint32_t source = id & 0xFF;
  const uint8_t cmd = frame.data[0];

  if (source == 0xFA) {  // boom interface modules
    for (int type : m_options.bims) {
      const uint32_t address = type == 2 ? 0xFB : 0xFD;
      if (destination != address) continue;
      const uint32_t answer = idOf(0xFA, address);
      ++m_bimPolls;
      if (cmd == 0x14) out.push_back(frameOf(answer, {0x27, 0x00, 0x64}));
      if (cmd == 0x13) out.push_back(frameOf(answer, {0x26, 0x01, 0x2C, 'b'}));
      if (cmd == 0x09) {
        out.push_back(frameOf(answer, {0x25, static_cast<uint8_t>(m_options.bimSections >> 8),
                                       static_cast<uint8_t>(m_options.bimSections)}));
      }
    }
    return;
  }
  if (source == 0xC0 && destination == 0xA2 && m_options.iomCount >= 0) {
    const uint32_t answer = idOf(0xC0, 0xA2);
    ++m_iomPolls;
    if (cmd == 0xFD) out.push_back(frameOf(answer, {0xFD, 0x00, 0x65}));
    if (cmd == 0x01) out.push_back(frameOf(answer, {0x01, 0x01, 0x2D, 'c'}));
    if (cmd == 0x02) {
      m_iomConfigured = true;
      out.push_back(frameOf(answer, {0xFE, 0x02, 0x00}));
    }
    if (cmd == 0x00 && m_iomConfigured) {
      out.push_back(frameOf(answer, {0x00, 0x00, static_cast<uint8_t>(m_options.iomCount >> 8),
                                     static_cast<uint8_t>(m_options.iomCount)}));
    }
    return;
  }
  if (source != kController) return;

  switch (cmd) {
    case 5:  // bus reset
      std::fill(m_addresses.begin(), m_addresses.end(), 0);
      m_numbered = 0;
      return;
    case 6: {  // numbering: the first unnumbered node takes the number
      if (destination != 0 || frame.can_dlc != 2 || m_numbered >= nodeCount()) return;
      const int position = m_numbered++;
      m_addresses[static_cast<size_t>(position)] = frame.data[1];
      const bool last = position == nodeCount() - 1;
      out.push_back(reply(frame.data[1], {5, static_cast<uint8_t>(last ? 1 : 0), static_cast<uint8_t>(moduleOf(position))}));
      return;
    }
    case 20:  // the chain is numbered: every module reports itself
      for (int module = 1; module <= m_options.modules; ++module) moduleReports(module, out);
      return;
    case 18: {  // solenoid probe of one node
      const int position = positionOf(static_cast<int>(destination));
      if (position < 0) return;
      uint8_t driver = 0, letter = 0;
      driverOf(position, driver, letter);
      out.push_back(reply(static_cast<int>(destination), {14, static_cast<uint8_t>(moduleOf(position)), driver, letter}));
      return;
    }
    case 16: {  // version and status request: the measured values of the node(s) asked
      const uint16_t supply = m_options.supplyDeciVolts;
      const uint16_t current = m_options.currentCentiAmps;
      for (size_t i = 0; i < m_addresses.size(); ++i) {
        const int address = m_addresses[i];
        if (address == 0 || (destination != 0xFF && static_cast<int>(destination) != address)) continue;
        const int module = moduleOf(static_cast<int>(i));
        out.push_back(reply(address, {13, static_cast<uint8_t>(supply >> 8), static_cast<uint8_t>(supply),
                                      static_cast<uint8_t>(current >> 8), static_cast<uint8_t>(current),
                                      static_cast<uint8_t>(module)}));
      }
      return;
    }
    case 1:
    case 27:
      ++m_locationFrames;
      return;
    default:
      return;
  }
}

void ChainModel::heartbeats(std::vector<can_frame>& out) {
  for (int module = 1; module <= m_options.modules; ++module) {
    const int first = firstAddressOf(module);
    if (first == 0 || m_modules[module].silent) continue;
    out.push_back(reply(first, {8, static_cast<uint8_t>(m_options.driversPerLocation == 2 ? 1 : 0),
                                static_cast<uint8_t>(module)}));
  }
}

void ChainModel::rateMessage(std::vector<can_frame>& out) {
  if (!m_options.ars) return;
  const double rate = m_options.arsRate;
  const long magnitude = std::lround(std::fabs(rate) * 100.0);
  const uint16_t value = static_cast<uint16_t>(magnitude > 65535 ? 65535 : magnitude);
  out.push_back(frameOf(idOf(0xC0, 0xD2), {0x01, static_cast<uint8_t>(rate < 0 ? 0 : 1),
                                           static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}));
}

bool ChainModel::command(const std::string& line, std::vector<can_frame>& out, std::string& error) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb.empty() || verb[0] == '#') return true;
  if (verb == "silence" || verb == "resume") {
    int module = 0;
    words >> module;
    auto it = m_modules.find(module);
    if (it == m_modules.end()) {
      error = "no module " + std::to_string(module);
      return false;
    }
    it->second.silent = verb == "silence";
    return true;
  }
  if (verb == "error") {  // error <module> <type> <driver> <detail1> <detail2> <value>
    int module = 0, type = 0, driver = 0, d1 = 0, d2 = 0, value = 0;
    words >> module >> type >> driver >> d1 >> d2 >> value;
    int source = firstAddressOf(module);
    for (size_t i = 0; i < m_addresses.size() && driver != 0; ++i) {
      uint8_t number = 0, letter = 0;
      driverOf(static_cast<int>(i), number, letter);
      if (moduleOf(static_cast<int>(i)) == module && number == driver && m_addresses[i] != 0) {
        source = m_addresses[i];
        break;
      }
    }
    if (source == 0) {
      error = "module " + std::to_string(module) + " is not numbered";
      return false;
    }
    out.push_back(reply(source, {7, static_cast<uint8_t>(type), static_cast<uint8_t>(module),
                                 static_cast<uint8_t>(driver), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2),
                                 static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}));
    return true;
  }
  if (verb == "raw") {  // raw <source hex> <payload hex>: any reply, any DLC, any source
    std::string source, payload;
    words >> source >> payload;
    if (source.empty() || payload.size() % 2 != 0 || payload.size() > 16) {
      error = "raw <source hex> <payload hex, up to 8 bytes>";
      return false;
    }
    can_frame frame{};
    frame.can_id = idOf(kController, static_cast<uint32_t>(std::strtoul(source.c_str(), nullptr, 16)));
    for (size_t i = 0; i < payload.size(); i += 2) {
      frame.data[frame.can_dlc++] = static_cast<uint8_t>(std::strtoul(payload.substr(i, 2).c_str(), nullptr, 16));
    }
    out.push_back(frame);
    return true;
  }
  if (verb == "appl") {
    int module = 0;
    std::string text;
    words >> module >> text;
    TVersionBytes version;
    auto it = m_modules.find(module);
    if (it == m_modules.end() || !parseVersion(text, version)) {
      error = "appl <module> <version>";
      return false;
    }
    it->second.application = version;
    return true;
  }
  if (verb == "sections") {
    std::string value;
    words >> value;
    m_options.bimSections = static_cast<uint16_t>(std::strtoul(value.c_str(), nullptr, 0));
    return true;
  }
  if (verb == "pressure") {
    words >> m_options.iomCount;
    return true;
  }
  if (verb == "rate") {
    words >> m_options.arsRate;
    m_options.ars = true;
    return true;
  }
  error = "unknown command: " + verb;
  return false;
}

}  // namespace simchain
