// Eskdale's console viewer: the upload-state table and the end of the program.
#include "apps/eskdale/consoleViewer.h"

#include <cstdio>

namespace CANFlasher {

consoleViewer::consoleViewer(int port, const char* host, std::function<void()> end)
    : CANFlasherClient(port, host), end_(std::move(end)) {}

consoleViewer::~consoleViewer() { stopClient(); }

void consoleViewer::printUploadState(const TUploadState& record) {
  std::lock_guard<std::mutex> guard(printLock_);
  if (firstPrint_) {
    std::printf("\n\n\n\n\n\n\n");
    firstPrint_ = false;
  }
  std::printf("\x1b[6A");
  std::printf("Upload state:\x1b[0K\n");
  std::printf("    mode     %s\x1b[0K\n", modeName(record.mode));
  std::printf("    state    %s\x1b[0K\n", stateName(record.state));
  std::printf("    progress %u%%\x1b[0K\n", record.progress);
  std::printf("    adr      %x\x1b[0K\n", record.address);
  if (record.serial >= kSerialNone) {
    std::printf("    serial   ---\x1b[0K\n");
  } else {
    std::printf("    serial   %u\x1b[0K\n", record.serial);
  }
  std::fflush(stdout);
}

void consoleViewer::onUploadState(const TUploadState& record) {
  if (ended_) return;
  printUploadState(record);
  // Done or an error counts only for this program's own request: a finished upload of another
  // client that the server still shows is not this one's result.
  if (record.state == StateLocked || requestEnded()) {
    {
      std::lock_guard<std::mutex> guard(endLock_);
      if (ended_) return;
      endState_ = record;
      ended_ = true;
    }
    std::printf("\n");
    std::fflush(stdout);
    if (end_) end_();
  }
}

TUploadState consoleViewer::endState() const {
  std::lock_guard<std::mutex> guard(endLock_);
  return endState_;
}

}  // namespace CANFlasher
