// The modules a sim-nozzlechain peer plays on one bus: a chain of nozzle-driver modules as the
// controller numbers and probes them, and optional boom interface, input/output and angular-rate
// modules. Frames in, answers out; the program around it owns the socket, the clock and the script.
#pragma once

#include <linux/can.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace simchain {

struct TVersionBytes {
  uint8_t major = 0, minor = 0, letter = 0;
};
// "2.05b" -> 2, 5, 'b'; false for anything else.
bool parseVersion(const std::string& text, TVersionBytes& out);

struct TChainOptions {
  int modules = 2;
  int nodesPerModule = 4;
  int driversPerLocation = 1;  // 1, or 2 (locations with drivers A and B)
  int moduleType = 1;
  int runningMode = 0;
  TVersionBytes application{2, 5, 0};
  TVersionBytes boot{3, 0, 0};
  int infoValue = 7;
  // Version a module reports once the flasher's completion frame for it went by.
  TVersionBytes flashed{0, 0, 0};
  std::vector<int> bims;        // device types 2 and 3
  uint16_t bimSections = 0;
  int iomCount = -1;            // -1: no input/output module
  bool ars = false;
  double arsRate = 0;
  // What each module's status reply measures: its supply in 0.1 V and each driver's solenoid
  // current in 0.01 A (the controller reports them in mV and mA).
  uint16_t supplyDeciVolts = 138;
  uint16_t currentCentiAmps = 75;
};

class ChainModel {
public:
  explicit ChainModel(const TChainOptions& options);

  // A frame from the bus; answers are appended to out.
  void handleFrame(const can_frame& frame, std::vector<can_frame>& out);
  // Every 1000 ms: heartbeats of the modules that are numbered and not silenced.
  void heartbeats(std::vector<can_frame>& out);
  // Every 100 ms: the angular-rate message.
  void rateMessage(std::vector<can_frame>& out);
  // One script line ("silence 2", "error 1 6 2 0 0 12", "raw 50 0503", ...); false for a line it
  // does not know, with the reason in error.
  bool command(const std::string& line, std::vector<can_frame>& out, std::string& error);

  int numberedNodes() const { return m_numbered; }
  uint64_t locationFrames() const { return m_locationFrames; }
  uint64_t bimPolls() const { return m_bimPolls; }
  uint64_t iomPolls() const { return m_iomPolls; }

private:
  struct TModule {
    bool silent = false;
    TVersionBytes application;
  };
  int nodeCount() const { return m_options.modules * m_options.nodesPerModule; }
  // Chain position (0-based) of a numbered node address, -1 for none.
  int positionOf(int address) const;
  int moduleOf(int position) const { return position / m_options.nodesPerModule + 1; }
  int firstAddressOf(int module) const;
  void driverOf(int position, uint8_t& driver, uint8_t& letter) const;
  void moduleReports(int module, std::vector<can_frame>& out);
  can_frame reply(int source, std::initializer_list<uint8_t> bytes) const;

  TChainOptions m_options;
  std::vector<int> m_addresses;  // per chain position, 0 while unnumbered
  std::map<int, TModule> m_modules;
  int m_numbered = 0;
  uint64_t m_locationFrames = 0;
  uint64_t m_bimPolls = 0;
  uint64_t m_iomPolls = 0;
  bool m_iomConfigured = false;
  uint32_t m_flashTarget = 0;
};

}  // namespace simchain
