// The control socket of sim-vt: a Unix stream socket that takes the line commands of the console from any number of clients and answers each with "ok N" and N lines, or "error: reason".
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "sim/vt/node/vtConsole.h"

class TVtControl {
public:
  explicit TVtControl(TVtConsole& console) : console_(console) {}
  ~TVtControl();
  TVtControl(const TVtControl&) = delete;
  TVtControl& operator=(const TVtControl&) = delete;

  // Listens at path (a socket left there by an earlier run is replaced); false with the reason.
  bool open(const std::string& path, std::string& error);

  // The answer to one line as the socket sends it.
  static std::string reply(bool ok, const std::string& answer);

private:
  void run();

  TVtConsole& console_;
  std::string path_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
