// The device root: one prefix in front of every fixed platform path.
#include "platform/linux/base/src/files/deviceRoot.h"

#include <cstdlib>
#include <mutex>

namespace filefunc {

namespace {
struct RootState {
  std::mutex lock;
  bool loaded = false;
  std::string root;
};

RootState& state() {
  static RootState s;
  return s;
}

std::string withoutTrailingSlashes(std::string root) {
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}
}  // namespace

const std::string& deviceRoot() {
  RootState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.loaded) {
    const char* value = std::getenv("NOZZLE_SYSROOT");
    s.root = withoutTrailingSlashes(value != nullptr ? value : "");
    s.loaded = true;
  }
  return s.root;
}

std::string devicePath(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath[0] != '/') return absolutePath;
  return deviceRoot() + absolutePath;
}

void setDeviceRootForTest(const std::string& root) {
  RootState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.root = withoutTrailingSlashes(root);
  s.loaded = true;
}

}  // namespace filefunc
