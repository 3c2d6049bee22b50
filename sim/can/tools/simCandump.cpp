// sim-candump: prints the frames of a simulated bus as candump -L log lines, optionally also
// writing a pcap capture (link type SocketCAN) that Wireshark and tshark decode.
//
//   sim-candump [-e] [-n <count>] [-w <file.pcap>] <folder>/<ifname>
#include <arpa/inet.h>
#include <linux/can/error.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/tools/busPath.h"
#include "sim/can/tools/canFrameText.h"

namespace {

constexpr uint32_t kLinkTypeSocketCan = 227;

const char kUsage[] =
    "usage: sim-candump [-e] [-n <count>] [-w <file.pcap>] <folder>/<ifname>\n"
    "  -e  show error frames too\n"
    "  -n  stop after that many frames\n"
    "  -w  also write the frames to a pcap capture (tshark -r <file> -d can.subdissector,isobus)\n";

struct PcapGlobalHeader {
  uint32_t magic;
  uint16_t versionMajor;
  uint16_t versionMinor;
  int32_t thisZone;
  uint32_t sigFigs;
  uint32_t snapLength;
  uint32_t linkType;
};

struct PcapRecordHeader {
  uint32_t seconds;
  uint32_t microseconds;
  uint32_t capturedLength;
  uint32_t originalLength;
};

bool writePcapHeader(FILE* file) {
  const PcapGlobalHeader header{0xA1B2C3D4u, 2, 4, 0, 0, sizeof(can_frame), kLinkTypeSocketCan};
  return std::fwrite(&header, sizeof header, 1, file) == 1 && std::fflush(file) == 0;
}

// The capture format keeps the identifier word in network byte order, the rest as in can_frame.
bool writePcapFrame(FILE* file, const timeval& when, const can_frame& frame) {
  const PcapRecordHeader record{static_cast<uint32_t>(when.tv_sec), static_cast<uint32_t>(when.tv_usec),
                                sizeof(can_frame), sizeof(can_frame)};
  can_frame wire = frame;
  wire.can_id = htonl(frame.can_id);
  return std::fwrite(&record, sizeof record, 1, file) == 1 && std::fwrite(&wire, sizeof wire, 1, file) == 1 &&
         std::fflush(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool errors = false;
  unsigned long limit = 0;
  const char* capturePath = nullptr;
  for (int c; (c = getopt(argc, argv, "en:w:h")) != -1;) {
    switch (c) {
      case 'e': errors = true; break;
      case 'n': {
        char* end = nullptr;
        errno = 0;
        limit = std::strtoul(optarg, &end, 10);
        if (errno != 0 || *end != '\0' || limit == 0 || optarg[0] == '-') {
          std::fprintf(stderr, "sim-candump: bad count '%s'\n", optarg);
          return 2;
        }
        break;
      }
      case 'w': capturePath = optarg; break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      default: std::fputs(kUsage, stderr); return 2;
    }
  }
  if (argc - optind != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string folder;
  std::string ifname;
  if (!simcan::splitBusPath(argv[optind], &folder, &ifname)) {
    std::fprintf(stderr, "sim-candump: '%s' is not <folder>/<ifname>\n", argv[optind]);
    return 2;
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);

  std::string error;
  std::unique_ptr<libbase::TCanSocket> can = libbase::TCanSocket::openSimulated(folder, ifname, &error);
  if (!can) {
    std::fprintf(stderr, "sim-candump: %s\n", error.c_str());
    return 1;
  }
  if (errors) can->setErrorMask(CAN_ERR_MASK);
  FILE* capture = nullptr;
  if (capturePath != nullptr) {
    capture = std::fopen(capturePath, "wb");
    if (capture == nullptr || !writePcapHeader(capture)) {
      std::fprintf(stderr, "sim-candump: cannot write '%s': %s\n", capturePath, std::strerror(errno));
      return 1;
    }
  }

  int status = 0;
  unsigned long count = 0;
  pollfd fds[2] = {{can->fd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
  while (limit == 0 || count < limit) {
    if (poll(fds, signalFd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((fds[1].revents & POLLIN) != 0) break;
    if ((fds[0].revents & POLLIN) == 0) continue;
    can_frame frame{};
    const libbase::TCanResult result = can->read(frame);
    if (result == libbase::TCanResult::Down) {
      std::fprintf(stderr, "sim-candump: %s: the bus has stopped\n", ifname.c_str());
      break;
    }
    if (result != libbase::TCanResult::Ok) continue;
    timeval now;
    gettimeofday(&now, nullptr);
    std::printf("%s\n", simcan::candumpLine(now.tv_sec, now.tv_usec, ifname, frame).c_str());
    std::fflush(stdout);
    if (capture != nullptr && !writePcapFrame(capture, now, frame)) {
      std::fprintf(stderr, "sim-candump: writing '%s' failed: %s\n", capturePath, std::strerror(errno));
      status = 1;
      break;
    }
    ++count;
  }
  if (capture != nullptr && std::fclose(capture) != 0) status = 1;
  return status;
}
