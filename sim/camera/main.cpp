// A spot-spraying camera system from the outside: announces its capabilities, sends location
// states, PWM values and the nozzle spacing, acknowledges (or not) the location states it is sent
// and logs every packet with its time, the cyclic location speeds included.
//
//   sim-camera --port <n> [--log <file>] [--no-ack] [--script <file>] [-e <line>]...
//
// Script lines (besides those of the probe's scriptedPeer.h):
//   caps <tx> <rx> [<locks>]   message 1007 (numbers in C notation: 0x03 or 3)
//   states <hex>               message 1008, byte k holding locations 8k to 8k + 7
//   pwm <v>,<v>,...            message 1009, one 16-bit value per location
//   spacing <n>                message 1010
//   expect <command> <result>  the next response 100 for the command carries the result
//   ack on|off                 acknowledge received location states (1006) or not
//   quit
// The exit status is 0 when every step succeeded, 1 otherwise, 2 for a bad command line.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sim/dunmere-probe/scriptedPeer.h"

namespace {

using simpeer::Bytes;

void put16(Bytes& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(Bytes& bytes, uint32_t value) {
  put16(bytes, value & 0xFFFF);
  put16(bytes, value >> 16);
}

// The response 100 that answers the command: the result code, -1 when none came in time.
int resultFor(simpeer::Peer& peer, uint16_t command, int timeoutMs) {
  simpeer::Packet packet;
  while (peer.waitFor(100, timeoutMs, &packet)) {
    if (packet.payload.size() >= 4 && (packet.payload[0] | (packet.payload[1] << 8)) == command)
      return packet.payload[2] | (packet.payload[3] << 8);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  simpeer::ToolArguments arguments;
  if (!simpeer::parseArguments(argc, argv, {"--no-ack"}, arguments)) {
    std::fprintf(stderr, "usage: sim-camera --port <n> [--log <file>] [--no-ack] [--script <file>] [-e <line>]...\n");
    return 2;
  }
  FILE* log = simpeer::openLog(arguments);
  if (log == nullptr) return 2;

  std::atomic<bool> acknowledge{!arguments.has("--no-ack")};
  simpeer::Peer peer(log);
  peer.setHook([&acknowledge](simpeer::Peer& self, const simpeer::Packet& packet) {
    if (packet.command == 1006 && acknowledge) {
      Bytes answer;
      put16(answer, 1006);
      self.send(100, answer);
    }
  });
  if (!peer.connectTo(arguments.port, arguments.connectTimeoutMs)) {
    peer.logLine("no connection to port " + std::to_string(arguments.port));
    return 1;
  }
  const std::vector<std::string> lines = simpeer::scriptLines(arguments);

  bool failed = false;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "quit") break;
    if (verb == "caps") {
      std::string tx, rx, locks = "0";
      in >> tx >> rx >> locks;
      Bytes payload;
      for (const std::string* word : {&tx, &rx, &locks}) put32(payload, static_cast<uint32_t>(std::strtoul(word->c_str(), nullptr, 0)));
      failed |= !peer.send(1007, payload);
    } else if (verb == "states") {
      std::string hex;
      in >> hex;
      Bytes payload;
      failed |= !simpeer::bytesOf(hex, payload) || !peer.send(1008, payload);
    } else if (verb == "pwm") {
      std::string list;
      in >> list;
      Bytes payload;
      std::istringstream values(list);
      for (std::string value; std::getline(values, value, ',');) put16(payload, static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0)));
      failed |= !peer.send(1009, payload);
    } else if (verb == "spacing") {
      std::string value;
      in >> value;
      Bytes payload;
      put32(payload, static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0)));
      failed |= !peer.send(1010, payload);
    } else if (verb == "expect") {
      unsigned command = 0;
      int expected = 0;
      in >> command >> expected;
      const int result = resultFor(peer, static_cast<uint16_t>(command), 5000);
      peer.logLine("result " + std::to_string(command) + " " + std::to_string(result));
      failed |= result != expected;
    } else if (verb == "ack") {
      std::string mode;
      in >> mode;
      acknowledge = mode == "on";
    } else if (!simpeer::runCommonLine(peer, line, failed)) {
      peer.logLine("unknown line: " + line);
      failed = true;
    }
  }
  peer.close();
  if (log != stdout) std::fclose(log);
  return failed ? 1 : 0;
}
