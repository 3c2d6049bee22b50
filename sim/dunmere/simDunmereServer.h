// sim-dunmere's server: records every request, answers from the simulated state and runs a script.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "sim/dunmere/simDunmereState.h"

namespace simdunmere {

class TSimServer : public ProprietarySocketServer {
public:
  // An empty record path records nothing.
  TSimServer(int port, const std::string& recordPath, uint8_t booms);
  ~TSimServer() override;

  void handleRxPacket(int index, TPacket*& packet) override;
  void clientConnected(int index) override;

  // Sends a report to every connected client.
  void broadcast(uint16_t id, const libbase::TData& payload);
  void sendStartupPush();
  // Waits until a client has connected, or the time is up.
  bool waitForClient(int timeoutMs);
  // Waits until `count` requests with the number have arrived since the start, or the time is up.
  bool waitForRequest(uint16_t id, uint32_t count, int timeoutMs);

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_connected = false;
  std::map<uint16_t, uint32_t> m_received;
  std::ofstream m_record;
  TSimState m_state;
};

// Runs the script's lines against the server; false when it asked to quit. Commands:
//   push                 the start-up push of the simulated state, closed by 1000
//   send <id> [hex]      one report with that payload, whatever it holds
//   wait <id> [count]    until that many requests of the number have arrived (10 s at most)
//   sleep <ms>
//   stdin                the following commands from standard input, until it ends
//   quit                 end the program
// Empty lines and lines starting with "#" are skipped.
bool runScript(TSimServer& server, std::istream& script, bool fromInput = false);

}  // namespace simdunmere
