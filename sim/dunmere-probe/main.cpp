// A Dunmere client from the outside: connects to the controller's IPC port, runs a script of
// whole, short, oversized and raw frames and waits, answers pings and logs every packet.
//
//   sim-dunmere-probe --port <n> [--log <file>] [--script <file>] [-e <line>]... [--connect-timeout <ms>]
//
// Script lines come from -e, then from the script file, else from standard input; besides the
// lines of scriptedPeer.h there are "close" (ends the connection), "quit", and "repeat <ms>":
// the lines after it run again and again, <ms> apart, until the controller closes the connection
// or a step fails (the packets of earlier rounds are not kept). The exit status is 0 when every
// step succeeded, 1 otherwise, 2 for a bad command line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sim/dunmere-probe/scriptedPeer.h"

int main(int argc, char** argv) {
  simpeer::ToolArguments arguments;
  if (!simpeer::parseArguments(argc, argv, {}, arguments)) {
    std::fprintf(stderr,
                 "usage: sim-dunmere-probe --port <n> [--log <file>] [--script <file>] [-e <line>]... "
                 "[--connect-timeout <ms>]\n");
    return 2;
  }
  FILE* log = simpeer::openLog(arguments);
  if (log == nullptr) return 2;

  simpeer::Peer peer(log);
  if (!peer.connectTo(arguments.port, arguments.connectTimeoutMs)) {
    peer.logLine("no connection to port " + std::to_string(arguments.port));
    return 1;
  }
  bool failed = false;
  const std::vector<std::string> lines = simpeer::scriptLines(arguments);
  size_t loopStart = lines.size();
  int loopPauseMs = 0;
  bool stopped = false;
  // One line; false once the script is to end.
  auto run = [&](const std::string& line) {
    if (line == "quit") return false;
    if (line == "close") {
      peer.close();
      return true;
    }
    if (!simpeer::runCommonLine(peer, line, failed)) {
      peer.logLine("unknown line: " + line);
      failed = true;
    }
    return true;
  };
  for (size_t i = 0; i < lines.size() && !stopped; ++i) {
    int pause = 0;
    if (std::sscanf(lines[i].c_str(), "repeat %d", &pause) == 1 && pause >= 0) {
      loopStart = i + 1;
      loopPauseMs = pause;
      break;
    }
    stopped = !run(lines[i]);
  }
  while (!stopped && loopStart < lines.size() && !failed && !peer.closed()) {
    for (size_t i = loopStart; i < lines.size() && !stopped; ++i) stopped = !run(lines[i]);
    peer.forgetReceived();
    for (int waited = 0; waited < loopPauseMs && !peer.closed(); waited += 50)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, loopPauseMs - waited)));
  }
  peer.close();
  if (log != stdout) std::fclose(log);
  return failed ? 1 : 0;
}
