// sim-vtctl: sends line commands to a running sim-vt through its control socket and prints the answers.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Reads one answer: "ok N" and N lines, or one "error: ..." line. False when the socket closes.
bool readAnswer(int fd, std::string& buffer, bool& ok) {
  auto line = [&](std::string& out) {
    for (;;) {
      const size_t end = buffer.find('\n');
      if (end != std::string::npos) {
        out = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return true;
      }
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
    }
  };
  std::string first;
  if (!line(first)) return false;
  ok = first.compare(0, 3, "ok ") == 0;
  if (!ok) {
    std::fprintf(stderr, "%s\n", first.c_str());
    return true;
  }
  const long count = std::strtol(first.c_str() + 3, nullptr, 10);
  for (long i = 0; i < count; ++i) {
    std::string text;
    if (!line(text)) return false;
    std::printf("%s\n", text.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::printf(
        "Usage: %s SOCKET [COMMAND...]\n"
        "Sends COMMAND (its words joined by spaces), or else each line of the standard input, to the\n"
        "sim-vt listening at SOCKET (sim-vt --control SOCKET) and prints the answers; 'help' lists the\n"
        "commands. Exit 0 when every command was taken, 1 when one was refused, 2 without a connection.\n",
        argv[0]);
    return argc < 2 ? 2 : 0;
  }
  sockaddr_un address{};
  const std::string path = argv[1];
  if (path.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "sim-vtctl: socket path too long\n");
    return 2;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "sim-vtctl: cannot connect to %s: %s\n", path.c_str(), std::strerror(errno));
    return 2;
  }
  std::string buffer;
  int result = 0;
  auto run = [&](const std::string& command) {
    const std::string line = command + "\n";
    bool ok = false;
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()) ||
        !readAnswer(fd, buffer, ok)) {
      std::fprintf(stderr, "sim-vtctl: the connection closed\n");
      result = 2;
      return false;
    }
    if (!ok) result = 1;
    return true;
  };
  if (argc > 2) {
    std::string command;
    for (int i = 2; i < argc; ++i) command += (i > 2 ? " " : "") + std::string(argv[i]);
    run(command);
  } else {
    for (std::string line; std::getline(std::cin, line);)
      if (!run(line)) break;
  }
  ::close(fd);
  return result;
}
