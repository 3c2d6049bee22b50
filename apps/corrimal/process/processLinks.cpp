// The links to glenrick and Ardmoor after the start: loss, retries and return.
#include "apps/corrimal/process/processLinks.h"

#include <atomic>
#include <cstdio>

#include "apps/corrimal/applscr/applscrControllerLink.h"
#include "apps/corrimal/process/process.h"
#include "base/src/version/productInfo.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

// How long after its return a controller's version label is looked for.
constexpr int32_t kLabelWaitMs = 5000;

// Set on the Dunmere client's reader thread when its connection ends; taken by the tick.
std::atomic<bool> g_controllerDropped{false};

struct TLinks {
  bool started = false;
  bool controllerLost = false;
  int32_t controllerLostAt = 0;
  std::string ardmoorLabel;
  int32_t labelDeadline = 0;  // rtkTimeMs up to which a returned controller's label is awaited
  bool labelAwaited = false;
  bool muxLost = false;
  int32_t muxLostAt = 0;
};

TLinks& links() {
  static TLinks l;
  return l;
}

void onControllerDropped(ProprietarySocketClient*) { g_controllerDropped = true; }

double secondsSince(int32_t since) { return rtkTimeMsDiff(rtkTimeMs(), since) / 1000.0; }

void line(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void controllerTick() {
  TLinks& l = links();
  Dunmere::DunmereClient_VLevents& client = dunmereClientObj();
  if (!l.controllerLost) {
    if (!g_controllerDropped.exchange(false)) return;
    l.controllerLost = true;
    l.controllerLostAt = rtkTimeMs();
    l.labelAwaited = false;
    char text[160];
    std::snprintf(text, sizeof text, "%s: the connection to Ardmoor at %s:%d is lost: reconnecting\n",
                  productGetName(), client.getHost().c_str(), client.getPort());
    line(text);
    applscrControllerLost();
  }
  if (!client.connectSocket()) return;
  l.controllerLost = false;
  char text[160];
  std::snprintf(text, sizeof text, "%s: Ardmoor is back after %.1f s: restoring the session\n", productGetName(),
                secondsSince(l.controllerLostAt));
  line(text);
  applscrControllerBack();
  // What the start told the controller it had then: the nozzle-system configuration (log
  // devices, boom networks, platform devices, keep flow, and the events of its keys) and the
  // client capabilities; the start completion follows the controller's ready report.
  configfileUpdateAll();
  processClientCapabilitiesChanged();
  l.labelDeadline = rtkTimeMs() + kLabelWaitMs;
  l.labelAwaited = true;
}

// A controller of another version registers its label at the multiplexer, as the start did.
void labelTick() {
  TLinks& l = links();
  if (!l.labelAwaited) return;
  const std::string label = dunmereClientObj().serverVersionLabel();
  if (label.empty()) {
    if (rtkTimeMsDiff(rtkTimeMs(), l.labelDeadline) >= 0) l.labelAwaited = false;
    return;
  }
  l.labelAwaited = false;
  if (label == l.ardmoorLabel) return;
  conmanwsIsobusMux::TWsmLink* link = conmanwsIsobusMux::conmanwsGetClient(0);
  DorezuDezez::IsobusMuxClient* mux = link != nullptr ? link->muxClient() : nullptr;
  if (mux != nullptr && mux->sendCfStrings2(nullptr, label.c_str())) l.ardmoorLabel = label;
}

void muxTick() {
  TLinks& l = links();
  conmanwsIsobusMux::TWsmLink* link = conmanwsIsobusMux::conmanwsGetClient(0);
  DorezuDezez::IsobusMuxClient* mux = link != nullptr ? link->muxClient() : nullptr;
  if (mux == nullptr) return;
  if (!l.muxLost) {
    if (mux->isRegistered()) return;
    l.muxLost = true;
    l.muxLostAt = rtkTimeMs();
    char text[160];
    std::snprintf(text, sizeof text, "%s: the connection to glenrick at %s:%d is lost: reconnecting\n",
                  productGetName(), mux->getHost().c_str(), mux->getPort());
    line(text);
  }
  // Connects, registers the working set again, and true once the daemon has confirmed it; the
  // client itself tells the new daemon what it had told the last one.
  if (!conmanwsIsobusMux::conmanwsConnect(0)) return;
  l.muxLost = false;
  char text[160];
  std::snprintf(text, sizeof text, "%s: glenrick is back after %.1f s: the working set is registered again\n",
                productGetName(), secondsSince(l.muxLostAt));
  line(text);
}

}  // namespace

void processLinksWatchController() { dunmereClientObj().setConnectionLostHook(&onControllerDropped); }

void processLinksStarted(const std::string& ardmoorLabel) {
  links().ardmoorLabel = ardmoorLabel;
  links().started = true;
}

void processLinksTick() {
  if (processMuxSetupDone()) muxTick();
  if (!links().started) return;
  controllerTick();
  labelTick();
}

bool processControllerLinkLost() { return links().controllerLost; }
bool processMuxLinkLost() { return links().muxLost; }
