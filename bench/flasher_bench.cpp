// Flashing a 64 KiB image through Fenwold to sim-bootloader on the paced simulated bus (250 kbit/s),
// against the bus time that the frames of the upload occupy.
//
// A hub, one simulated module and a Fenwold started the way the controller starts it (its client's
// startServer, on the same bus). The upload's time runs from the entry frame's answer (state
// Erasing) to Done; the bus time is what the hub counted as busy over the same stretch. As a
// baseline, two plain sockets on the same bus exchange a data frame and its acknowledgement, one
// pair after the other, before and after the upload: what the simulated bus itself takes per
// exchange.
// link: hardware base linuxbase rtkernel
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Hardware/src/bootloader/bootloaderFrames.h"
#include "Hardware/src/client/canFlasherClient.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "Hardware/src/protocol/firmwareFolder.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "sim/can/canHubControl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kImageBytes = 64 * 1024;

pid_t spawn(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

std::string record(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes) {
  char text[16];
  std::string line = ":";
  unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(text, sizeof text, "%02X%04X%02X", static_cast<unsigned>(bytes.size()), address, type);
  line += text;
  for (uint8_t byte : bytes) {
    std::snprintf(text, sizeof text, "%02X", byte);
    line += text;
    sum += byte;
  }
  std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text + "\n";
}

// The hub's count of busy bus time in microseconds.
uint64_t busyMicroseconds(const std::string& folder) {
  std::istringstream reply(simcan::hubControl(folder, "can0 status"));
  std::string word;
  while (reply >> word) {
    if (word.compare(0, 8, "busy_us=") == 0) return std::strtoull(word.c_str() + 8, nullptr, 10);
  }
  return 0;
}

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

uint64_t frames(const std::string& folder) {
  std::istringstream reply(simcan::hubControl(folder, "can0 status"));
  std::string word;
  while (reply >> word) {
    if (word.compare(0, 7, "frames=") == 0) return std::strtoull(word.c_str() + 7, nullptr, 10);
  }
  return 0;
}

can_frame kernelFrame(const CANFlasher::TCanFrame& frame) {
  can_frame out{};
  out.can_id = frame.identifier | CAN_EFF_FLAG;
  out.can_dlc = static_cast<uint8_t>(frame.length);
  std::memcpy(out.data, frame.data, 8);
  return out;
}

// Seconds per data-frame and acknowledgement exchange between two plain sockets on the bus.
double exchangeSeconds(int pairs) {
  std::unique_ptr<libbase::TCanSocket> a = libbase::TCanSocket::open("can0");
  std::unique_ptr<libbase::TCanSocket> b = libbase::TCanSocket::open("can0");
  if (!a || !b) return 0;
  const uint8_t bytes[4] = {1, 2, 3, 4};
  const can_frame data = kernelFrame(CANFlasher::dataFrame(0, bytes, 4));
  const can_frame ack = kernelFrame(CANFlasher::uploadAck(CANFlasher::dataFrame(0, bytes, 4)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Clock::time_point begin = Clock::now();
  can_frame in{};
  for (int i = 0; i < pairs; ++i) {
    a->write(data);
    b->read(in);
    b->write(ack);
    a->read(in);
  }
  return std::chrono::duration<double>(Clock::now() - begin).count() / pairs;
}

}  // namespace

int main() {
  // As root the firmware and program folders are the system's own: keep out of them.
  if (::getuid() == 0) {
    std::fprintf(stderr, "flasher_bench: run it as a user, e.g. through tests/unprivileged.sh\n");
    return 2;
  }
  char pattern[] = "/tmp/flasher-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = pattern;
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("SIMCAN_DIR", folder.c_str(), 1);
  const std::string bin = NOZZLE_BIN_DIR;

  makeDirectoryPath(clBinDir());
  std::filesystem::create_symlink(bin + "/fenwold", combinePath(clBinDir(), "fenwold"));
  makeDirectoryPath(CANFlasher::firmwareFolder());
  const std::string hex = combinePath(CANFlasher::firmwareFolder(), "bench.hex");
  {
    std::ofstream out(hex);
    for (uint32_t at = 0; at < kImageBytes; at += 16) {
      if (at % 0x10000 == 0 && at != 0) out << record(4, 0, {uint8_t(at >> 24), uint8_t(at >> 16)});
      std::vector<uint8_t> bytes;
      for (uint32_t i = at; i < at + 16; ++i) bytes.push_back(static_cast<uint8_t>(i * 31 + 7));
      out << record(0, static_cast<uint16_t>(at), bytes);
    }
    out << ":00000001FF\n";
  }

  const pid_t hub = spawn({bin + "/sim-canhub", folder, "can0"});
  while (simcan::hubControl(folder, "status").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const pid_t module = spawn({bin + "/sim-bootloader", "--address", "0x17", "can0"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // The plain exchange before and after the upload, so that a machine whose load changes
  // meanwhile weighs on both figures alike.
  const double exchangeBefore = exchangeSeconds(3000);
  int status = 1;
  {
    CANFlasher::CANFlasherClient client(freePort());
    client.setKeepConnection(true);
    client.startServer(0);
    for (int i = 0; i < 200 && !client.connectOnce(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (client.startFlash(CANFlasher::ModeIsoStyle, 0x17, 0, hex) == CANFlasher::CANFlasherClient::FlashStarted) {
      // Sampled every millisecond: the stretch from Erasing to Done.
      Clock::time_point begin{};
      uint64_t busyBegin = 0;
      uint64_t framesBegin = 0;
      for (;;) {
        const CANFlasher::TUploadState state = client.getRequestState();
        if (busyBegin == 0 && state.state == CANFlasher::StateErasing) {
          begin = Clock::now();
          busyBegin = busyMicroseconds(folder);
          framesBegin = frames(folder);
        }
        if (client.requestEnded()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
      const double busy = static_cast<double>(busyMicroseconds(folder) - busyBegin) / 1e6;
      const CANFlasher::TUploadState end = client.getRequestState();
      std::printf("flash_64k_state: %u\n", end.state);
      std::printf("flash_64k_frames_on_bus: %llu frames\n", static_cast<unsigned long long>(frames(folder) - framesBegin));
      std::printf("flash_64k_time: %.3f s\n", elapsed);
      std::printf("flash_64k_bus_time: %.3f s\n", busy);
      std::printf("flash_64k_over_bus_time: %.1f %%\n", busy > 0 ? (elapsed / busy - 1.0) * 100.0 : 0.0);
      const double pairs = static_cast<double>(frames(folder) - framesBegin) / 2.0;
      const double perPair = pairs > 0 ? elapsed / pairs : 0;
      const double exchange = (exchangeBefore + exchangeSeconds(3000)) / 2;
      std::printf("flash_per_exchange: %.3f ms\n", perPair * 1e3);
      std::printf("bus_plain_exchange: %.3f ms\n", exchange * 1e3);
      std::printf("flash_over_plain_exchange: %.1f %%\n", exchange > 0 ? (perPair / exchange - 1.0) * 100.0 : 0.0);
      status = end.state == CANFlasher::StateDone ? 0 : 1;
    }
    client.stopServer();
  }
  stop(module);
  stop(hub);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
