// A Dunmere client from the outside: connects to the controller's IPC port, runs a script of
// whole, short, oversized and raw frames and waits, answers pings and logs every packet.
//
//   sim-dunmere-probe --port <n> [--log <file>] [--script <file>] [-e <line>]... [--connect-timeout <ms>]
//
// Script lines come from -e, then from the script file, else from standard input; besides the
// lines of scriptedPeer.h there are "close" (ends the connection) and "quit". The exit status is
// 0 when every step succeeded, 1 otherwise, 2 for a bad command line.
#include <cstdio>
#include <string>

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
  for (const std::string& line : simpeer::scriptLines(arguments)) {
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
