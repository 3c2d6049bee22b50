// Fenwold's CAN port on the CAN port layer and its SocketCAN driver.
#include "apps/fenwold/fenwoldCanPort.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"

namespace fenwold {

namespace {

constexpr uint16_t kReceiveQueue = 1000;

// The number after a prefix, below limit; -1 when the rest is not such a number.
int32_t indexAfter(const std::string& text, size_t prefix, uint32_t limit) {
  const char* digits = text.c_str() + prefix;
  if (*digits < '0' || *digits > '9') return -1;
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(digits, &end, 10);
  if (errno != 0 || *end != '\0' || value >= limit) return -1;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t parseInterface(const std::string& text) {
  const uint32_t vcanOffset = socketCanVcanOffset();
  if (text.compare(0, 4, "vcan") == 0) {
    const int32_t index = indexAfter(text, 4, SOCKETCAN_NULL_PORT - vcanOffset);
    return index < 0 ? -1 : static_cast<int32_t>(vcanOffset) + index;
  }
  if (text.compare(0, 3, "can") == 0) return indexAfter(text, 3, vcanOffset);
  if (text == "NULL") return static_cast<int32_t>(SOCKETCAN_NULL_PORT);
  // A plain number is the port number itself; the layer refuses one it has no record for.
  return indexAfter(text, 0, 1u << 30);
}

bool initCanPort(int32_t port, std::string& error) {
  if (!canPortInit(kPortCount)) {
    error = "no CAN port table";
    return false;
  }
  if (!canPortRegisterDriver(port, socketCanDriver, static_cast<uint32_t>(port), kReceiveQueue)) {
    error = port >= 0 && port <= static_cast<int32_t>(SOCKETCAN_NULL_PORT) ? socketCanOpenError(static_cast<uint32_t>(port))
                                                                           : "no CAN port " + std::to_string(port);
    if (error.empty()) error = "CAN port " + std::to_string(port) + " cannot be opened";
    return false;
  }
  CanPortReaderLoop reader = nullptr;
  if (!canPortOpen(port, &reader)) {
    error = "CAN port " + std::to_string(port) + " has no driver";
    return false;
  }
  return true;
}

bool TCanPortLink::write(const CANFlasher::TCanFrame& frame) {
  CanFrame out{};
  out.id = frame.identifier;
  out.extended = frame.extended ? 1 : 0;
  out.length = static_cast<uint8_t>(frame.length);
  std::memcpy(out.data, frame.data, sizeof out.data);
  return canPortWrite(port_, &out);
}

bool TCanPortLink::read(CANFlasher::TCanFrame& frame) {
  if (port_ == static_cast<int32_t>(SOCKETCAN_NULL_PORT)) {
    std::unique_lock<std::mutex> guard(lock_);
    closedSignal_.wait(guard, [this] { return closed_; });
    return false;
  }
  CanFrame in{};
  if (!canPortRead(port_, &in)) return false;
  frame = CANFlasher::TCanFrame(in.id, in.length > 8 ? 8 : in.length, in.data, in.extended != 0);
  return true;
}

void TCanPortLink::close() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_) return;
    closed_ = true;
  }
  closedSignal_.notify_all();
  canPortClose(port_);
}

}  // namespace fenwold
