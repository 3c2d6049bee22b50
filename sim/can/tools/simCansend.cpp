// sim-cansend: sends one frame, written in cansend syntax, onto a simulated bus.
//
//   sim-cansend <folder>/<ifname> <id>#<data>      e.g. sim-cansend /tmp/bus/can0 18EF2680#FE00AA
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/tools/busPath.h"
#include "sim/can/tools/canFrameText.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: sim-cansend <folder>/<ifname> <id>#<data>\n"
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
  can_frame frame{};
  std::string error;
  if (!simcan::parseCansend(argv[2], &frame, &error)) {
    std::fprintf(stderr, "sim-cansend: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<libbase::TCanSocket> can = libbase::TCanSocket::openSimulated(folder, ifname, &error);
  if (!can) {
    std::fprintf(stderr, "sim-cansend: %s\n", error.c_str());
    return 1;
  }
  // A held-back bus (paused, or busy beyond the transmit queue) is waited out for up to 5 s.
  for (int attempt = 0;; ++attempt) {
    const libbase::TCanResult result = can->write(frame);
    if (result == libbase::TCanResult::Ok) return 0;
    if (result != libbase::TCanResult::NoBuffers || attempt >= 2500) {
      std::fprintf(stderr, "sim-cansend: %s: write: %s\n", ifname.c_str(), libbase::canResultText(result));
      return 1;
    }
    usleep(2000);
  }
}
