// The running program's name, set by each program's start-up.
#include "platform/linux/base/src/util/applicationName.h"

#include <mutex>

namespace {
std::mutex& nameLock() {
  static std::mutex lock;
  return lock;
}
std::string& storedName() {
  static std::string name;
  return name;
}
}  // namespace

std::string applicationName() {
  std::lock_guard<std::mutex> guard(nameLock());
  return storedName();
}

void setApplicationName(const std::string& name) {
  std::lock_guard<std::mutex> guard(nameLock());
  storedName() = name;
}
