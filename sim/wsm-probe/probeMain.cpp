// sim-wsmprobe: registers a working set through glenrick, selects the VT on the bus and prints its capability record and the local notifications.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

using namespace DorezuDezez;

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }
// The probe's own event number for passed-on messages (the terminal program's table has 86).
constexpr uint32_t kEvMessageReceived = 86;

void printCapabilities(const IsobusMuxClientWSM& wsm) {
  TVtCapabilityRecord c;
  TVtLanguageRecord l;
  wsm.getVtCapabilities(c);
  wsm.getVtInfo(l);
  std::printf(
      "VT capabilities: handle %u version %u soft keys %ux%u virtual %u physical %u fonts 0x%04X attributes 0x%02X "
      "graphic %u hardware 0x%02X mask %ux%u language %c%c\n",
      wsm.getVtAddress(), c.vtVersion, c.softKeyWidth, c.softKeyHeight, c.virtualSoftKeys, c.physicalSoftKeys,
      c.fontSizes, c.fontTypeAttributes, c.graphicType, c.hardware, c.maskWidth, c.maskHeight,
      static_cast<char>(l.languageCode & 0xFF), static_cast<char>(l.languageCode >> 8));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long port = IsobusMuxClient::kDefaultPort, seconds = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    char* end = nullptr;
    const long v = std::strtol(argv[i + 1], &end, 0);
    if (*end != '\0' || v < 0 || v > 65535) {
      std::fprintf(stderr, "sim-wsmprobe: bad value for %s\n", opt.c_str());
      return 2;
    }
    if (opt == "--port") port = v;
    else if (opt == "--seconds") seconds = v;
    else {
      std::fprintf(stderr, "Usage: %s [--port N] [--seconds N]\n", argv[0]);
      return 2;
    }
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  IsobusMuxClientWSM_VLevents wsm("probe", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), kEvMessageReceived,
                                  static_cast<int>(port));
  const TIsoName name(0xA0820000u, static_cast<uint32_t>(isoOwnManufacturerCode()) << 21 | 0x100u);
  const int32_t end = rtkTimeMs() + static_cast<int32_t>(seconds * 1000);
  while (!g_stop && (seconds == 0 || rtkTimeMsDiff(end, rtkTimeMs()) > 0)) {
    if (!wsm.isRegistered()) {
      if (!wsm.registerCf(name, 0x80)) wsm.closeSocket(true);
      for (int i = 0; i < 10 && !wsm.isRegistered(); ++i) usleep(50000);
      if (wsm.isRegistered()) std::printf("probe: registered as handle %u\n", wsm.getCfHandle());
      continue;
    }
    while (TMuxPacket* p = wsm.popMessage()) {
      TIsoMsgRef m;
      if (muxDecodeRxRecord(p, &m)) {
        if (isWsmLocalNotification(m.pgn, m.status, m.length, m.data)) {
          std::printf("probe: local notification %u\n", m.data[0]);
          if (m.data[0] == WsmNotifyVtPropertiesComplete) printCapabilities(wsm);
        } else {
          std::printf("probe: message PGN %04X from %u, %u bytes, function 0x%02X\n", m.pgn, m.source, m.length,
                      m.length ? m.data[0] : 0);
        }
        std::fflush(stdout);
      }
      delete p;
    }
    usleep(20000);
  }
  return 0;
}
