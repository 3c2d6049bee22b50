// Operator input given to sim-vt through its control socket and seen by the working set on the bus, decoded as the working set's codec decodes it: a soft key click, focus, an entered value, a long text by TP, a touch; refused input answered with the reason; sim-vtctl.
#include <doctest/doctest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/vt/node/tests/vtBusPeer.h"

using namespace vtbus;
using P = vtbuild::TSmallPool;

namespace {

constexpr uint8_t kVtAddress = 0x26;
constexpr uint16_t kString = 212;

// One connection to the control socket: a line out, the answer's first line and its lines back.
class TControl {
public:
  explicit TControl(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size());
    waitUntil(
        [&] {
          if (fd_ >= 0) ::close(fd_);
          fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
          return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        },
        5000);
  }
  ~TControl() { ::close(fd_); }
  // The first line of the answer ("ok N" or "error: ..."), the N lines after it in lines.
  std::string run(const std::string& command, std::vector<std::string>* lines = nullptr) {
    const std::string text = command + "\n";
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) return "send failed";
    std::string first = line();
    if (first.compare(0, 3, "ok ") == 0)
      for (long n = std::strtol(first.c_str() + 3, nullptr, 10); n > 0; --n) {
        const std::string l = line();
        if (lines) lines->push_back(l);
      }
    return first;
  }

private:
  std::string line() {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string l = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return l;
      }
      char chunk[512];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return "closed";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("sim-vt: operator input through the control socket reaches the working set as its codec decodes it") {
  TVtRig rig;
  const std::string socket = rig.folder.file("vt.sock");
  auto vt = startChosenVt(rig, kVtAddress, {"--versions", rig.folder.file("versions"), "--control", socket});
  TWsPeer ws(rig);
  std::vector<Bytes> records = P().records();
  records[1] = vtbuild::dataMask(P::kMask, P::kSoftKeys, 1, {{P::kInput, 10, 200}, {kString, 10, 250}});
  records.push_back(vtbuild::inputString(kString, 200, 20, P::kFont, std::string(20, ' ')));
  uploadAccepted(ws, vtbuild::join(records));
  TIsoCommand r;

  TControl control(socket);
  CHECK(control.run("softkey 501 click") == "ok 0");
  REQUIRE(ws.waitDecoded(0, r));
  CHECK(r.keyActivation.activationCode == 1);
  CHECK(r.keyActivation.objectId == P::kKey);
  CHECK(r.keyActivation.parentObjectId == P::kMask);
  CHECK(r.keyActivation.keyNumber == 11);
  REQUIRE(ws.waitDecoded(0, r));
  CHECK(r.keyActivation.activationCode == 0);

  CHECK(control.run("number 203 42") == "ok 0");
  REQUIRE(ws.waitDecoded(3, r));
  CHECK(r.vtSelectInputObject.objectId == P::kInput);
  CHECK(r.vtSelectInputObject.selection == 1);
  REQUIRE(ws.waitDecoded(5, r));
  CHECK(r.vtChangeNumericValue.objectId == P::kInput);
  CHECK(r.vtChangeNumericValue.value == 42);

  CHECK(control.run("string 212 \"entered by TP\"") == "ok 0");
  Bytes raw;
  REQUIRE(ws.waitCode(8, raw));
  REQUIRE(isoResponseDecode(r, raw.data(), raw.size()) != 0);
  CHECK(r.vtChangeStringValue.objectId == kString);
  REQUIRE(r.vtChangeStringValue.length == 13);
  CHECK(std::string(r.vtChangeStringValue.text, 13) == "entered by TP");
  isoCommandRelease(r);

  CHECK(control.run("point 40 30 press") == "ok 0");
  REQUIRE(ws.waitDecoded(2, r));
  CHECK(r.pointingEvent.x == 40);
  CHECK(r.pointingEvent.y == 30);
  CHECK(r.pointingEvent.touchState == 1);

  // Refused input is answered with the reason and sends nothing.
  CHECK(control.run("number 203 101").find("error: value 101 is outside") == 0);
  CHECK(control.run("softkey 200") == "error: key 200 is not on the shown soft-key mask");
  CHECK(control.run("fly away").find("error: unknown command") == 0);
  std::vector<std::string> lines;
  CHECK(control.run("dump 212", &lines) == "ok 1");
  REQUIRE(lines.size() == 1);
  CHECK(lines[0].find("value=\"entered by TP       \"") != std::string::npos);

  // sim-vtctl says the same from the command line.
  const std::string out = rig.folder.file("ctl.out");
  const std::string ctl = std::string(NOZZLE_BIN_DIR) + "/sim-vtctl " + socket;
  CHECK(std::system((ctl + " status > " + out).c_str()) == 0);
  CHECK(readText(out).find("working set 128 mask 100 soft keys 500 pool 20 objects") == 0);
  CHECK(WEXITSTATUS(std::system((ctl + " esc 2> " + out).c_str())) == 1);
  CHECK(readText(out) == "error: no input field is open\n");
}

}  // TEST_SUITE
