// Alert dispatch: reports of conditions in the code, handed to registered handlers such as alertLog.
#include "base/src/serial/comport.h"

#include "base/src/serial/comselect.h"
#include "base/src/version/productInfo.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {
AlertHandler g_handlers[ALERT_HANDLER_COUNT] = {};
}

bool alertRegisterHandler(AlertHandler handler) {
  if (handler == nullptr) return false;
  for (AlertHandler& slot : g_handlers) {
    if (slot == handler) return true;
    if (slot == nullptr) {
      slot = handler;
      return true;
    }
  }
  return false;
}

int alertRaise(const char* sourceFile, int line, const char* dataText, double x, double y) {
  char version[64];
  std::snprintf(version, sizeof version, "Ver %s", productGetVersionString());
  int result = 0;
  for (AlertHandler handler : g_handlers) {
    if (handler == nullptr) break;
    result = handler(version, sourceFile, line, dataText, x, y);
  }
  return result;
}

void alertFatal(const char* sourceFile, int line, const char* dataText, double x, double y) {
  alertRaise(sourceFile, line, dataText, x, y);
  // The caller cannot go on: this thread stays here; the rest of the process keeps running.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int alertLog(const char* versionText, const char* sourceFile, int line, const char* dataText, double x, double y) {
  const char* version = versionText ? versionText : "";
  const char* file = sourceFile ? sourceFile : "";
  if (dataText)
    return comselectPrintf(0, "ALERT LOG: %s, In %s line %i Data: '%s' %lf %lf\r\n", version, file, line, dataText,
                           x, y);
  return comselectPrintf(0, "ALERT LOG: %s, In %s line %i Data: %lf %lf\r\n", version, file, line, x, y);
}
