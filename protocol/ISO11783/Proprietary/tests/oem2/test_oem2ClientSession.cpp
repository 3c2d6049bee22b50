// The OEM controller's session at the OEM2 server: which messages it keeps and in what order, the
// check of a session rebuilt from messages, and the session over the client's time-out and in a
// new server: its requests and set-up given again go on as the controller's own did.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

using namespace oem2test;
using IsoFriendly::TClientSession;
using Server = IsoFriendly::Oem2Server;

namespace {

TClientSession noted(const std::vector<Bytes>& messages) {
  TClientSession session;
  for (const Bytes& m : messages) session.note(m);
  return session;
}

// The usual set-up of the tests, and requests of every repeating kind.
const std::vector<Bytes> kSetUp = {
    {0x38, 0x00, 0x02, 0x03},  // a boom of two sections of three nozzles, in one part
    {0x10, 0x02},              // manual PWM
    {0x13, 0x01, 0xF4},        // 50 %
    {0x18, 0x00, 0x01},        // section 1 on
};
const std::vector<Bytes> kRequests = {{0x60, 3}, {0x0D, 3}, {0x63, 3}, {0x0B, 2}, {0x0A, 3}};
// Locations 1 and 3 of six spray.
const BitArray kLocations = [] {
  BitArray bits;
  bits.set(0, true);
  bits.set(2, true);
  return bits;
}();

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("The session keeps each setting's and repeating request's last message in the order of their last arrival") {
  const Bytes big(TClientSession::kMaxMessageBytes + 1, 0x11);
  struct Row {
    const char* what;
    std::vector<Bytes> in;
    std::vector<Bytes> kept;
  };
  const std::vector<Row> rows = {
      {"a setting again replaces it at the end", {{0x10, 2}, {0x13, 1, 0xF4}, {0x10, 1}}, {{0x13, 1, 0xF4}, {0x10, 1}}},
      {"section states by their part", {{0x18, 0, 1}, {0x18, 1, 3}, {0x18, 0, 2}}, {{0x18, 1, 3}, {0x18, 0, 2}}},
      {"section states without a part or past every section", {{0x18}, {0x18, 6, 1}}, {}},
      {"repeating requests kept, ended by off or once", {{0x62, 3}, {0x60, 3}, {0x0C, 2}, {0x62, 0}, {0x60, 1}}, {{0x0C, 2}}},
      {"an undefined request type ends a request", {{0x0B, 3}, {0x0B, 7}}, {}},
      {"commands, live values, one-time requests and the keep-alive are no session",
       {{0x15, 0xAA, 0x55}, {0x1A}, {0x50, 0, 100, 1}, {0x52, 1, 0xF4}, {0x00}, {0x61}, {0x04}, {0x80}, {}},
       {}},
      {"a boom configuration in parts, once complete",
       {{0x38, 0x01, 2, 4}, {0x39, 0x01, 1, 1, 2}, {0x39, 0x00, 2, 2, 2}},
       {{0x38, 0x01, 2, 4}, {0x39, 0x01, 1, 1, 2}, {0x39, 0x00, 2, 2, 2}}},
      {"an unended set is not kept, a new first part begins anew",
       {{0x1E, 1, 1, 4, 0, 100, 0, 100}, {0x1E, 1, 5, 8, 0, 200, 0, 200}, {0x1E, 2, 1, 2, 0, 50, 0, 50}},
       {{0x1E, 1, 5, 8, 0, 200, 0, 200}, {0x1E, 2, 1, 2, 0, 50, 0, 50}}},
      {"a part without its set's first part", {{0x39, 0x00, 1, 1, 2}, {0x1C, 0x00, 0, 0}, {0x1F, 2, 1, 2, 0, 1, 0, 1}}, {}},
      {"a set in one part, a compact rate set", {{0x1F, 0, 1, 8, 0, 9, 0, 9}, {0x1B, 0x01, 0, 0, 3, 0xE8, 0, 0}, {0x1C, 0x08, 1, 0}},
       {{0x1F, 0, 1, 8, 0, 9, 0, 9}, {0x1B, 0x01, 0, 0, 3, 0xE8, 0, 0}, {0x1C, 0x08, 1, 0}}},
      {"a message too large to keep ends its setting", {{0x11, 0, 0, 1, 0}, big}, {}},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    CHECK(noted(row.in).messages() == row.kept);
  }

  // A change is told; the same message again, already last, is none.
  TClientSession session;
  CHECK(session.note({0x10, 2}));
  CHECK(session.note({0x13, 1, 0xF4}));
  CHECK_FALSE(session.note({0x13, 1, 0xF4}));
  CHECK(session.note({0x10, 2}));  // moved to the end
  CHECK_FALSE(session.note({0x38, 0x01, 2, 4}));  // half a set
  CHECK_FALSE(session.note({0x52, 1, 0xF4}));
  CHECK(session.note({0x62, 3}));
  CHECK(session.note({0x62, 1}));
  CHECK_FALSE(session.note({0x62, 1}));
}

TEST_CASE("A session is rebuilt from its messages only when they are exactly one") {
  std::vector<Bytes> whole = kSetUp;
  whole.insert(whole.end(), kRequests.begin(), kRequests.end());
  TClientSession rebuilt;
  REQUIRE(TClientSession::fromMessages(whole, rebuilt));
  CHECK(rebuilt == noted(whole));
  CHECK(rebuilt.messages() == whole);

  const std::vector<std::pair<const char*, std::vector<Bytes>>> refused = {
      {"a setting twice", {{0x10, 2}, {0x10, 1}}},
      {"half a set", {{0x38, 0x01, 2, 4}, {0x39, 0x01, 1, 1, 2}}},
      {"a request for once", {{0x60, 1}}},
      {"a stray part", {{0x39, 0x00, 1, 1, 2}}},
      {"a live value", {{0x52, 1, 0xF4}}},
      {"an empty message", {Bytes{}}},
  };
  for (const auto& row : refused) {
    CAPTURE(std::string(row.first));
    TClientSession out = noted(kSetUp);
    CHECK_FALSE(TClientSession::fromMessages(row.second, out));
    CHECK(out.empty());
  }
}

TEST_CASE("The client's requests outlive its time-out in its session and go on when they are given again") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  for (const Bytes& m : kRequests) host.receive(kClient, m);
  REQUIRE(drain(host, server));
  REQUIRE(host.waitForCount(kClient, 0x1D, 1));
  server.setLocationStatus(6, kLocations);
  REQUIRE(host.waitForCount(kClient, 0x45, 1));
  CHECK(server.sessionChanges() == kRequests.size());

  // Silence: the time-out ends the request types and their messages, as the protocol says, but not
  // the session.
  REQUIRE(proptest::eventually([&] { return !server.noticesOf(Server::NotifyDisconnected).empty(); }, 8000));
  CHECK(server.getFlowRateRequestType() == 0);
  CHECK(server.getCompressedLocationStatusRequestType() == 0);
  CHECK_FALSE(server.isPeriodic(kClient, 0x1D));
  CHECK_FALSE(server.isPeriodic(kClient, 0x45));
  CHECK(server.clientSession().messages() == kRequests);

  // Back; its requests given again as it made them.
  host.receive(kClient, {0x80});
  REQUIRE(proptest::eventually([&] { return server.isClientConnected(); }));
  host.clearSent();
  server.clearNotices();
  CHECK(server.replayClientSession(server.clientSession(), true) == kRequests.size());
  CHECK(server.getFlowRateRequestType() == 3);
  CHECK(server.getApplicationRateRequestType() == 3);
  CHECK(server.getCompressedLocationStatusRequestType() == 3);
  CHECK(server.getAngularRateRequestType() == 2);
  CHECK(server.getPwmProfileRequestType() == 3);
  CHECK(server.isPeriodic(kClient, 0x1D));
  // The application is told as at the first requests (the PWM profile's posts nothing).
  CHECK(server.noticesOf(Server::NotifyFlowRateReq).size() == 1);
  CHECK(server.noticesOf(Server::NotifyCompressedNozzleLocationStateReq).size() == 1);
  // Every flow rate goes out again; the location status, unchanged, at its period from now on.
  server.setFlowRate(77);
  server.setFlowRate(78);
  CHECK(host.waitForCount(kClient, 0x1F, 2));
  server.setLocationStatus(6, kLocations);
  CHECK(host.waitForCount(kClient, 0x45, 1));
  CHECK(server.isPeriodic(kClient, 0x45));
  CHECK(server.sessionChanges() == kRequests.size());  // nothing new
}

TEST_CASE("A session given to a new server sets it up as the client did except for what the client sent since") {
  TFakeHost host;
  addPeers(host);
  TClientSession kept;
  {
    TRecordingServer before(host);
    before.setCapabilities(240, 20, 0x82);
    REQUIRE(connectClient(host, before));
    for (const Bytes& m : kSetUp) host.receive(kClient, m);
    host.receive(kClient, {0x60, 3});
    REQUIRE(drain(host, before));
    kept = before.clientSession();
  }
  REQUIRE(kept.messages().size() == kSetUp.size() + 1);

  TRecordingServer after(host);
  after.setCapabilities(240, 20, 0x82);
  // Without its client nothing is given.
  CHECK(after.replayClientSession(kept, false) == 0);
  REQUIRE(connectClient(host, after));
  host.receive(kClient, {0x13, 0x02, 0x58});  // the client's own newer PWM
  REQUIRE(drain(host, after));
  after.clearNotices();
  CHECK(after.replayClientSession(kept, false) == kept.messages().size() - 1);
  CHECK(after.getRxMaxNumberOfLocations() == 6);
  CHECK(after.getTargetOperatingMode() == 2);
  CHECK(after.getTargetPwm() == 600);
  CHECK(after.getExtBoomStatus().get(0));
  CHECK_FALSE(after.getExtBoomStatus().get(3));
  CHECK(after.getFlowRateRequestType() == 3);
  CHECK(after.noticesOf(Server::NotifyBoomConfig).size() == 1);
  CHECK(after.noticesOf(Server::NotifyOperatingMode).size() == 1);
  CHECK(after.noticesOf(Server::NotifyTargetDutyCycle).empty());
  // The boom configuration had its answer when the client sent it.
  CHECK(sentData(host, kClient, 0x42).empty());
  // Its session is the client's again, with the newer PWM.
  CHECK(after.clientSession() == noted({{0x13, 0x02, 0x58}, kSetUp[0], kSetUp[1], kSetUp[3], {0x60, 3}}));
}

}  // TEST_SUITE
