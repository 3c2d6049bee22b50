// The bridge's control functions as the multiplexer connection's reader thread drives them:
// messages and send reports into the receive queue and the notifications, the pending request,
// partners by NAME across address-table changes, the receive filter, and the event form.
#include <doctest/doctest.h>

#include <vector>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/muxClientCf.h"
#include "base/src/events/eventQueue.h"
#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

namespace Mux = Isobus::Mux;
using namespace DorezuDezez;

namespace {

constexpr uint32_t kPgn = 0xEF00;
constexpr uint16_t kOwn = 3;

// The own control function with its notifications recorded; no connection unless a test makes one.
class TRecordingCf : public IsobusMuxClientCf {
public:
  explicit TRecordingCf(int port = 1, uint32_t queueSize = 100) : IsobusMuxClientCf(port, "127.0.0.1", queueSize) {}
  ~TRecordingCf() override { closeSocket(false); }
  void notify(uint8_t code) override { codes.push_back(code); }
  std::vector<uint8_t> codes;

  // A received message (1003) through the reader thread's path. The PGN is accepted, so that
  // plain messages reach the no-receiver path as the bridge's own PGNs do.
  void receive(uint16_t source, uint16_t destination, std::vector<uint8_t> data, uint8_t status, uint32_t pgn = kPgn) {
    acceptPgn(pgn);
    Mux::Message m;
    m.pgn = pgn;
    m.sourceHandle = source;
    m.destinationHandle = destination;
    m.status = status;
    m.length = static_cast<uint32_t>(data.size());
    m.data = std::move(data);
    TMuxPacket* packet = Mux::makePacket(m);
    handleRxPacket(packet);
    delete packet;
  }
  // An address-table entry (1004), state 3 valid.
  void entry(uint16_t handle, uint8_t address, const TIsoName& name, uint8_t state = 3) {
    Mux::AdrTableInformation info;
    info.handle = handle;
    info.address = address;
    info.name = name;
    info.state = state;
    TMuxPacket* packet = Mux::makePacket(info);
    handleRxPacket(packet);
    delete packet;
  }
  bool filters(uint16_t source, uint8_t status) {
    Mux::Message m;
    m.pgn = kPgn;
    m.sourceHandle = source;
    m.destinationHandle = kOwn;
    m.status = status;
    m.length = 1;
    m.data = {0};
    TMuxPacket* packet = Mux::makePacket(m);
    const bool consumed = handleMessage(packet);
    delete packet;
    return consumed;
  }
};

const TIsoName kNameA(0x200C8000u, 0x1E000001u);
const TIsoName kNameB(0x200C8000u, 0x1E000002u);
const TIsoName kOther(0x200C9900u, 0x02400003u);

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("control function: plain messages and send reports give their notification codes") {
  TRecordingCf cf;
  cf.receive(7, kOwn, {0x52, 1, 2}, MuxStatusPlain);
  TIsoPg pg;
  REQUIRE(cf.receiveMessage(pg, true));
  CHECK(pg.pgn == kPgn);
  CHECK(pg.source == 7);
  CHECK(pg.destination == kOwn);
  CHECK(pg.data == std::vector<uint8_t>{0x52, 1, 2});
  CHECK_FALSE(cf.receiveMessage(pg, true));

  struct Row {
    uint8_t status;
    std::vector<uint8_t> codes;
  };
  // A report of nothing pending says nothing; a failed one and an unknown flag are reported.
  const std::vector<Row> rows = {
      {MuxStatusSent, {}},
      {MuxStatusTimedOut, {IsobusMuxClientCf::NotifyRequestFailed}},
      {MuxStatusAborted, {IsobusMuxClientCf::NotifyRequestFailed}},
      {MuxStatusConfirmWanted, {IsobusMuxClientCf::NotifyUnexpectedFlag}},
      {5, {IsobusMuxClientCf::NotifyUnexpectedFlag}},
      {200, {IsobusMuxClientCf::NotifyUnexpectedFlag}},
  };
  for (const Row& row : rows) {
    CAPTURE(int(row.status));
    cf.codes.clear();
    cf.receive(7, kOwn, {1}, row.status);
    CHECK(cf.codes == row.codes);
    CHECK_FALSE(cf.receiveMessage(pg, true));  // only plain messages are kept
  }
  cf.codes.clear();
  cf.receive(7, kOwn, {}, MuxStatusPlain);
  CHECK(cf.codes == std::vector<uint8_t>{IsobusMuxClientCf::NotifyMessageStored});
}

TEST_CASE("control function: a full receive queue drops the newest and never holds up the reader") {
  TRecordingCf cf(1, 3);
  for (uint8_t i = 0; i < 5; ++i) cf.receive(7, kOwn, {i}, MuxStatusPlain);
  CHECK(cf.droppedMessages() == 2);
  CHECK(cf.codes.size() == 3);
  for (uint8_t i = 0; i < 3; ++i) {
    TIsoPg pg;
    REQUIRE(cf.receiveMessage(pg, true));
    CHECK(pg.data == std::vector<uint8_t>{i});
  }
}

TEST_CASE("control function: the pending request is confirmed or failed by its own report only") {
  dunmeretest::RecordingServer glenrick;
  REQUIRE(glenrick.startServer(false));
  TRecordingCf cf(glenrick.getPort());
  REQUIRE(dunmeretest::waitUntil([&] { return cf.connectSocket(); }));
  cf.entry(9, 0x80, kNameA);
  REQUIRE(cf.addPartner(0, kNameA, TIsoName(0u, 0u)) == 1);
  CHECK(cf.getPartnerAddress(0) == 9);

  const std::vector<uint8_t> data{0x11, 0x22};
  CHECK(cf.sendRequestToPartner(0, 6, kPgn, 2, data.data()));
  CHECK(cf.hasPendingRequest());
  CHECK_FALSE(cf.sendRequestToPartner(0, 6, kPgn, 2, data.data()));  // one at a time
  CHECK_FALSE(cf.sendRequestToPartner(1, 6, kPgn, 2, data.data()));  // no such partner

  cf.codes.clear();
  cf.receive(cf.getCfHandle(), 9, {0x11, 0x23}, MuxStatusSent);  // other data: not ours
  cf.receive(cf.getCfHandle(), 8, {0x11, 0x22}, MuxStatusSent);  // other destination
  CHECK(cf.codes.empty());
  CHECK(cf.hasPendingRequest());
  cf.receive(cf.getCfHandle(), 9, {0x11, 0x22}, MuxStatusSent);
  CHECK(cf.codes == std::vector<uint8_t>{IsobusMuxClientCf::NotifyRequestConfirmed});
  CHECK_FALSE(cf.hasPendingRequest());

  REQUIRE(cf.sendRequestToPartner(0, 6, kPgn, 2, data.data()));
  cf.codes.clear();
  cf.receive(cf.getCfHandle(), 9, {0x11, 0x22}, MuxStatusTimedOut);
  CHECK(cf.codes == std::vector<uint8_t>{IsobusMuxClientCf::NotifyRequestFailed});
  CHECK_FALSE(cf.hasPendingRequest());
}

TEST_CASE("control function: partners by NAME and mask follow the address table") {
  TRecordingCf cf;
  // With no partner a table change says nothing, and the filter, off as the bridge leaves it,
  // consumes nothing.
  cf.entry(4, 0x80, kNameA);
  CHECK(cf.codes.empty());
  CHECK_FALSE(cf.filters(4, MuxStatusPlain));
  CHECK_FALSE(cf.filters(7, MuxStatusPlain));

  // Without a mask only the equal NAME matches; with one, NAMEs equal in the masked bits.
  CHECK(cf.addPartner(0, kNameB, TIsoName(0u, 0u)) == 0);
  CHECK(cf.getPartnerAddress(0) == IsoHandle::kNone);
  CHECK(cf.addPartner(1, kNameB, TIsoName(0xFFFFFFFFu, 0xFFE00000u)) == 1);  // manufacturer and upper half
  CHECK(cf.getPartnerAddress(1) == 4);
  CHECK(cf.codes == std::vector<uint8_t>{IsobusMuxClientCf::NotifyPartnerChanged});
  CHECK(cf.getPartnerMatches(5, nullptr) == 0);
  CHECK(cf.getPartnerAddress(5) == IsoHandle::kNone);

  // The exact NAME appears: partner 0 gets it; partner 1 keeps its handle, still a match.
  cf.codes.clear();
  cf.entry(2, 0x81, kNameB);
  CHECK(cf.getPartnerAddress(0) == 2);
  CHECK(cf.getPartnerAddress(1) == 4);
  std::vector<TIsoName> matches;
  CHECK(cf.getPartnerMatches(1, &matches) == 2);
  CHECK(cf.codes == std::vector<uint8_t>{IsobusMuxClientCf::NotifyPartnerChanged});
  CHECK(cf.getPartnerEntry(0).getAddress() == 0x81);

  // The filter consumes plain messages from no partner only.
  cf.partnerFilterActive = true;
  CHECK(cf.filters(7, MuxStatusPlain));
  CHECK_FALSE(cf.filters(2, MuxStatusPlain));
  CHECK_FALSE(cf.filters(7, MuxStatusSent));

  // Partner 1's handle goes invalid: it moves to the other match.
  cf.codes.clear();
  cf.entry(4, 254, kNameA, 0);
  CHECK(cf.getPartnerAddress(1) == 2);
  CHECK(cf.codes == std::vector<uint8_t>{IsobusMuxClientCf::NotifyPartnerChanged});
  cf.entry(9, 0x90, kOther);  // no partner's business
  CHECK(cf.codes.size() == 1);
}

TEST_CASE("control function in event form: each code is queued and event 44 posted with the own handle") {
  eventClearAll();
  static std::vector<std::pair<uint32_t, uint32_t>> seen;
  seen.clear();
  eventSetHandler([](uint32_t event, uint32_t parameter) { seen.emplace_back(event, parameter); });
  {
    DorezuDezez::IsobusMuxClientCf_VLevents cf(1, "127.0.0.1", EV_ISOBUS_MUX_CLIENT_NOTIFICATION, 0);
    Mux::Message m;
    m.pgn = 0xEA00;
    m.sourceHandle = 5;
    m.destinationHandle = 6;
    m.status = MuxStatusTimedOut;
    TMuxPacket* packet = Mux::makePacket(m);
    cf.handleRxPacket(packet);
    delete packet;
    CHECK(cf.popNotification() == IsobusMuxClientCf::NotifyRequestFailed);
    CHECK(cf.popNotification() == 0);
    eventDispatch();
  }
  eventSetHandler(nullptr);
  REQUIRE(seen.size() == 1);
  CHECK(seen[0].first == EV_ISOBUS_MUX_CLIENT_NOTIFICATION);
  CHECK(seen[0].second == IsoHandle::kNone);  // not registered: the own handle is still none
}

}  // TEST_SUITE
