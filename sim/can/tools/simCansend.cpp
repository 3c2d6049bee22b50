// sim-cansend: sends frames, written in cansend syntax, onto a simulated bus, in the order given.
//
//   sim-cansend <folder>/<ifname> <id>#<data>...   e.g. sim-cansend /tmp/bus/can0 18EF2680#FE00AA
//
// Several frames go out one right after the other, as a node would send them (a program started
// for each can take a while on a busy machine).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/tools/busPath.h"
#include "sim/can/tools/canFrameText.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: sim-cansend <folder>/<ifname> <id>#<data>...\n"
               "  <id>: 3 hex digits (standard) or 8 (extended); <data>: up to 8 bytes in hex, or R[len]\n"
               "  example: sim-cansend /tmp/bus/can0 18EF2680#FE00AA\n",
               stderr);
    return 2;
  }
  std::string folder;
  std::string ifname;
  if (!simcan::splitBusPath(argv[1], &folder, &ifname)) {
    std::fprintf(stderr, "sim-cansend: '%s' is not <folder>/<ifname>\n", argv[1]);
    return 2;
  }
  std::vector<can_frame> frames;
  std::string error;
  for (int i = 2; i < argc; ++i) {
    can_frame frame{};
    if (!simcan::parseCansend(argv[i], &frame, &error)) {
      std::fprintf(stderr, "sim-cansend: %s\n", error.c_str());
      return 2;
    }
    frames.push_back(frame);
  }
  std::unique_ptr<libbase::TCanSocket> can = libbase::TCanSocket::openSimulated(folder, ifname, &error);
  if (!can) {
    std::fprintf(stderr, "sim-cansend: %s\n", error.c_str());
    return 1;
  }
  for (const can_frame& frame : frames) {
    // A held-back bus (paused, or busy beyond the transmit queue) is waited out for up to 5 s.
    for (int attempt = 0;; ++attempt) {
      const libbase::TCanResult result = can->write(frame);
      if (result == libbase::TCanResult::Ok) break;
      if (result != libbase::TCanResult::NoBuffers || attempt >= 2500) {
        std::fprintf(stderr, "sim-cansend: %s: write: %s\n", ifname.c_str(), libbase::canResultText(result));
        return 1;
      }
      usleep(2000);
    }
  }
  return 0;
}
