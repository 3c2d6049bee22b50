// The log interface of the lower layers: the installed sink, or standard error by default.
#include "platform/linux/base/src/util/logSeam.h"

#include <unistd.h>

#include <atomic>

namespace libbase {

namespace {

// Constant-initialised: usable from any static constructor, whatever the order.
std::atomic<TLogEnabledFunction> gEnabled{nullptr};
std::atomic<TLogWriteFunction> gWrite{nullptr};

bool defaultEnabled(const char*, int32_t level) {
  return level == LEV_WARNING || level == LEV_CRITICAL || level == LEV_FATAL;
}

void defaultWrite(int32_t, const char* category, int32_t, const char*, const char*, const std::string& message) {
  std::string line = category != nullptr ? category : "";
  line += ": ";
  line += message;
  line += '\n';
  // One write per line, so lines of several threads do not interleave.
  const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

}  // namespace

void setLogSink(TLogEnabledFunction enabled, TLogWriteFunction write) {
  // The write function first: a caller that sees the new enabled test also finds its writer.
  gWrite.store(write, std::memory_order_release);
  gEnabled.store(enabled, std::memory_order_release);
}

bool logEnabled(const char* category, int32_t level) {
  const TLogEnabledFunction enabled = gEnabled.load(std::memory_order_acquire);
  return enabled != nullptr ? enabled(category, level) : defaultEnabled(category, level);
}

void logWrite(int32_t level, const char* category, int32_t line, const char* file, const char* function,
              const std::string& message) {
  const TLogWriteFunction write = gWrite.load(std::memory_order_acquire);
  if (write != nullptr) {
    write(level, category, line, file, function, message);
  } else {
    defaultWrite(level, category, line, file, function, message);
  }
}

}  // namespace libbase
