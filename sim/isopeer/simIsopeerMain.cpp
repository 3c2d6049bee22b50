// sim-isopeer: registers one control function with a glenrick, hands in its identification
// (which glenrick answers on the bus for it), sends a heartbeat to all every second, and answers
// a proprietary A request (first byte 0x01) with the same data, first byte 0x02.
//
//   sim-isopeer [-p port] [-n NAME as 16 hex digits] [-a preferred address] [-t seconds to run]
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

namespace Mux = Isobus::Mux;

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

class TPeerClient : public ProprietarySocketClient {
public:
  explicit TPeerClient(int port) : ProprietarySocketClient(port) {}
  ~TPeerClient() override { closeSocket(false); }

  void handleRxPacket(TPacket*& packet) override {
    if (packet->command() == Mux::CmdRegisterCFReply) {
      Mux::RegisterCFReply r;
      if (Mux::decode(*packet, r)) handle = r.handle;
    } else if (packet->command() == Mux::CmdAdrTableInformation) {
      Mux::AdrTableInformation info;
      if (Mux::decode(*packet, info) && info.handle == handle && info.state == 3 && info.address != address) {
        address = info.address;
        std::printf("sim-isopeer: holds address 0x%02X as handle %u\n", info.address, static_cast<unsigned>(handle));
        std::fflush(stdout);
      }
    } else if (packet->command() == Mux::CmdMessage) {
      Mux::Message m;
      if (Mux::decode(*packet, m) && m.pgn == 0xEF00 && m.status == 0 && !m.data.empty() && m.data[0] == 0x01) {
        Mux::Message answer = m;
        answer.data[0] = 0x02;
        answer.sourceHandle = handle;
        answer.destinationHandle = m.sourceHandle;
        answer.sourceAddress = 254;
        answer.destinationAddress = 254;
        TPacket* reply = Mux::makePacket(answer);
        sendPacket(reply);
      }
    }
  }

  std::atomic<uint16_t> handle{Mux::kHandleNone};
  std::atomic<uint8_t> address{254};
};

}  // namespace

int main(int argc, char** argv) {
  int port = Mux::kDefaultPort;
  uint64_t name = 0xA000190000400020ull;  // self-configurable, function 25
  int preferred = 0x90;
  int seconds = 0;
  int option;
  while ((option = ::getopt(argc, argv, "p:n:a:t:")) != -1) {
    switch (option) {
      case 'p': port = std::atoi(optarg); break;
      case 'n': name = std::strtoull(optarg, nullptr, 16); break;
      case 'a': preferred = static_cast<int>(std::strtol(optarg, nullptr, 0)); break;
      case 't': seconds = std::atoi(optarg); break;
      default:
        std::fprintf(stderr, "usage: %s [-p port] [-n NAME] [-a address] [-t seconds]\n", argv[0]);
        return 1;
    }
  }
  if (port < 1 || port > 65535 || preferred < 0 || preferred > 255) {
    std::fprintf(stderr, "sim-isopeer: port or address out of range\n");
    return 1;
  }
  struct sigaction action{};
  action.sa_handler = onSignal;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  TPeerClient client(port);
  for (int attempt = 0; !client.connectSocket(); ++attempt) {
    if (g_stop || attempt >= 100) {
      std::fprintf(stderr, "sim-isopeer: no glenrick on port %d\n", port);
      return 1;
    }
    client.closeSocket(true);
    ::usleep(100000);
  }
  const TIsoName isoName = TIsoName::fromU64(name);
  TPeerClient::TPacket* packet = Mux::makePacket(Mux::RegisterCF{isoName, static_cast<uint8_t>(preferred), false});
  client.sendPacket(packet);
  for (int i = 0; i < 50 && client.handle == Mux::kHandleNone; ++i) ::usleep(20000);
  if (client.handle == Mux::kHandleNone) {
    std::fprintf(stderr, "sim-isopeer: registration refused or unanswered\n");
    return 1;
  }
  for (uint32_t pgn : {0xEF00u, 0xFE40u}) {
    packet = Mux::makePacket(Mux::AcceptPGN{pgn});
    client.sendPacket(packet);
  }
  auto send = [&client](const auto& message) {
    TPeerClient::TPacket* p = Mux::makePacket(message);
    client.sendPacket(p);
  };
  send(Mux::AcceptManufacturer{isoName.getManufacturerCode()});
  send(Mux::SetEcuIdNumber{4711, "ISOPEER-1", "Nozzle test rig"});
  send(Mux::AddSoftwareId{"sim-isopeer", "1.0"});
  send(Mux::SetProductId{"ISOPEER", "Test", "Peer"});
  send(Mux::SetDiagnosticProtocol{0});

  uint32_t counter = 0;
  for (int tick = 0; !g_stop && client.isConnected() && (seconds == 0 || tick < seconds * 10); ++tick) {
    ::usleep(100000);
    if (tick % 10 != 9 || client.address == 254) continue;
    Mux::Message heartbeat;
    heartbeat.pgn = 0xFF70;
    heartbeat.sourceHandle = client.handle;
    heartbeat.destinationHandle = Mux::kHandleAll;
    heartbeat.data = {static_cast<uint8_t>(counter), static_cast<uint8_t>(counter >> 8), 0xFF, 0xFF,
                      0xFF, 0xFF, 0xFF, 0xFF};
    ++counter;
    send(heartbeat);
  }
  return 0;
}
