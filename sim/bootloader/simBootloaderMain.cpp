// sim-bootloader: one nozzle module in boot mode on a (simulated) CAN bus, for the flasher's tests.
//
//   sim-bootloader [--address <n>] [--serial <n>] [--silent] [--drop <n>] [--spoil <n>]
//                  [--image <file>] <ifname>
//
// Answers the flasher server's entry frame (mode 0 by address, 1 by serial, 2 without serial, 3
// global) and every upload frame; when an upload is complete it writes the programmed flash from
// address 0 (unprogrammed bytes 0xFF) to the image file. --silent answers nothing, --drop n leaves
// the n-th answer out and --spoil n sends it with a wrong last byte. Runs until SIGINT or SIGTERM.
#include <getopt.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/base/src/can/canSocket.h"
#include "sim/bootloader/bootloaderModule.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

const char kUsage[] =
    "usage: sim-bootloader [--address <n>] [--serial <n>] [--silent] [--drop <n>] [--spoil <n>]\n"
    "                      [--image <file>] <ifname>\n";

bool parseNumber(const char* text, uint32_t* value) {
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

CANFlasher::TCanFrame fromKernel(const can_frame& frame) {
  const bool extended = (frame.can_id & CAN_EFF_FLAG) != 0;
  const uint32_t id = frame.can_id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK);
  return CANFlasher::TCanFrame(id, frame.can_dlc > 8 ? 8 : frame.can_dlc, frame.data, extended);
}

can_frame toKernel(const CANFlasher::TCanFrame& frame) {
  can_frame out{};
  out.can_id = frame.extended ? (frame.identifier & CAN_EFF_MASK) | CAN_EFF_FLAG : frame.identifier & CAN_SFF_MASK;
  out.can_dlc = static_cast<uint8_t>(frame.length);
  std::memcpy(out.data, frame.data, 8);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  simboot::TModuleOptions options;
  std::string imagePath;
  static const option kOptions[] = {{"address", required_argument, nullptr, 'a'},
                                    {"serial", required_argument, nullptr, 's'},
                                    {"silent", no_argument, nullptr, 'q'},
                                    {"drop", required_argument, nullptr, 'd'},
                                    {"spoil", required_argument, nullptr, 'w'},
                                    {"image", required_argument, nullptr, 'i'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    bool ok = true;
    switch (c) {
      case 'a': ok = parseNumber(optarg, &options.address) && options.address <= 0xFF; break;
      case 's': ok = parseNumber(optarg, &options.serial); break;
      case 'q': options.silent = true; break;
      case 'd': ok = parseNumber(optarg, &options.dropAnswer); break;
      case 'w': ok = parseNumber(optarg, &options.spoilAnswer); break;
      case 'i': imagePath = optarg; break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      default: ok = false; break;
    }
    if (!ok) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (optind + 1 != argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string ifname = argv[optind];

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  std::string error;
  std::unique_ptr<libbase::TCanSocket> can = libbase::TCanSocket::open(ifname, &error);
  if (!can) {
    std::fprintf(stderr, "sim-bootloader: %s\n", error.c_str());
    return 1;
  }
  // Short waits, so that a signal is noticed soon.
  can->setReceiveTimeout(100);
  std::printf("sim-bootloader on %s: address 0x%02X, serial 0x%08X%s\n", ifname.c_str(), options.address,
              options.serial, options.silent ? ", silent" : "");
  std::fflush(stdout);

  simboot::TBootloaderModule module(options);
  simboot::TBootloaderModule::TPhase last = module.phase();
  while (!stopRequested) {
    can_frame in{};
    const libbase::TCanResult result = can->read(in);
    if (result == libbase::TCanResult::Timeout) continue;
    if (result == libbase::TCanResult::Down) break;
    if (result != libbase::TCanResult::Ok || (in.can_id & (CAN_ERR_FLAG | CAN_RTR_FLAG)) != 0) continue;
    CANFlasher::TCanFrame reply;
    if (module.handleFrame(fromKernel(in), reply)) {
      const can_frame out = toKernel(reply);
      while (can->write(out) == libbase::TCanResult::NoBuffers && !stopRequested) {
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
      }
    }
    if (module.phase() != last) {
      last = module.phase();
      static const char* const kPhases[] = {"application", "boot", "erased", "ended", "completed"};
      std::printf("sim-bootloader: %s\n", kPhases[last]);
      std::fflush(stdout);
      if (last == simboot::TBootloaderModule::Completed && !imagePath.empty() && !module.saveImage(imagePath))
        std::fprintf(stderr, "sim-bootloader: cannot write %s\n", imagePath.c_str());
    }
  }
  return 0;
}
