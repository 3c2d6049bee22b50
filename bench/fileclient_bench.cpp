// Benchmark of the file client: a read of a 500 000-byte file from sim-fileserver on the paced
// simulated bus (250 kbit/s). Prints the requests the read made, the bytes per second, and the
// rate the bus itself allows for the frames the read put on it (the sum of their bit times with
// stuffing), so the ratio says how close the client and the transport come to the bus limit.
//
// The client end is its own node on the project's data link and transport protocols (the same
// ones glenrick runs), with a host that hands the file client's parameter groups to it.
// link: isobase base linuxbase rtkernel
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"
#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"
#include "sim/can/canHubFixture.h"

namespace {

constexpr uint32_t kBitrate = 250000;
constexpr uint32_t kFileSize = 500000;
constexpr uint8_t kClientAddress = 0x26;
constexpr uint8_t kServerAddress = 0x60;

// The file client's host on this process's data link: server handles are source addresses.
class LinkHost : public Isobus::FileClientHost {
public:
  bool start() {
    rtkInit();
    rtkGetTime();
    CanPortReaderLoop reader = nullptr;
    if (!canPortInit(17) || !canPortRegisterDriver(0, socketCanDriver, 0, 1000) || !canPortOpen(0, &reader))
      return false;
    datalinkSetCanPort(0);
    if (!isoMsgPoolReady()) return false;
    rtkMailboxCreate(&m_transmit, 20);
    rtkMailboxCreate(&m_confirmation, 100);
    rtkMailboxCreate(&m_receive, 100);
    if (!datalinkInit(&m_transmit, &m_confirmation, &m_receive, 21)) return false;
    datalinkAddAddress(kClientAddress);
    m_reader = std::thread([this] { readLoop(); });
    return true;
  }
  void stop() {
    datalinkShutdown();
    rtkMailboxPut(&m_receive, nullptr);
    if (m_reader.joinable()) m_reader.join();
  }

  void acceptPgn(threadfunc::queue_template<void*>* queue) override { m_queue = queue; }
  uint64_t getIsoName(uint16_t) override { return 0; }
  uint8_t getAddress(uint16_t handle) override { return static_cast<uint8_t>(handle); }
  bool send(Isobus::TFsTxPg& pg, bool) override {
    if (!pg.data.empty() && pg.data[0] >= 0x10) ++requests;
    IsoMsgHandle message = isoMsgAlloc(static_cast<uint32_t>(pg.data.size()), 0);
    IsoMsg* m = isoMsg(message);
    if (m == nullptr) return false;
    m->status = ISOMSG_NO_REPORT;
    m->priority = pg.priority;
    m->pgn = pg.pgn;
    m->destination = static_cast<uint8_t>(pg.destination);
    m->source = kClientAddress;
    m->destinationHandle = ISO_HANDLE_NONE;
    m->sourceHandle = ISO_HANDLE_NONE;
    std::memcpy(isoMsgData(message), pg.data.data(), pg.data.size());
    rtkMailboxPut(&m_transmit, message);
    return true;
  }
  bool decode(void* item, Isobus::TFsRxMsg& view) override {
    const IsoMsg* m = isoMsg(item);
    if (m == nullptr) return false;
    view.priority = m->priority;
    view.source = m->source;
    view.destination = m->destination;
    view.pgn = m->pgn;
    view.status = 0;
    view.data = isoMsgData(item);
    view.length = m->length;
    return view.data != nullptr;
  }
  void release(void* item) override { isoMsgFree(item); }
  std::string getName() override { return "bench"; }

  std::atomic<int> requests{0};

private:
  void readLoop() {
    for (;;) {
      IsoMsgHandle message = rtkMailboxGet(&m_receive);
      if (message == nullptr) return;
      const IsoMsg* m = isoMsg(message);
      if (m != nullptr && m->pgn == Isobus::kPgnFileServerToClient && m_queue != nullptr &&
          (m->destination == kClientAddress || m->destination == 255)) {
        m_queue->push(message);
      } else {
        isoMsgFree(message);
      }
    }
  }

  threadfunc::queue_template<void*>* m_queue = nullptr;
  TRtkMailbox m_transmit = nullptr;
  TRtkMailbox m_confirmation = nullptr;
  TRtkMailbox m_receive = nullptr;
  std::thread m_reader;
};

bool waitFor(const std::function<bool()>& condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

int main() {
  SimCanHub hub;
  char pattern[] = "/tmp/nozzle-fcbench-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return 1;
  const std::string folder = made;
  {
    std::ofstream out(folder + "/big.bin", std::ios::binary);
    for (uint32_t i = 0; i < kFileSize; ++i) out.put(static_cast<char>(i * 31));
  }

  const pid_t server = fork();
  if (server == 0) {
    const std::string bin = std::string(NOZZLE_BIN_DIR) + "/sim-fileserver";
    execl(bin.c_str(), bin.c_str(), "-r", folder.c_str(), "-i", "0", "-a", "0x60", static_cast<char*>(nullptr));
    _exit(127);
  }

  // Every frame on the bus during the read, with its bit time.
  std::atomic<bool> counting{false};
  std::atomic<bool> stopMonitor{false};
  std::atomic<uint64_t> bits{0};
  std::atomic<uint64_t> frames{0};
  auto monitor = libbase::TCanSocket::open("can0");
  if (monitor) monitor->setReceiveTimeout(200);
  std::thread watcher([&] {
    can_frame f{};
    while (!stopMonitor) {
      if (!monitor || monitor->read(f) != libbase::TCanResult::Ok) continue;
      if (!counting) continue;
      bits += libbase::canFrameBits(f);
      ++frames;
    }
  });

  int status = 1;
  {
    LinkHost host;
    Isobus::FileClient client;
    if (!host.start()) {
      std::fprintf(stderr, "fileclient_bench: the data link did not start\n");
    } else {
      client.start(&host);
      if (!waitFor([&] { return client.isServerReady(0); }, 20)) {
        std::fprintf(stderr, "fileclient_bench: no file server became ready\n");
      } else {
        // With the data link's default window, then with the widest one (glenrick's -C 255).
        bool allOk = true;
        for (const uint32_t window : {datalinkEtpMaxCts(), 255u}) {
          datalinkSetEtpMaxCts(window);
          const std::string suffix = window == 255 ? "_cts255" : "";
          const std::string copy = folder + "/copy" + suffix + ".bin";
          const int before = host.requests;
          bits = 0;
          frames = 0;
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
          const bool ok = done && client.getFunction(h) == Isobus::FileClient::funcNone &&
                          std::filesystem::file_size(copy, ec) == kFileSize;
          client.freeHandle(h, true);
          allOk = allOk && ok;
          const double busSeconds = static_cast<double>(bits) / kBitrate;
          const char* w = suffix.c_str();
          std::printf("fileclient_read%s_ok: %d bool\n", w, ok ? 1 : 0);
          std::printf("fileclient_read%s_requests: %d requests\n", w, host.requests - before);
          std::printf("fileclient_read%s_frames: %llu frames\n", w, static_cast<unsigned long long>(frames));
          std::printf("fileclient_read%s_rate: %.0f bytes/s\n", w, kFileSize / elapsed);
          std::printf("fileclient_read%s_bus_limit_rate: %.0f bytes/s\n", w, busSeconds > 0 ? kFileSize / busSeconds : 0.0);
          std::printf("fileclient_read%s_rate_vs_bus_limit: %.1f %%\n", w, busSeconds > 0 ? 100.0 * busSeconds / elapsed : 0.0);
          std::fflush(stdout);
        }
        status = allOk ? 0 : 1;
      }
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    host.stop();
  }
  stopMonitor = true;
  watcher.join();
  std::filesystem::remove_all(folder);
  return status;
}
