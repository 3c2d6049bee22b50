// A Dunmere client from the outside: connects to the controller's IPC port, runs a script of
// whole, short, oversized and raw frames and waits, answers pings and logs every packet.
//
//   sim-dunmere-probe --port <n> [--log <file>] [--script <file>] [-e <line>]... [--connect-timeout <ms>]
//
// Script lines come from -e, then from the script file, else from standard input; besides the
// lines of scriptedPeer.h there are "close" (ends the connection) and "quit". The exit status is
// 0 when every step succeeded, 1 otherwise, 2 for a bad command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "sim/dunmere-probe/scriptedPeer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: sim-dunmere-probe --port <n> [--log <file>] [--script <file>] [-e <line>]... "
               "[--connect-timeout <ms>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = -1;
  int connectTimeout = 5000;
  std::string logPath;
  std::string scriptPath;
  std::vector<std::string> lines;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--port")
      port = std::atoi(value.c_str());
    else if (arg == "--log")
      logPath = value;
    else if (arg == "--script")
      scriptPath = value;
    else if (arg == "-e")
      lines.push_back(value);
    else if (arg == "--connect-timeout")
      connectTimeout = std::atoi(value.c_str());
    else
      return usage();
  }
  if (port <= 0 || port > 65535) return usage();
  FILE* log = logPath.empty() ? stdout : std::fopen(logPath.c_str(), "w");
  if (log == nullptr) {
    std::perror(logPath.c_str());
    return 2;
  }

  simpeer::Peer peer(log);
  if (!peer.connectTo(port, connectTimeout)) {
    peer.logLine("no connection to port " + std::to_string(port));
    return 1;
  }
  if (lines.empty()) {
    std::ifstream file(scriptPath);
    std::istream& in = scriptPath.empty() ? std::cin : file;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  bool failed = false;
  for (const std::string& line : lines) {
    if (line == "quit") break;
    if (line == "close") {
      peer.close();
      continue;
    }
    if (!simpeer::runCommonLine(peer, line, failed)) {
      peer.logLine("unknown line: " + line);
      failed = true;
    }
  }
  peer.close();
  if (log != stdout) std::fclose(log);
  return failed ? 1 : 0;
}
