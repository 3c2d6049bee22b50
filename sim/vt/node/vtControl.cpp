// The control socket's thread: accepts clients, splits what they send into lines and answers each line in order.
#include "sim/vt/node/vtControl.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaxLine = 64 * 1024;  // a longer line closes the connection

struct TClient {
  int fd;
  std::string pending;
};

bool sendAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TVtControl::~TVtControl() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) {
    ::close(listen_);
    ::unlink(path_.c_str());
  }
}

std::string TVtControl::reply(bool ok, const std::string& answer) {
  if (!ok) {
    std::string one = answer;
    for (char& c : one)
      if (c == '\n') c = ' ';
    return "error: " + one + "\n";
  }
  size_t lines = 0;
  std::string body;
  if (!answer.empty()) {
    body = answer;
    if (body.back() != '\n') body += '\n';
    for (char c : body) lines += c == '\n' ? 1 : 0;
  }
  return "ok " + std::to_string(lines) + "\n" + body;
}

bool TVtControl::open(const std::string& path, std::string& error) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "the control socket's path must have 1 to " + std::to_string(sizeof address.sun_path - 1) + " characters";
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + " exists and is no socket";
      return false;
    }
    ::unlink(path.c_str());
  }
  listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_, 8) != 0) {
    error = "cannot listen at " + path + ": " + std::strerror(errno);
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
    return false;
  }
  path_ = path;
  thread_ = std::thread([this] { run(); });
  return true;
}

void TVtControl::run() {
  std::vector<TClient> clients;
  while (!stop_) {
    std::vector<pollfd> fds{{listen_, POLLIN, 0}};
    for (const TClient& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back({fd, std::string()});
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      TClient& c = clients[i - 1];
      char chunk[4096];
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
      bool open = n > 0;
      if (open) c.pending.append(chunk, static_cast<size_t>(n));
      for (size_t end; open && (end = c.pending.find('\n')) != std::string::npos;) {
        std::string line = c.pending.substr(0, end);
        c.pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string answer;
        const bool ok = console_.execute(line, answer);
        open = sendAll(c.fd, reply(ok, answer));
      }
      if (c.pending.size() > kMaxLine) open = false;
      if (!open) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::vector<TClient> kept;
    for (TClient& c : clients)
      if (c.fd >= 0) kept.push_back(std::move(c));
    clients.swap(kept);
  }
  for (const TClient& c : clients) ::close(c.fd);
}
