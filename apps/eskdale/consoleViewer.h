// Eskdale's console viewer: the flasher client that draws the server's upload state as a small
// table redrawn in place, and ends the program once its upload is over.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "Hardware/src/client/canFlasherClient.h"

namespace CANFlasher {

class consoleViewer : public CANFlasherClient {
public:
  // end is called once, on the client's receive thread, when the program should end.
  consoleViewer(int port, const char* host, std::function<void()> end);
  ~consoleViewer() override;

  // Prints the table: room for it on the first call, then the cursor six lines up and six lines.
  void printUploadState(const TUploadState& record);
  // Whether the upload is over (its own Done or error, or the server locked), and the record
  // that ended it.
  bool hasEnded() const { return ended_.load(); }
  TUploadState endState() const;

protected:
  // Draws every change; the server locked by another client, or this upload's own end (Done or an
  // error), ends the program.
  void onUploadState(const TUploadState& record) override;

private:
  std::mutex printLock_;
  bool firstPrint_ = true;
  std::atomic<bool> ended_{false};
  mutable std::mutex endLock_;
  TUploadState endState_;
  std::function<void()> end_;
};

}  // namespace CANFlasher
