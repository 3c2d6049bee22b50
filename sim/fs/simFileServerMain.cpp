// sim-fileserver: an ISO 11783-13 file server on the (simulated) CAN bus serving a folder, with
// injectable faults for tests. SIGUSR1 switches its status messages off and on; SIGINT or SIGTERM
// stops it.
#include <getopt.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "sim/fs/core/fileServerCore.h"
#include "sim/fs/fileServerNode.h"

namespace {

void usage(const char* name) {
  std::fprintf(stderr,
               "usage: %s -r FOLDER [options]\n"
               "  -r FOLDER          folder served (with -m: each sub-folder is a volume)\n"
               "  -m                 several volumes\n"
               "  -i IFACE           CAN interface index as glenrick takes it (0 => can0, v0 => vcan0); default 0\n"
               "  -a ADDRESS         source address, default 0x60\n"
               "  -M CODE            manufacturer code of the NAME, default the maker's own\n"
               "  -V VERSION         version in the properties, default 4\n"
               "  --silent           start without status messages\n"
               "  --no-properties    never answer Get File Server Properties\n"
               "  --error CODE:ERR[:N]   answer the next N responses of CODE with error ERR\n"
               "  --truncate CODE:LEN[:N] cut the next N responses of CODE to LEN bytes\n"
               "  --drop CODE[:N]    drop the next N responses of CODE\n"
               "  --size-lie N       attributes report files N bytes longer than they are\n"
               "  --hostile-names    listings carry entry and volume names that try to escape\n"
               "  --trace-opens      print the path of each Open File request\n",
               name);
}

bool number(const std::string& text, unsigned long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtoul(text.c_str(), &end, 0);
  return end != nullptr && *end == '\0';
}

// "A:B[:C]" into up to three numbers.
bool fields(const char* text, unsigned long out[3], int& count) {
  std::string s = text;
  count = 0;
  while (count < 3) {
    const std::size_t colon = s.find(':');
    if (!number(s.substr(0, colon), out[count])) return false;
    ++count;
    if (colon == std::string::npos) return true;
    s = s.substr(colon + 1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  SimFs::TServerOptions options;
  int32_t port = 0;
  unsigned long address = 0x60;
  unsigned long manufacturer = isoOwnManufacturerCode();
  bool silent = false;
  bool hostile = false;
  unsigned long sizeLie = 0;
  std::vector<SimFs::FileServerCore::TFault> faults;

  enum { kSilent = 1000, kNoProperties, kError, kTruncate, kDrop, kSizeLie, kHostile, kTraceOpens };
  static const option longOptions[] = {{"silent", no_argument, nullptr, kSilent},
                                       {"no-properties", no_argument, nullptr, kNoProperties},
                                       {"error", required_argument, nullptr, kError},
                                       {"truncate", required_argument, nullptr, kTruncate},
                                       {"drop", required_argument, nullptr, kDrop},
                                       {"size-lie", required_argument, nullptr, kSizeLie},
                                       {"hostile-names", no_argument, nullptr, kHostile},
                                       {"trace-opens", no_argument, nullptr, kTraceOpens},
                                       {nullptr, 0, nullptr, 0}};
  int c = 0;
  while ((c = getopt_long(argc, argv, "r:mi:a:M:V:h", longOptions, nullptr)) != -1) {
    unsigned long v[3] = {0, 0, 1};
    int n = 0;
    switch (c) {
      case 'r': options.root = optarg; break;
      case 'm': options.multiVolume = true; break;
      case 'i': port = socketCanPortFromOption(optarg); break;
      case 'a':
        if (!number(optarg, address) || address > 253) return usage(argv[0]), 2;
        break;
      case 'M':
        if (!number(optarg, manufacturer) || manufacturer > 2047) return usage(argv[0]), 2;
        break;
      case 'V':
        if (!number(optarg, v[0]) || v[0] > 255) return usage(argv[0]), 2;
        options.version = static_cast<uint8_t>(v[0]);
        break;
      case kSilent: silent = true; break;
      case kNoProperties: options.answerProperties = false; break;
      case kSizeLie:
        if (!number(optarg, sizeLie)) return usage(argv[0]), 2;
        break;
      case kHostile: hostile = true; break;
      case kTraceOpens: options.traceOpens = true; break;
      case kError:
      case kTruncate:
      case kDrop: {
        v[2] = 1;
        if (!fields(optarg, v, n) || v[0] > 255 || (c != kDrop && n < 2)) return usage(argv[0]), 2;
        SimFs::FileServerCore::TFault f;
        f.code = static_cast<uint8_t>(v[0]);
        f.kind = c == kError ? f.error : c == kTruncate ? f.truncate : f.drop;
        if (c == kError) f.errorCode = static_cast<uint8_t>(v[1]);
        if (c == kTruncate) f.length = v[1];
        f.remaining = static_cast<int>(c == kDrop ? (n >= 2 ? v[1] : 1) : (n >= 3 ? v[2] : 1));
        faults.push_back(f);
        break;
      }
      default: usage(argv[0]); return c == 'h' ? 0 : 2;
    }
  }
  if (options.root.empty()) {
    usage(argv[0]);
    return 2;
  }

  SimFs::FileServerCore core(options);
  for (const auto& f : faults) core.addFault(f);
  core.setSizeLie(static_cast<uint32_t>(sizeLie));
  if (hostile) {
    core.setHostileEntries({"..\\..\\vol1", "\\\\~\\", std::string("n\0l", 3), "../escape", std::string(300, 'L')});
    core.setHostileVolumes({"..\\..\\vol1", "../../etc"});
  }

  // The signals are taken by this thread only, before the node's threads start.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // NAME: self-configurable, agricultural, function 61 (file server), the manufacturer code.
  const uint64_t name = (1ull << 63) | (2ull << 60) | (61ull << 40) | (static_cast<uint64_t>(manufacturer) << 21) |
                        (0x1500u + address);
  SimFs::FileServerNode node(core, static_cast<uint8_t>(address), name);
  node.setSilent(silent);
  if (!node.start(port)) return 1;
  std::printf("sim-fileserver: serving %s at address 0x%02lx (%s)\n", options.root.c_str(), address,
              options.multiVolume ? "volumes" : "one volume");
  std::fflush(stdout);
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == SIGUSR1) {
      node.setSilent(!node.silent());
      std::printf("sim-fileserver: status %s\n", node.silent() ? "off" : "on");
      std::fflush(stdout);
      continue;
    }
    break;
  }
  node.stop();
  std::printf("sim-fileserver: stopped\n");
  return 0;
}
