// Interim debug log: writes enabled messages straight to standard output until the writer lands.
#include "base/src/cdebug.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace {
std::mutex& outputLock() {
  static std::mutex m;
  return m;
}
}  // namespace

Cdebug& Cdebug::getInstance() {
  static Cdebug instance;
  return instance;
}

bool Cdebug::isEnabled(const std::string&, int32_t level) {
  return level == LEV_WARNING || level == LEV_CRITICAL || level == LEV_FATAL;
}

void Cdebug::log(int32_t level, const std::string& category, int32_t line, const std::string& file,
                 const std::string& function, const std::string& message) {
  std::lock_guard<std::mutex> guard(outputLock());
  std::cout << "[" << level << "][" << line << "][" << category << "] " << file << " - " << function
            << "() - " << message << "\n";
}

void Cdebug::logf(int32_t level, const std::string& category, int32_t line, const std::string& file,
                  const std::string& function, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  log(level, category, line, file, function, buffer);
}

void Cdebug::logStream(int32_t level, const std::string& category, int32_t line, const std::string& file,
                       const std::string& function, const std::ostringstream& stream) {
  log(level, category, line, file, function, stream.str());
}

void Cdebug::setEnabled(bool) {}

void Cdebug::flush() { std::cout.flush(); }
