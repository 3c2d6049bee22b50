// sim-canhub: serves simulated CAN buses as SOCK_SEQPACKET sockets in a folder until SIGINT/SIGTERM.
//
//   sim-canhub [--bitrate <bit/s>] [--no-pacing] [--rx-queue <frames>] [--tx-queue <frames>]
//              <folder> <ifname>...
//
// Each interface X becomes the socket <folder>/X; the control socket <folder>/canhub.ctl takes one
// command per datagram (see sim-canctl) and answers with one datagram.
#include <errno.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/base/src/can/canSimWire.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/hub/canBus.h"

namespace {

constexpr size_t kMaxControlClients = 16;
// What the hub leaves in a participant's socket beyond its own receive queue: the kernel doubles
// the value, about eleven frames.
constexpr int kSocketBufferBytes = 4096;

const char kUsage[] =
    "usage: sim-canhub [--bitrate <bit/s>] [--no-pacing] [--rx-queue <frames>] [--tx-queue <frames>]\n"
    "                  <folder> <ifname>...\n"
    "Serves one simulated CAN bus per interface name as the socket <folder>/<ifname> until SIGINT or\n"
    "SIGTERM; control through <folder>/canhub.ctl (sim-canctl).\n"
    "  --bitrate    bus bit rate, 10000 to 1000000 (default 250000)\n"
    "  --no-pacing  frames pass as soon as they win arbitration, without bus time\n"
    "  --rx-queue   frames a participant may leave unread before it overruns (default 256)\n"
    "  --tx-queue   frames taken from a participant before it is held back (default 4)\n";

int64_t monotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool parseCount(const char* text, unsigned long low, unsigned long high, unsigned long* value) {
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool socketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A listening SOCK_SEQPACKET socket at path. A socket file left by a hub that is gone is replaced;
// one that a running hub still serves is not.
int listenAt(const std::string& path, std::string* error) {
  sockaddr_un address;
  if (!socketAddress(path, &address)) {
    *error = path + ": path too long for a socket";
    return -1;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + ": exists and is not a socket";
      return -1;
    }
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const bool served = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    if (served) {
      *error = path + ": already served by another hub";
      return -1;
    }
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
    *error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

struct TBusPort {
  std::unique_ptr<simcan::TCanBus> bus;
  std::string path;
  int listener = -1;
};

class THub {
public:
  THub(std::string folder, simcan::TBusOptions options) : m_folder(std::move(folder)), m_options(options) {}
  ~THub() {
    for (int fd : m_controlClients) close(fd);
    if (m_control >= 0) {
      close(m_control);
      unlink(m_controlPath.c_str());
    }
    for (TBusPort& port : m_ports) {
      if (port.listener >= 0) {
        close(port.listener);
        unlink(port.path.c_str());
      }
    }
  }

  bool open(const std::vector<std::string>& names, std::string* error) {
    for (const std::string& name : names) {
      TBusPort port;
      port.path = m_folder + "/" + name;
      port.listener = listenAt(port.path, error);
      if (port.listener < 0) return false;
      port.bus = std::make_unique<simcan::TCanBus>(name, m_options);
      m_ports.push_back(std::move(port));
    }
    // The control socket comes last: once it answers, every bus is there.
    m_controlPath = m_folder + "/" + libbase::kSimCanControlName;
    m_control = listenAt(m_controlPath, error);
    return m_control >= 0;
  }

  const std::string& controlPath() const { return m_controlPath; }
  const std::vector<TBusPort>& ports() const { return m_ports; }

  // Serves until a signal arrives on signalFd.
  void run(int signalFd) {
    std::vector<pollfd> fds;
    // The participant of each entry and its bus; null for the other entries.
    std::vector<std::pair<simcan::TCanBus*, simcan::TParticipant*>> owners;
    int64_t next = -1;
    for (;;) {
      fds.clear();
      owners.clear();
      auto watch = [&](int fd, short events, simcan::TCanBus* bus, simcan::TParticipant* owner) {
        fds.push_back(pollfd{fd, events, 0});
        owners.emplace_back(bus, owner);
      };
      watch(signalFd, POLLIN, nullptr, nullptr);
      watch(m_control, POLLIN, nullptr, nullptr);
      for (int fd : m_controlClients) watch(fd, POLLIN, nullptr, nullptr);
      for (TBusPort& port : m_ports) {
        watch(port.listener, POLLIN, nullptr, nullptr);
        for (const auto& p : port.bus->participants()) {
          short events = 0;
          if (port.bus->wantsInput(*p)) events |= POLLIN;
          if (!p->rx.empty() && !p->hungUp) events |= POLLOUT;
          // A peer that hung up reports POLLHUP whatever is asked: leave it out while it is held back.
          if (events == 0 || (p->hungUp && (events & POLLIN) == 0)) continue;
          watch(p->fd, events, port.bus.get(), p.get());
        }
      }
      timespec timeout{};
      timespec* wait = nullptr;
      if (next >= 0) {
        const int64_t delay = std::max<int64_t>(0, next - monotonicNs());
        timeout.tv_sec = static_cast<time_t>(delay / 1000000000);
        timeout.tv_nsec = static_cast<long>(delay % 1000000000);
        wait = &timeout;
      }
      const int ready = ppoll(fds.data(), fds.size(), wait, nullptr);
      if (ready < 0 && errno != EINTR) {
        std::perror("sim-canhub: poll");
        return;
      }
      const int64_t now = monotonicNs();
      if (ready > 0) {
        if ((fds[0].revents & POLLIN) != 0) return;
        for (size_t i = 0; i < fds.size(); ++i) {
          if (fds[i].revents == 0 || owners[i].second == nullptr) continue;
          simcan::TCanBus& bus = *owners[i].first;
          simcan::TParticipant& p = *owners[i].second;
          if ((fds[i].revents & (POLLHUP | POLLERR)) != 0) {
            p.hungUp = true;
            p.rx.clear();
          }
          if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) bus.readInput(p, now);
          if ((fds[i].revents & POLLOUT) != 0) bus.flushOutput(p);
        }
        serveControl(fds, now);
        acceptParticipants(fds);
      }
      next = -1;
      for (TBusPort& port : m_ports) {
        const int64_t due = port.bus->advance(now);
        port.bus->reap();
        if (due >= 0 && (next < 0 || due < next)) next = due;
      }
    }
  }

private:
  void acceptParticipants(const std::vector<pollfd>& fds) {
    for (TBusPort& port : m_ports) {
      if (!ready(fds, port.listener)) continue;
      for (;;) {
        const int fd = accept4(port.listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;
        const int size = kSocketBufferBytes;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ucred peer{};
        socklen_t length = sizeof peer;
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length);
        port.bus->add(fd, peer.pid);
      }
    }
  }

  static bool ready(const std::vector<pollfd>& fds, int fd) {
    for (const pollfd& entry : fds) {
      if (entry.fd == fd) return (entry.revents & POLLIN) != 0;
    }
    return false;
  }

  void serveControl(const std::vector<pollfd>& fds, int64_t now) {
    for (auto it = m_controlClients.begin(); it != m_controlClients.end();) {
      const int fd = *it;
      bool keep = true;
      for (const pollfd& entry : fds) {
        if (entry.fd != fd || entry.revents == 0) continue;
        char buffer[1024];
        const ssize_t n = recv(fd, buffer, sizeof buffer - 1, MSG_DONTWAIT);
        if (n > 0) {
          buffer[n] = '\0';
          const std::string reply = answer(buffer, now);
          send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          keep = false;
        }
      }
      if (keep) {
        ++it;
      } else {
        close(fd);
        it = m_controlClients.erase(it);
      }
    }
    if (ready(fds, m_control)) {
      for (;;) {
        const int fd = accept4(m_control, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;
        if (m_controlClients.size() >= kMaxControlClients) {
          close(fd);
          continue;
        }
        const timeval limit{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        m_controlClients.push_back(fd);
      }
    }
  }

  // "<ifname> <command> ..." for one bus, "status" for every bus.
  std::string answer(const std::string& line, int64_t now) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return "error empty command";
    if (words.size() == 1 && words[0] == "status") {
      std::string text = "ok\n";
      for (TBusPort& port : m_ports) text += port.bus->status(now);
      return text;
    }
    for (TBusPort& port : m_ports) {
      if (port.bus->name() != words[0]) continue;
      words.erase(words.begin());
      return port.bus->command(words, now);
    }
    return "error no bus '" + words[0] + "' (commands: status, or <ifname> status|pause|resume|silent on|off|"
           "drop <n>|corrupt <n> [match <id>/<mask>] [skip <k>]|error passive|warning|active [pid <pid>]|"
           "busoff [pid <pid>] [restart <ms>])";
  }

  std::string m_folder;
  simcan::TBusOptions m_options;
  std::vector<TBusPort> m_ports;
  std::string m_controlPath;
  int m_control = -1;
  std::vector<int> m_controlClients;
};

}  // namespace

int main(int argc, char** argv) {
  simcan::TBusOptions options;
  static const option longOptions[] = {
      {"bitrate", required_argument, nullptr, 'b'}, {"no-pacing", no_argument, nullptr, 'n'},
      {"rx-queue", required_argument, nullptr, 'r'}, {"tx-queue", required_argument, nullptr, 't'},
      {"help", no_argument, nullptr, 'h'},          {nullptr, 0, nullptr, 0}};
  unsigned long value = 0;
  for (int c; (c = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1;) {
    switch (c) {
      case 'b':
        if (!parseCount(optarg, 10000, 1000000, &value)) {
          std::fprintf(stderr, "sim-canhub: bad bit rate '%s' (10000 to 1000000)\n", optarg);
          return 2;
        }
        options.bitrate = static_cast<uint32_t>(value);
        break;
      case 'n': options.pacing = false; break;
      case 'r':
        if (!parseCount(optarg, 1, 1000000, &value)) {
          std::fprintf(stderr, "sim-canhub: bad receive queue '%s' (1 to 1000000)\n", optarg);
          return 2;
        }
        options.rxQueue = value;
        break;
      case 't':
        if (!parseCount(optarg, 1, 1000, &value)) {
          std::fprintf(stderr, "sim-canhub: bad transmit queue '%s' (1 to 1000)\n", optarg);
          return 2;
        }
        options.txQueue = value;
        break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      default: std::fputs(kUsage, stderr); return 2;
    }
  }
  if (argc - optind < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string folder = argv[optind];
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (int i = optind + 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (!libbase::TCanSocket::validInterfaceName(name) || name == libbase::kSimCanControlName) {
      std::fprintf(stderr, "sim-canhub: '%s' is not a usable interface name\n", argv[i]);
      return 2;
    }
    if (!seen.insert(name).second) {
      std::fprintf(stderr, "sim-canhub: interface '%s' named twice\n", argv[i]);
      return 2;
    }
    names.push_back(name);
  }
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "sim-canhub: cannot make folder '%s': %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signalFd < 0) {
    std::perror("sim-canhub: signalfd");
    return 1;
  }

  THub hub(folder, options);
  std::string error;
  if (!hub.open(names, &error)) {
    std::fprintf(stderr, "sim-canhub: %s\n", error.c_str());
    return 1;
  }
  for (const TBusPort& port : hub.ports()) {
    std::printf("sim-canhub: %s at %s, %u bit/s%s\n", port.bus->name().c_str(), port.path.c_str(),
                static_cast<unsigned>(options.bitrate), options.pacing ? "" : ", not paced");
  }
  std::printf("sim-canhub: control at %s (sim-canctl %s status)\n", hub.controlPath().c_str(), folder.c_str());
  std::fflush(stdout);
  hub.run(signalFd);
  close(signalFd);
  return 0;
}
