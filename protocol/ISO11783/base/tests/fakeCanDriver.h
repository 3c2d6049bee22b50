// A CAN port driver for tests: records the commands it gets, answers as the test sets it up and
// hands frames from a list to the port layer's reader loop.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "protocol/ISO11783/base/src/can/canPort.h"

struct FakeCanDriver {
  std::mutex lock;
  std::vector<uint32_t> commands;
  std::vector<CanBitTiming> timings;
  std::vector<CanFrame> sent;
  std::vector<CanFrame> toReceive;  // handed out by the read routine, then it sets the stop flag
  size_t nextReceive = 0;
  uint16_t ownBuffer = 0;     // answer of command 6
  uint16_t waiting = 0;       // answer of command 7
  uint32_t status = 0;        // written for command 5
  bool openOk = true;
  bool sendOk = true;
  int timingsRefused = 0;     // this many timing records are refused before one is accepted
  uintptr_t lastRetry = 99;

  static FakeCanDriver& instance() {
    static FakeCanDriver driver;
    return driver;
  }
  void reset() {
    std::lock_guard<std::mutex> guard(lock);
    commands.clear();
    timings.clear();
    sent.clear();
    toReceive.clear();
    nextReceive = 0;
    ownBuffer = 0;
    waiting = 0;
    status = 0;
    openOk = sendOk = true;
    timingsRefused = 0;
    lastRetry = 99;
  }

  static bool readRoutine(CanFrame* destination, uint32_t, uint8_t* stop) {
    FakeCanDriver& d = instance();
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.nextReceive >= d.toReceive.size()) {
      *stop = 1;
      return false;
    }
    if (destination != nullptr) *destination = d.toReceive[d.nextReceive];
    ++d.nextReceive;
    return true;
  }

  static bool entry(CanDriverCmd* cmd, uint32_t) {
    FakeCanDriver& d = instance();
    std::lock_guard<std::mutex> guard(d.lock);
    d.commands.push_back(cmd->command);
    switch (cmd->command) {
      case CAN_CMD_OPEN: return d.openOk;
      case CAN_CMD_SET_TIMING:
        d.timings.push_back(*reinterpret_cast<const CanBitTiming*>(cmd->parameter));
        return d.timingsRefused-- <= 0;
      case CAN_CMD_SEND:
        if (!d.sendOk) return false;
        d.sent.push_back(*reinterpret_cast<const CanFrame*>(cmd->parameter));
        return true;
      case CAN_CMD_READ_ROUTINE: *reinterpret_cast<CanReadRoutine*>(cmd->parameter) = &readRoutine; return true;
      case CAN_CMD_STATUS: *reinterpret_cast<uint32_t*>(cmd->parameter) = d.status; return true;
      case CAN_CMD_RX_BUFFER_SIZE: cmd->parameter = d.ownBuffer; return true;
      case CAN_CMD_RX_WAITING: cmd->parameter = d.waiting; return true;
      case CAN_CMD_RETRY: d.lastRetry = cmd->parameter; return true;
      default: return true;
    }
  }
};

inline CanFrame canFrame(uint32_t id, uint8_t extended, std::initializer_list<uint8_t> data) {
  CanFrame f{};
  f.id = id;
  f.extended = extended;
  for (uint8_t byte : data) f.data[f.length++] = byte;
  return f;
}
