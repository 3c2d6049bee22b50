// Benchmark of the file client: a read of a 500 000-byte file from sim-fileserver over glenrick on
// the paced simulated bus (250 kbit/s). Prints the requests the read made, the bytes per second,
// and the rate the bus itself allows for the frames the read put on it (the sum of their bit times
// with stuffing), so the ratio says how close client, daemon and transport come to the bus limit.
// Once with glenrick's default window of packets per CTS and once with -C 255.
// link: isobase base linuxbase rtkernel
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"
#include "protocol/ISO11783/base/src/fileclient/fileClientHostGlenrick.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "protocol/ISO11783/base/tests/programProcess.h"
#include "sim/can/canHubFixture.h"

namespace {

constexpr uint32_t kBitrate = 250000;
constexpr uint32_t kFileSize = 500000;

class BenchMuxClient : public DorezuDezez::IsobusMuxClient {
public:
  explicit BenchMuxClient(int port) : IsobusMuxClient(port) {}
  ~BenchMuxClient() override { closeSocket(false); }
  bool handleMessage(const DorezuDezez::TMuxPacket*) override { return false; }
};

// The program's host, counting the requests that carry a TAN.
class CountingHost : public Isobus::FileClientHost_glenrick {
public:
  using FileClientHost_glenrick::FileClientHost_glenrick;
  bool send(TIsoPg& pg, bool wait) override {
    if (!pg.data.empty() && pg.data[0] >= 0x10) ++requests;
    return FileClientHost_glenrick::send(pg, wait);
  }
  std::atomic<int> requests{0};
};

bool waitFor(const std::function<bool()>& condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool runOnce(const std::string& folder, const std::string& label, const std::vector<std::string>& glenrickOptions) {
  SimCanHub hub;
  const int port = fctest::freeTcpPort();
  std::vector<std::string> arguments{"-n", "-i", "0", "-p", std::to_string(port)};
  arguments.insert(arguments.end(), glenrickOptions.begin(), glenrickOptions.end());
  fctest::ProgramProcess glenrick("glenrick", arguments, folder + "/glenrick" + label + ".log");
  fctest::ProgramProcess server("sim-fileserver", {"-r", folder, "-i", "0", "-a", "0x60"},
                                folder + "/fs" + label + ".log");

  // Every frame on the bus during the read, with its bit time.
  std::atomic<bool> counting{false};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> bits{0};
  std::atomic<uint64_t> frames{0};
  auto monitor = libbase::TCanSocket::open("can0");
  if (monitor) monitor->setReceiveTimeout(200);
  std::thread watcher([&] {
    can_frame f{};
    while (!stop) {
      if (!monitor || monitor->read(f) != libbase::TCanResult::Ok || !counting) continue;
      bits += libbase::canFrameBits(f);
      ++frames;
    }
  });

  bool ok = false;
  {
    BenchMuxClient mux(port);
    CountingHost host(&mux);
    Isobus::FileClient client;
    if (!waitFor([&] { return mux.connectSocket(); }, 10) || !mux.registerCf(TIsoName(0xA0000000u, 0x00200026u), 0x80) ||
        !waitFor([&] { return mux.isRegistered(); }, 10)) {
      std::fprintf(stderr, "fileclient_bench: glenrick did not take the client\n");
    } else {
      client.start(&host);
      if (!waitFor([&] { return client.isServerReady(0) && client.isVolumeAvailable(0, 0); }, 20)) {
        std::fprintf(stderr, "fileclient_bench: no file server became ready\n");
      } else {
        const std::string copy = folder + "/copy" + label + ".bin";
        const int before = host.requests;
        counting = true;
        const auto start = std::chrono::steady_clock::now();
        const int h = client.startRead(copy, "\\big.bin", 0);
        const bool done = waitFor(
            [&] {
              const auto f = client.getFunction(h);
              return f == Isobus::FileClient::funcNone || f == Isobus::FileClient::funcError;
            },
            600);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        counting = false;
        std::error_code ec;
        ok = done && client.getFunction(h) == Isobus::FileClient::funcNone &&
             std::filesystem::file_size(copy, ec) == kFileSize;
        const double busSeconds = static_cast<double>(bits) / kBitrate;
        const char* w = label.c_str();
        std::printf("fileclient_read%s_ok: %d bool\n", w, ok ? 1 : 0);
        std::printf("fileclient_read%s_requests: %d requests\n", w, host.requests - before);
        std::printf("fileclient_read%s_frames: %llu frames\n", w, static_cast<unsigned long long>(frames));
        std::printf("fileclient_read%s_rate: %.0f bytes/s\n", w, kFileSize / elapsed);
        std::printf("fileclient_read%s_bus_limit_rate: %.0f bytes/s\n", w, busSeconds > 0 ? kFileSize / busSeconds : 0.0);
        std::printf("fileclient_read%s_rate_vs_bus_limit: %.1f %%\n", w,
                    busSeconds > 0 ? 100.0 * busSeconds / elapsed : 0.0);
        std::fflush(stdout);
      }
    }
  }
  stop = true;
  watcher.join();
  return ok;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/nozzle-fcbench-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return 1;
  const std::string folder = made;
  {
    std::ofstream out(folder + "/big.bin", std::ios::binary);
    for (uint32_t i = 0; i < kFileSize; ++i) out.put(static_cast<char>(i * 31));
  }
  const bool first = runOnce(folder, "", {});
  const bool second = runOnce(folder, "_cts255", {"-C", "255"});
  std::filesystem::remove_all(folder);
  return first && second ? 0 : 1;
}
