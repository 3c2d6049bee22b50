// The test VT's line commands, the same on its standard input, its control socket and in a script: faults, restart, language, and what the VT holds.
#pragma once

#include <atomic>
#include <string>

#include "sim/vt/node/simVtNode.h"

class TVtConsole {
public:
  TVtConsole(TSimVtNode& node, std::atomic<bool>& stop) : node_(node), stop_(stop) {}

  // Runs one command; the answer's lines (without the echo). False for an unknown or bad command,
  // the answer then says why.
  bool execute(const std::string& line, std::string& answer);
  static const char* help();

private:
  TSimVtNode& node_;
  std::atomic<bool>& stop_;
};
