// An in-process flasher server on an ephemeral port whose CAN port leads straight to a simulated
// module, for the tests of the server's socket side and of the flasher client.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Hardware/src/protocol/firmwareFolder.h"
#include "Hardware/src/server/canFlasherServer.h"
#include "Hardware/tests/hexRecords.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "sim/bootloader/bootloaderModule.h"
#include "tests/support/testFolder.h"

namespace flashertest {

using namespace CANFlasher;

// A CAN port with one module on it: what the server writes reaches the module at once, and its
// answers wait for the server's receive thread.
class ModuleLink : public TFlasherCanLink {
public:
  explicit ModuleLink(const simboot::TModuleOptions& options = {}) : module_(options) {}

  bool write(const TCanFrame& frame) override {
    std::lock_guard<std::mutex> guard(lock_);
    TCanFrame reply;
    if (!closed_ && module_.handleFrame(frame, reply)) {
      replies_.push_back(reply);
      ready_.notify_one();
    }
    return true;
  }
  bool read(TCanFrame& frame) override {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait(guard, [this] { return closed_ || !replies_.empty(); });
    if (closed_) return false;
    frame = replies_.front();
    replies_.pop_front();
    return true;
  }
  void close() override {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    ready_.notify_all();
  }

  // Runs f on the module while no frame reaches it.
  template <typename F>
  auto withModule(F f) {
    std::lock_guard<std::mutex> guard(lock_);
    return f(module_);
  }

private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<TCanFrame> replies_;
  bool closed_ = false;
  simboot::TBootloaderModule module_;
};

class TestServer : public CANFlasherServer {
public:
  explicit TestServer(TFlasherCanLink& link, int slots = 5) : CANFlasherServer(0, 0, slots, link) {}
  ~TestServer() override { shutdown(); }
  void onNoClients() override { ++noClients; }
  void onStopWhenIdle(int) override { ++stopWhenIdle; }
  std::atomic<int> noClients{0};
  std::atomic<int> stopWhenIdle{0};
};

// A firmware file in the firmware folder (below the test's HOME).
inline std::string firmwareFile(const std::string& name, const std::string& text) {
  const std::string folder = firmwareFolder();
  makeDirectoryPath(folder);
  const std::string path = combinePath(folder, name);
  writeText(path, text);
  return path;
}

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace flashertest
