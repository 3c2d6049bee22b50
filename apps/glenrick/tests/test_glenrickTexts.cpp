// Identification texts from the bus of any size reach glenrick's clients bounded and well formed.
#include <doctest/doctest.h>

#include <string>

#include "apps/glenrick/tests/glenrickClients.h"
#include "apps/glenrick/tests/twoNodes.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"

namespace Mux = Isobus::Mux;

TEST_SUITE("e2e") {

TEST_CASE("a 70000-byte ECU identification by ETP is kept cut at a field end and its 1004 decodes") {
  TwoNodes n({"--bitrate", "1000000"});
  REQUIRE(n.up());
  const TIsoName senderName = TIsoName::fromU64(0xA000190000400050ull);
  TMuxTestClient watcher(n.first.port());
  TMuxTestClient sender(n.second.port());
  REQUIRE(connectTo(watcher));
  REQUIRE(connectTo(sender));
  REQUIRE(watcher.registerName(TIsoName::fromU64(0xA000190000400040ull), 0x90) == 0);
  REQUIRE(sender.registerName(senderName, 0xA0) == 0);
  REQUIRE(watcher.waitEntry(0, true, nullptr, 8000));
  const int senderOnFirst = handleOfName(watcher, senderName, 0xA0, 8000);
  const int watcherOnSecond = handleOfName(sender, TIsoName::fromU64(0xA000190000400040ull), 0x90, 8000);
  REQUIRE(senderOnFirst >= 30);
  REQUIRE(watcherOnSecond >= 30);

  Mux::Message ecu;
  ecu.pgn = 0xFDC5;
  ecu.sourceHandle = 0;
  ecu.destinationHandle = static_cast<uint16_t>(watcherOnSecond);
  ecu.status = 1;
  std::string text;
  while (text.size() < 70000) text += "PN-4711*";
  ecu.data.assign(text.begin(), text.end());
  // A transfer of 10000 packets may time out on a machine busy with other work: the sender
  // tries again, as a node would. The text is what this test is about, not the transport.
  Mux::Message done;
  for (int attempt = 0; attempt < 3 && done.status != 2; ++attempt) {
    sender.clear();
    REQUIRE(sender.send(ecu));
    REQUIRE(sender.waitMessage([](const Mux::Message& m) { return m.pgn == 0xFDC5 && m.status >= 2 && m.status <= 4; },
                               &done, 20000));
  }
  REQUIRE(done.status == 2);

  // The first glenrick keeps a bounded text and tells its clients in a 1004 that decodes whole.
  Mux::AdrTableInformation info;
  const ProprietarySocketPacket* p = watcher.waitFor(
      [&](const ProprietarySocketPacket& packet) {
        Mux::AdrTableInformation i;
        return packet.command() == Mux::CmdAdrTableInformation && Mux::decode(packet, i) && i.handle == senderOnFirst &&
               !i.ecuIdentification.empty();
      },
      5000);
  REQUIRE(p != nullptr);
  REQUIRE(Mux::decode(*p, info));
  CHECK(info.ecuIdentification.size() <= 400);
  CHECK(info.ecuIdentification.size() > 390);
  CHECK(info.ecuIdentification.back() == '*');
  CHECK(text.compare(0, info.ecuIdentification.size(), info.ecuIdentification) == 0);
  CHECK(p->size() == 18 + info.ecuIdentification.size() + info.softwareIdentification.size() +
                         info.productIdentification.size());
  CHECK(n.first.waitOutput("ECU identification of A000190000400050 at 0xA0 cut from 70000 to"));
  CHECK(n.first.err().find("Sanitizer") == std::string::npos);
}

}  // TEST_SUITE
