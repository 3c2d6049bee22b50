// sim-boomdemo: one spray boom on two boom networks of the simulated bus, printing the boom's
// events, the error records it hands out and its upload records, so that discovery, probing and
// supervision can be watched beside sim-candump. Start the chain peers first (scripts/run does).
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "controller/boom/src/boom/sprayBoom.h"
#include "controller/hardware/src/notify/notificationQueue.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "platform/linux/base/src/util/applicationName.h"

namespace {

std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested.store(true); }

const char* eventName(int event) {
  switch (event) {
    case Ardmoor::SprayBoom::EventUploadProgress: return "upload progress";
    case Ardmoor::SprayBoom::EventInitDone: return "init done";
    case Ardmoor::SprayBoom::EventInitDoneWithErrors: return "init done with errors";
    case Ardmoor::SprayBoom::EventError: return "error";
    case Ardmoor::SprayBoom::EventPressure: return "pressure";
    case Ardmoor::SprayBoom::EventBoomInterfaces: return "boom interface modules";
    case Ardmoor::SprayBoom::EventSectionStatus: return "section status";
    case Ardmoor::SprayBoom::EventStatusValues: return "status values";
    default: return "unknown";
  }
}

// Stands where the controller service stands: the boom's observer, on a worker of its own.
class Demo : public Ardmoor::Observer {
public:
  Demo() {
    m_notifications.start("boomdemo_worker", threadfunc::threadPriorityMain(),
                          [this](Ardmoor::Subject* subject) { handle(subject); });
  }
  ~Demo() override { m_notifications.stop(); }
  void update(Ardmoor::Subject* subject) override { m_notifications.push(subject); }
  void watch(Ardmoor::SprayBoom* boom) { m_boom.store(boom); }

private:
  void handle(Ardmoor::Subject* subject) {
    Ardmoor::SprayBoom* boom = m_boom.load();
    if (boom == nullptr || subject != boom) return;
    const int event = boom->popEvent();
    if (event == 0) return;
    std::printf("boom event %d (%s)\n", event, eventName(event));
    switch (event) {
      case Ardmoor::SprayBoom::EventUploadProgress: {
        std::vector<Ardmoor::TUploadStatus> list;
        boom->getUploadStatusList(list);
        for (size_t i = 0; i < list.size(); ++i) {
          const Ardmoor::TUploadStatus& r = list[i];
          std::printf("  network %zu: files %u/%u bytes %u/%u failed %u finished %u\n", i + 1,
                      unsigned(r.modulesStarted), unsigned(r.modulesToUpload), r.bytesUploaded, r.bytesTotal,
                      unsigned(r.modulesFailed), unsigned(r.finished));
        }
        break;
      }
      case Ardmoor::SprayBoom::EventInitDone:
      case Ardmoor::SprayBoom::EventInitDoneWithErrors: {
        std::printf("  %d modules, %d nodes; terminators %d/%d\n", boom->getNumberOfModules(),
                    boom->getNumberOfLocations(), boom->getStartTerminator(), boom->getEndTerminator());
        std::map<uint16_t, Pulsara::TModuleInfo> modules;
        std::map<uint16_t, Pulsara::TDriverInfo> drivers;
        boom->getModuleAndDriverData(modules, drivers);
        for (const auto& entry : modules) {
          const Pulsara::TModuleInfo& m = entry.second;
          std::printf("  module %u: network %u number %u appl %s boot %s nodes %u\n", entry.first,
                      unsigned(m.getNetwork()), unsigned(m.getNumber()), m.getApplVersion().c_str(),
                      m.getBootVersion().c_str(), unsigned(m.getDriverCount()));
        }
        BitArray states;
        for (int location = 0; location < boom->getNumberOfLocations(); location += 2) states.set(location, true);
        boom->setLocationStatus(states);
        std::printf("  every second location switched on\n");
        break;
      }
      case Ardmoor::SprayBoom::EventError: {
        PulsaraError error;
        boom->popError(error);
        std::printf("  error code %u kind %u module %u (+%u) driver %u details %u %u value %u\n", error.code,
                    error.kind, error.module, error.spare1, error.driver, error.detail1, error.detail2, error.value);
        break;
      }
      case Ardmoor::SprayBoom::EventPressure:
        std::printf("  pressure count %u\n", boom->getPressureCount());
        break;
      case Ardmoor::SprayBoom::EventSectionStatus: {
        std::vector<bool> states;
        boom->getSectionStatus(states);
        std::string text;
        for (bool on : states) text += on ? '1' : '0';
        std::printf("  sections %s\n", text.c_str());
        break;
      }
      default:
        break;
    }
    std::fflush(stdout);
  }

  Ardmoor::NotificationQueue m_notifications;
  std::atomic<Ardmoor::SprayBoom*> m_boom{nullptr};
};

}  // namespace

int main(int argc, char** argv) {
  std::string first = "can1";
  std::string second = "can2";
  int seconds = 0;
  bool modules = false;
  for (int c; (c = getopt(argc, argv, "a:b:t:mh")) != -1;) {
    switch (c) {
      case 'a': first = optarg; break;
      case 'b': second = optarg; break;
      case 't': seconds = std::atoi(optarg); break;
      case 'm': modules = true; break;
      default:
        std::fprintf(stderr,
                     "Usage: %s [-a can1] [-b can2] [-t seconds] [-m]\n"
                     "  One boom on the two interfaces; -m adds BIM 1, IOM and ARS on the first.\n"
                     "  Runs until Ctrl-C, or for the given seconds.\n",
                     argv[0]);
        return c == 'h' ? 0 : 2;
    }
  }
  if (!libbase::TCanSocket::validInterfaceName(first) || !libbase::TCanSocket::validInterfaceName(second)) {
    std::fprintf(stderr, "sim-boomdemo: invalid interface name\n");
    return 2;
  }
  if (!libbase::TCanSocket::simulatorSelected()) {
    std::fprintf(stderr, "sim-boomdemo: SIMCAN_DIR is not set; the demo runs on the simulated bus (scripts/run)\n");
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  setApplicationName(Ardmoor::applicationName());
  {
    Demo demo;
    Ardmoor::SprayBoom boom(&demo, "Spray Boom One");
    demo.watch(&boom);
    boom.addBoomNetwork(first, "");
    boom.addBoomNetwork(second, "");
    boom.addPulsaraDriver(first);
    boom.addPulsaraDriver(second);
    if (modules) {
      boom.addBoomInterfaceModule(first, 2, 3);
      boom.addInputOutputModule(first, 0xA2, 0xC0);
      boom.addAngularRateSimulator(first, 0xD2, 0xC0);
    }
    boom.resetUploadOrder();
    std::printf("sim-boomdemo: boom on %s and %s\n", first.c_str(), second.c_str());
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!stopRequested.load() && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    demo.watch(nullptr);
  }
  std::printf("sim-boomdemo: stopped\n");
  return 0;
}
