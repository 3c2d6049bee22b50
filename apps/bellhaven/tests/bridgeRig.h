// Test rig of the bridge's event handling in-process: the process-wide Dunmere client connected
// to a recording controller-service end on loopback and fed with reports as its reader thread
// would, a recording OEM2 server over the bus-less host with the OEM controller connected, and
// the bridge's state fresh for each test.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apps/bellhaven/bellhavenState.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

// Lists of texts print in failure reports.
namespace doctest {
template <>
struct StringMaker<std::vector<std::string>> {
  static String convert(const std::vector<std::string>& lines) {
    String text = "{";
    for (const std::string& l : lines) text += ("\"" + l + "\" ").c_str();
    return text + "}";
  }
};
}  // namespace doctest

namespace bridgetest {

// The controller service's end for the whole test program; the Dunmere client, with the bridge's
// event numbers, connects to it on first use (before that, nothing else may touch the client).
// The server is made before the client, so at the program's end the client goes first and the
// server then joins all its threads.
inline dunmeretest::RecordingServer& ardmoor() {
  static dunmeretest::RecordingServer server;
  static const bool connected = [] {
    if (!server.startServer(false)) return false;
    dunmereClientSetEndpoint(server.getPort(), "127.0.0.1");
    dunmereClientSetEvents(Bellhaven::dunmereEvents());
    return dunmeretest::waitUntil([] { return dunmereClientObj().connectSocket(); });
  }();
  (void)connected;
  return server;
}

// Hands a report to the Dunmere client as its reader thread would.
inline void report(uint16_t id, const libbase::TData& payload) {
  ProprietarySocketCommon::TPacket* packet = Dunmere::makePacket(id, payload).release();
  dunmereClientObj().handleRxPacket(packet);
  delete packet;
}

inline void readyState(uint8_t state) { report(Dunmere::Msg::PulsaraReady, Dunmere::TByteValue{state}.encode()); }

// Standard output written while the action runs, without the lines of the socket layer: the
// threads of the rig's sockets share the process's standard output and may write meanwhile.
inline std::string stdoutOf(const std::function<void()>& action) {
  std::fflush(stdout);
  char path[] = "/tmp/bridge-stdout-XXXXXX";
  const int file = ::mkstemp(path);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(file, STDOUT_FILENO);
  action();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string text;
  ::lseek(file, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(file);
  ::unlink(path);
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (line.find("ProprietarySocket") == std::string::npos) kept += line;
    at = end;
  }
  return kept;
}

class TBridgeRig {
public:
  TBridgeRig() {
    ardmoor();
    Bellhaven::resetState();
    oem2test::addPeers(host);
    connected = oem2test::connectClient(host, server);
    Bellhaven::oem2Server = &server;
    m_requestsBefore = ardmoor().lines().size();
  }
  ~TBridgeRig() { Bellhaven::oem2Server = nullptr; }
  TBridgeRig(const TBridgeRig&) = delete;
  TBridgeRig& operator=(const TBridgeRig&) = delete;

  // The Dunmere requests that reached the controller service since the rig was made, as
  // "id hexpayload", after waiting for the given count.
  std::vector<std::string> requests(std::size_t atLeast = 0) {
    dunmeretest::waitUntil([&] { return ardmoor().lines().size() >= m_requestsBefore + atLeast; }, 3000);
    const std::vector<std::string> all = ardmoor().lines();
    return std::vector<std::string>(all.begin() + static_cast<long>(m_requestsBefore), all.end());
  }
  // The OEM2 messages sent to the client with that id.
  std::vector<oem2test::Bytes> sent(int id) { return oem2test::sentData(host, oem2test::kClient, id); }

  oem2test::TFakeHost host;
  oem2test::TRecordingServer server{host};
  bool connected = false;

private:
  std::size_t m_requestsBefore = 0;
};

}  // namespace bridgetest
