// sim-dunmere's server: records every request, answers from the simulated state and runs a script.
#include "sim/dunmere/simDunmereServer.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

namespace simdunmere {

namespace {

std::string hexOf(const libbase::TData& data) {
  std::string text;
  char byte[3];
  for (uint32_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02X", data[i]);
    text += byte;
  }
  return text;
}

bool parseHex(const std::string& text, libbase::TData& out) {
  int high = -1;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c == ' ' || c == '\t') continue;
    else return false;
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return high < 0;
}

}  // namespace

TSimServer::TSimServer(int port, const std::string& recordPath, uint8_t booms)
    : ProprietarySocketServer(port, Dunmere::kMaxClients), m_state(booms) {
  if (!recordPath.empty()) {
    m_record.open(recordPath, std::ios::out | std::ios::trunc);
    if (!m_record) std::cerr << "sim-dunmere: cannot write the record file " << recordPath << std::endl;
  }
}

TSimServer::~TSimServer() { stopServer(); }

void TSimServer::clientConnected(int index) {
  std::cerr << "sim-dunmere: client " << index << " connected" << std::endl;
  std::lock_guard<std::mutex> guard(m_lock);
  m_connected = true;
  m_changed.notify_all();
}

void TSimServer::handleRxPacket(int index, TPacket*& packet) {
  if (packet == nullptr) return;
  const uint16_t id = packet->command();
  std::vector<TReport> toClient;
  std::vector<TReport> toAll;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_record) {
      m_record << id;
      if (packet->size() > 0) m_record << ' ' << hexOf(packet->payload());
      m_record << '\n' << std::flush;
    }
    ++m_received[id];
    m_state.answer(id, packet->payload(), toClient, toAll);
    m_changed.notify_all();
  }
  for (const TReport& report : toClient) {
    TPacket* reply = Dunmere::makePacket(report.first, report.second).release();
    sendPacket(index, reply);
  }
  for (const TReport& report : toAll) broadcast(report.first, report.second);
}

void TSimServer::broadcast(uint16_t id, const libbase::TData& payload) {
  TPacket* packet = Dunmere::makePacket(id, payload).release();
  sendPacket(-1, packet);
}

void TSimServer::sendStartupPush() {
  std::vector<TReport> push;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    push = m_state.startupPush();
  }
  for (const TReport& report : push) broadcast(report.first, report.second);
}

bool TSimServer::waitForClient(int timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_connected; });
}

bool TSimServer::waitForRequest(uint16_t id, uint32_t count, int timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_received[id] >= count; });
}

bool runScript(TSimServer& server, std::istream& script, bool fromInput) {
  std::string line;
  uint32_t number = 0;
  while (std::getline(script, line)) {
    ++number;
    std::istringstream words(line);
    std::string command;
    if (!(words >> command) || command[0] == '#') continue;
    if (command == "quit") return false;
    if (command == "stdin") {
      // The rest comes from whoever drives the program, line by line as it is written.
      if (fromInput) continue;
      if (!runScript(server, std::cin, true)) return false;
      continue;
    }
    if (command == "push") {
      server.sendStartupPush();
    } else if (command == "send") {
      uint32_t id = 0;
      std::string rest;
      libbase::TData payload;
      if (!(words >> id) || id > 0xFFFF || (std::getline(words, rest), !parseHex(rest, payload))) {
        std::cerr << "sim-dunmere: script line " << number << ": send <id> [hex]" << std::endl;
        continue;
      }
      server.broadcast(static_cast<uint16_t>(id), payload);
    } else if (command == "wait") {
      uint32_t id = 0;
      uint32_t count = 1;
      if (!(words >> id)) {
        std::cerr << "sim-dunmere: script line " << number << ": wait <id> [count]" << std::endl;
        continue;
      }
      words >> count;
      if (!server.waitForRequest(static_cast<uint16_t>(id), count, 10000))
        std::cerr << "sim-dunmere: script line " << number << ": request " << id << " did not come" << std::endl;
    } else if (command == "sleep") {
      uint32_t ms = 0;
      words >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
      std::cerr << "sim-dunmere: script line " << number << ": unknown command '" << command << "'" << std::endl;
    }
  }
  return true;
}

}  // namespace simdunmere
