// Console COM driver: serves the port layer's requests and prints write blocks as text.
#include "base/src/serial/consoleComDriver.h"

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

threadfunc::mutex& driverLock() {
  static threadfunc::mutex lock;
  return lock;
}

struct Locked {
  Locked() { driverLock().lock(); }
  ~Locked() { driverLock().unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

void printBlock(const ComWriteBlock& block) {
  if (block.length == 0 || block.data == nullptr) return;
  if (block.data[block.length - 1] == 0) {
    std::printf("%s", reinterpret_cast<const char*>(block.data));
  } else if (block.length > 511) {
    std::unique_ptr<char[]> text(new (std::nothrow) char[block.length + 1u]);
    if (!text) return;
    std::memcpy(text.get(), block.data, block.length);
    text[block.length] = 0;
    std::printf("%s", text.get());
  } else {
    char text[512];
    std::memcpy(text, block.data, block.length);
    text[block.length] = 0;
    std::printf("%s", text);
  }
}

}  // namespace

bool consoleDriver(ComDriverRequest* request, uint32_t) {
  if (request == nullptr) return false;
  Locked guard;
  switch (request->command) {
    case COM_OPEN:
    case COM_RESET:
    case COM_SET_LINE:
    case COM_RX_BUFFER_SIZE:
    case COM_TX_BUFFER_SIZE:
      return true;
    case COM_CAPABILITIES: {
      auto* caps = reinterpret_cast<ComDriverCaps*>(request->argument);
      if (caps) *caps = ComDriverCaps{0, nullptr, nullptr};
      return true;
    }
    case COM_GET_STATUS: {
      auto* status = reinterpret_cast<uint32_t*>(request->argument);
      if (status) *status = 0;
      return true;
    }
    case COM_RX_WAITING:
    case COM_TX_PENDING:
      request->argument = 0;
      return true;
    case COM_WRITE_BLOCK: {
      const auto* block = reinterpret_cast<const ComWriteBlock*>(request->argument);
      if (block) printBlock(*block);
      return true;
    }
    default:
      return false;
  }
}
