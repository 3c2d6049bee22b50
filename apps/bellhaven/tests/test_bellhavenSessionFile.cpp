// The OEM controller's session in the bridge's file: its text both ways, the damaged files it
// refuses (each named in the log, none restored, a later session writes a good one), and the
// session given back at a start only to the OEM controller with the file's NAME.
#include <doctest/doctest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenHandler.h"
#include "apps/bellhaven/bellhavenOemSession.h"
#include "apps/bellhaven/bellhavenSessionFile.h"
#include "apps/bellhaven/tests/bridgeProcesses.h"
#include "apps/bellhaven/tests/bridgeRig.h"
#include "base/src/checksum/crc.h"
#include "platform/linux/base/src/files/storageDirs.h"

using namespace bridgetest;
using Bellhaven::TOemSessionFile;
using Bellhaven::TStoredSession;
using IsoFriendly::TClientSession;
using oem2test::Bytes;

namespace {

const TIsoName kName = TIsoName::fromU64(0x200C8000A0C01234ull);

TClientSession sessionOf(const std::vector<Bytes>& messages) {
  TClientSession session;
  for (const Bytes& m : messages) session.note(m);
  return session;
}

// Manual PWM at 50 %, the flow rate continuously.
const std::vector<Bytes> kSetUp = {{0x10, 0x02}, {0x13, 0x01, 0xF4}, {0x60, 0x03}};

// A body with the check line it needs, so that only what the body says is refused.
std::string checked(const std::string& body) {
  const std::unique_ptr<CRC> crc = createCrc32();
  crc->update(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
  char line[24];
  std::snprintf(line, sizeof line, "check %08X\n", crc->value());
  return body + line;
}

std::string hexOf(const TIsoName& name) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(name.toU64()));
  return text;
}

std::string filePath() { return clStorageCfgDir() + "/PersistentOemSession"; }

// The file's place without a file, before and after a case.
struct TNoFile {
  TNoFile() {
    std::filesystem::create_directories(clStorageCfgDir());
    clear();
  }
  ~TNoFile() {
    Bellhaven::oemSessionUseFile(nullptr);
    clear();
  }
  static void clear() {
    std::remove(filePath().c_str());
    std::remove((filePath() + ".tmp").c_str());
  }
};

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("The session file gives back the session and its NAME and holds none once the controller left") {
  const TClientSession session = sessionOf(kSetUp);
  TStoredSession out;
  std::string reason;
  REQUIRE(Bellhaven::decodeSessionFile(Bellhaven::encodeSessionFile(kName, session), out, reason));
  CHECK(out.present);
  CHECK(out.name == kName);
  CHECK(out.session == session);
  REQUIRE(Bellhaven::decodeSessionFile(Bellhaven::encodeSessionFile(kName, TClientSession()), out, reason));
  CHECK_FALSE(out.present);
  CHECK(out.session.empty());
}

TEST_CASE("A damaged session file is refused with what is wrong in it") {
  const std::string good = Bellhaven::encodeSessionFile(kName, sessionOf(kSetUp));
  std::string altered = good;
  altered[good.find("01F4")] = '9';
  std::string random;
  uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) random += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::string header = "bellhaven OEM session 1\n";
  struct Row {
    const char* what;
    std::string text;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"empty", "", "empty"},
      {"cut within a line", good.substr(0, good.size() - 4), "cut short"},
      {"cut after a whole line", good.substr(0, good.find("message 60")), "cut short"},
      {"random bytes", random, ""},
      {"a byte-order mark", "\xEF\xBB\xBF" + good, "byte-order mark"},
      {"a byte changed", altered, "check does not match"},
      {"another file's first line", checked("bellhaven OEM session 2\n"), "first line"},
      {"messages without a NAME", checked(header + "message 1002\n"), "without the NAME"},
      {"a NAME of nobody", checked(header + "name 0000000000000000\nmessage 1002\n"), "not a NAME"},
      {"a NAME without a session", checked(header + "name 200C8000A0C01234\n"), "without a session"},
      {"half a set", checked(header + "name 200C8000A0C01234\nmessage 38010204\n"), "not the session"},
      {"a message that is none of a session", checked(header + "name 200C8000A0C01234\nmessage 5201F4\n"), "not the session"},
      {"a message too long", checked(header + "name 200C8000A0C01234\nmessage 10" + std::string(130, '0') + "\n"),
       "not a message"},
      {"an odd digit", checked(header + "name 200C8000A0C01234\nmessage 100\n"), "not a message"},
      {"digits the writer does not write", checked(header + "name 200C8000A0C01234\nmessage 1301f4\n"), "not a message"},
      {"a line of something else", checked(header + "mode 2\n"), "not a line"},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TStoredSession out;
    std::string reason;
    CHECK_FALSE(Bellhaven::decodeSessionFile(row.text, out, reason));
    CHECK_FALSE(out.present);
    CHECK(out.session.empty());
    CHECK_FALSE(reason.empty());
    CHECK(reason.find(row.reason) != std::string::npos);
  }
}

TEST_CASE("A damaged or huge session file is named in the log once and a later session writes a good one") {
  TNoFile none;
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"huge", std::string(TOemSessionFile::kMaximumBytes + 10, 'x')},
      {"random", "\x01\x02 nonsense\n"},
  };
  for (const auto& row : damaged) {
    CAPTURE(std::string(row.first));
    std::ofstream(filePath(), std::ios::binary) << row.second;
    bool refused = false, restored = true;
    const std::string out = stdoutOf([&] {
      TOemSessionFile file;
      refused = file.damaged();
      restored = file.stored().present;
      file.save(kName, sessionOf(kSetUp));
    });
    CHECK(refused);
    CHECK_FALSE(restored);
    // Said once on the console (the debug log has its own line).
    CHECK(bridgetest::count("\n" + out, "\nThe OEM session file " + filePath() + " is damaged (") == 1);
    TOemSessionFile again;
    CHECK_FALSE(again.damaged());
    CHECK(again.stored().present);
    CHECK(again.stored().session == sessionOf(kSetUp));
  }
}

TEST_CASE("An empty session file is told once as a first write that did not finish and not as damage") {
  TNoFile none;
  // As the file engine leaves it when the bridge stops before its first write is renamed in.
  std::ofstream(filePath(), std::ios::binary).flush();
  bool refused = true, restored = true;
  const std::string out = stdoutOf([&] {
    TOemSessionFile file;
    refused = file.damaged();
    restored = file.stored().present;
    file.save(kName, sessionOf(kSetUp));
  });
  CHECK_FALSE(refused);
  CHECK_FALSE(restored);
  CHECK(bridgetest::count("\n" + out, "\nThe OEM session file " + filePath() +
                                           " is empty (its first write did not finish): it holds no OEM "
                                           "controller's session to give back\n") == 1);
  CHECK(out.find("damaged") == std::string::npos);
  TOemSessionFile again;
  CHECK(again.stored().session == sessionOf(kSetUp));
}

TEST_CASE("At a start the file's session goes back only to the OEM controller of its NAME") {
  TNoFile none;
  TBridgeRig rig;
  REQUIRE(rig.connected);
  const TIsoName client = rig.server.getClientName();
  const std::vector<std::pair<const char*, TIsoName>> rows = {{"its own", client}, {"another", kName}};
  for (const auto& row : rows) {
    CAPTURE(std::string(row.first));
    Bellhaven::resetState();
    Bellhaven::oem2Server = &rig.server;
    rig.server.endClientSession();
    {
      TOemSessionFile before;
      before.save(row.second, sessionOf(kSetUp));
    }
    TOemSessionFile file;
    REQUIRE(file.stored().present);
    readyState(1);
    const std::string out = stdoutOf([&] {
      Bellhaven::oemSessionUseFile(&file);
      Bellhaven::eventHandler(EV_isoFriendlyOem2ClientConnected, oem2test::kClient);
    });
    Bellhaven::oemSessionUseFile(nullptr);
    // Lines of the console (the debug log has lines of its own).
    const std::string console = "\n" + out;
    const std::size_t givenBack =
        bridgetest::count(console, "\nThe OEM controller's session (NAME " + hexOf(client) + ") is given back");
    if (row.second == client) {
      CHECK(givenBack == 1);
      CHECK(out.find("is given back from its file: 3 messages") != std::string::npos);
      CHECK(rig.server.getTargetPwm() == 500);
      CHECK(rig.server.getFlowRateRequestType() == 3);
      CHECK(rig.server.clientSession() == sessionOf(kSetUp));
    } else {
      CHECK(bridgetest::count(console, "\nThe OEM session file holds the session of another OEM controller (NAME " +
                                           hexOf(kName) + ", heard " + hexOf(client) + ")") == 1);
      CHECK(givenBack == 0);
      CHECK(rig.server.clientSession().empty());
    }
  }
}

}  // TEST_SUITE
