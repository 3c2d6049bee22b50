// The data link on a port the test feeds: routing by destination, the level-0 probe, single
// frames out with their confirmations (also from the mailbox writer's own thread), the release
// step and the bus watchdog.
#include <doctest/doctest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/datalink/datalinkCore.h"
#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "protocol/ISO11783/base/tests/linkTestPorts.h"

namespace {

struct TLinkFixture {
  explicit TLinkFixture(TDataLinkTiming timing = TDataLinkTiming())
      : link(port, boxes.transmit, boxes.confirmation, boxes.receive, 21, timing) {}
  ~TLinkFixture() { link.stop(); }
  TScriptedLinkPort port;
  TLinkMailboxes boxes;
  TDataLink link;
};

// A port whose write of an end-of-message acknowledgement runs a hook before it returns: the
// receive-session task is held there, as a slow one would be just after its acknowledgement.
class TAckHookPort : public TScriptedLinkPort {
public:
  bool write(const CanFrame& frame) override {
    const bool sent = TScriptedLinkPort::write(frame);
    if (((frame.id >> 8) & 0xFF00) == ISO_PGN_TP_CM && frame.data[0] == TP_CM_EOMA && onAck) onAck();
    return sent;
  }
  std::function<void()> onAck;
};

// The 8 data bytes of a TP data packet from a counting pattern.
std::vector<uint8_t> packet(uint8_t sequence) {
  std::vector<uint8_t> data(8);
  data[0] = sequence;
  for (uint8_t i = 1; i < 8; ++i) data[i] = static_cast<uint8_t>(sequence * 7 + i);
  return data;
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("a single frame never overtakes the transfer its sender completed just before however slow the transport is") {
  TAckHookPort port;
  TLinkMailboxes boxes;
  TDataLink link(port, boxes.transmit, boxes.confirmation, boxes.receive, 21);
  link.addAddress(0x26);
  // While the receive sessions are held after the acknowledgement of 0x80's pool, 0x80 sends
  // End of Object Pool at once, 0x82 a whole BAM and then a single frame, and 0x81 a frame of
  // its own; the receive task reads them all meanwhile.
  bool arrivedMeanwhile = false;
  std::atomic<bool> held{false};
  port.onAck = [&] {
    if (held) return;
    const int16_t before = rtkMailboxCount(&boxes.receive);
    port.receive(0x18E72680, {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    port.receive(0x1CECFF82, {TP_CM_BAM, 14, 0, 2, 0xFF, 0xCA, 0xFE, 0x00});
    port.receive(0x1CEBFF82, packet(1));
    port.receive(0x1CEBFF82, packet(2));
    port.receive(0x18FECA82, {0xB2});
    port.receive(0x18FECA81, {0x81});
    // 0x81 waits for nobody.
    arrivedMeanwhile = waitFor([&] { return rtkMailboxCount(&boxes.receive) > before; });
    // Whatever else would go past the held transfers has time to do so.
    waitFor([&] { return rtkMailboxCount(&boxes.receive) > before + 1; }, 300);
    held = true;
  };
  // 0x80 sends an object pool of 14 bytes by TP.
  port.receive(0x1CEC2680, {TP_CM_RTS, 14, 0, 2, 0xFF, 0x00, 0xE7, 0x00});
  REQUIRE(port.written(1).size() == 1);
  std::vector<uint8_t> first = packet(1);
  first[1] = 0x11;
  port.receive(0x1CEB2680, first);
  // Its in-progress report is up before the last packet comes.
  REQUIRE(waitFor([&] { return rtkMailboxCount(&boxes.receive) == 1; }));
  port.receive(0x1CEB2680, packet(2));
  REQUIRE(waitFor([&] { return held.load(); }, 6000));

  std::vector<IsoMsgHandle> up;
  while (IsoMsgHandle m = nextMessage(boxes.receive, 500)) up.push_back(m);
  link.stop();
  CHECK(arrivedMeanwhile);
  // Each source's messages in the order their frames came.
  std::vector<std::string> from80, from82;
  for (IsoMsgHandle m : up) {
    const IsoMsg* r = isoMsg(m);
    const std::string what = r->status == ISOMSG_PROGRESS ? "report" : std::to_string(r->length) + " bytes";
    if (r->source == 0x80) from80.push_back(what);
    if (r->source == 0x82) from82.push_back(what);
  }
  REQUIRE(up.size() == 7);
  CHECK(from80 == std::vector<std::string>{"report", "report", "14 bytes", "8 bytes"});
  CHECK(from82 == std::vector<std::string>{"14 bytes", "1 bytes"});
  for (IsoMsgHandle m : up) isoMsgFree(m);
}

TEST_CASE("frames are taken for accepted destinations only and become messages") {
  TLinkFixture f;
  f.port.receive(0x18EA2680, {0x00, 0xEE, 0x00});   // request to 0x26: not accepted yet
  f.port.receive(0x18FECA80, {1, 2, 3, 4, 5, 6, 7, 8});  // to all
  IsoMsgHandle m = nextMessage(f.boxes.receive);
  REQUIRE(m != nullptr);
  CHECK((isoMsg(m)->pgn == 0xFECA && isoMsg(m)->destination == 0xFF && isoMsg(m)->source == 0x80));
  CHECK((isoMsg(m)->priority == 6 && isoMsg(m)->length == 8 && isoMsgData(m)[7] == 8));
  isoMsgFree(m);

  CHECK_FALSE(f.link.addAddress(254));
  CHECK(f.link.addAddress(0x26));
  f.port.receive(0x0CEA2680, {0x00, 0xEE, 0x00});
  f.port.receive(0x726, {1, 2}, false);  // a standard frame is no ISO 11783 message
  f.port.receive(0x18EA2780, {0x00, 0xEE, 0x00});  // to 0x27
  f.port.receive(0x18FECA81, {9});
  m = nextMessage(f.boxes.receive);
  REQUIRE(m != nullptr);
  CHECK((isoMsg(m)->pgn == 0xEA00 && isoMsg(m)->destination == 0x26 && isoMsg(m)->priority == 3));
  CHECK((isoMsg(m)->length == 3 && isoMsgData(m)[1] == 0xEE));
  isoMsgFree(m);
  m = nextMessage(f.boxes.receive);
  REQUIRE(m != nullptr);
  CHECK(isoMsg(m)->source == 0x81);
  isoMsgFree(m);

  CHECK(f.link.removeAddress(0x26));
  f.port.receive(0x18EA2680, {0x00, 0xEE, 0x00});
  CHECK(nextMessage(f.boxes.receive, 100) == nullptr);
  CHECK(f.link.counts().received == 3);
}

TEST_CASE("a level-0 probe is answered at once and a level-1 probe is stamped and passed on") {
  TLinkFixture f;
  f.link.addAddress(0x26);
  f.port.receive(0x18EF2680, {0xFE, 0x00, 0x5A, 0, 0, 0, 0, 0});
  std::vector<CanFrame> out = f.port.written(1);
  REQUIRE(out.size() == 1);
  CHECK((out[0].id == 0x00EF8026 && out[0].extended == 1 && out[0].length == 7));
  CHECK((out[0].data[0] == 0xFF && out[0].data[1] == 0x00 && out[0].data[2] == 0x5A));
  CHECK(isoProbeTime(out[0].data) < 1000000);  // microseconds it stayed inside
  CHECK(nextMessage(f.boxes.receive, 50) == nullptr);

  const uint32_t before = rtkTimeUs();
  f.port.receive(0x18EF2680, {0xFE, 0x01, 0x5A});
  IsoMsgHandle m = nextMessage(f.boxes.receive);
  REQUIRE(m != nullptr);
  CHECK((isoMsg(m)->length == 7 && isoMsgData(m)[0] == 0xFE && isoMsgData(m)[1] == 1));
  CHECK(isoProbeTime(isoMsgData(m)) - before < 1000000);
  // Its reply on the way out carries the time since that stamp.
  CHECK(isoMsgTurnProbe(1, m));
  f.port.clearWritten();
  rtkMailboxPut(&f.boxes.transmit, m);
  out = f.port.written(1);
  REQUIRE(out.size() == 1);
  CHECK((out[0].id == 0x18EF8026 && out[0].data[0] == 0xFF));
  CHECK(isoProbeTime(out[0].data) < 1000000);

  // A probe to all is dropped.
  f.port.clearWritten();
  f.port.receive(0x18EFFF80, {0xFE, 0x00});
  f.port.receive(0x18EFFF80, {0xFE, 0x01});
  CHECK(nextMessage(f.boxes.receive, 100) == nullptr);
  CHECK(f.port.written(1, 100).empty());
}

TEST_CASE("single frames go out with their identifier and are confirmed by what really happened") {
  TLinkFixture f;
  rtkMailboxPut(&f.boxes.transmit, outgoing(0xEA00, 0x26, 0x80, {0x00, 0xEE, 0x00}, ISOMSG_CONFIRM));
  rtkMailboxPut(&f.boxes.transmit, outgoing(0xFECA, 0x26, 0x80, {1, 2, 3, 4, 5, 6, 7, 8}, ISOMSG_NO_REPORT, 3));
  const std::vector<CanFrame> out = f.port.written(2);
  REQUIRE(out.size() == 2);
  CHECK((out[0].id == 0x18EA8026 && out[0].length == 3 && out[0].data[1] == 0xEE));
  CHECK((out[1].id == 0x0CFECA26 && out[1].length == 8));
  IsoMsgHandle confirmed = nextMessage(f.boxes.confirmation);
  REQUIRE(confirmed != nullptr);
  CHECK((isoMsg(confirmed)->status == ISOMSG_SENT && isoMsg(confirmed)->pgn == 0xEA00));
  isoMsgFree(confirmed);
  CHECK(nextMessage(f.boxes.confirmation, 50) == nullptr);  // status 0 wanted no report

  // A frame the port could not send is never reported as sent.
  f.port.writable = false;
  rtkMailboxPut(&f.boxes.transmit, outgoing(0xEA00, 0x26, 0x80, {0x00, 0xEE, 0x00}, ISOMSG_CONFIRM));
  confirmed = nextMessage(f.boxes.confirmation);
  REQUIRE(confirmed != nullptr);
  CHECK(isoMsg(confirmed)->status == ISOMSG_TIMED_OUT);
  isoMsgFree(confirmed);
  CHECK(f.link.counts().unsent == 1);
}

TEST_CASE("the mailbox writer sends a single frame itself only while the transmit task has none of its messages left") {
  TLinkFixture f;
  uint32_t handedOver = 0;
  // Idle: the frame goes out on the caller's thread and is confirmed like any other.
  CHECK(f.link.sendIfIdle(outgoing(0xEA00, 0x26, 0x80, {0x00, 0xEE, 0x00}, ISOMSG_CONFIRM), handedOver));
  REQUIRE(f.port.written(1).size() == 1);
  IsoMsgHandle confirmed = nextMessage(f.boxes.confirmation);
  REQUIRE(confirmed != nullptr);
  CHECK(isoMsg(confirmed)->status == ISOMSG_SENT);
  isoMsgFree(confirmed);

  // The transmit task has taken a frame and is held writing it: a later frame must not pass it.
  f.port.hold(true);
  rtkMailboxPut(&f.boxes.transmit, outgoing(0xE900, 0x26, 0x80, {1}));
  ++handedOver;
  CHECK(waitFor([&] { return rtkMailboxCount(&f.boxes.transmit) == 0; }));
  IsoMsgHandle second = outgoing(0xE900, 0x26, 0x80, {2});
  CHECK_FALSE(f.link.sendIfIdle(second, handedOver));
  rtkMailboxPut(&f.boxes.transmit, second);
  ++handedOver;
  f.port.hold(false);
  const std::vector<CanFrame> out = f.port.written(3);
  REQUIRE(out.size() == 3);
  CHECK((out[1].data[0] == 1 && out[2].data[0] == 2));

  // Done with both, the writer may send again; a message longer than a frame always goes through
  // the task (the transport protocols).
  IsoMsgHandle third = outgoing(0xE900, 0x26, 0x80, {3});
  CHECK(waitFor([&] { return f.link.sendIfIdle(third, handedOver); }));
  IsoMsgHandle longer = outgoing(0xE900, 0x26, 0x80, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  CHECK_FALSE(f.link.sendIfIdle(longer, handedOver));
  isoMsgFree(longer);
  const std::vector<CanFrame> all = f.port.written(4);
  REQUIRE(all.size() == 4);
  CHECK(all[3].data[0] == 3);
}

TEST_CASE("the release step reports every result and frees what wants no report") {
  TLinkFixture f;
  const uint16_t used = isoMsgPoolUsed();
  for (uint8_t status : {0, 1, 2, 3, 4, 5}) f.link.release(outgoing(0xE900, 0x26, 0x80, {}, status));
  for (uint8_t expected : {2, 2, 3, 4}) {
    IsoMsgHandle m = nextMessage(f.boxes.confirmation);
    REQUIRE(m != nullptr);
    CHECK(isoMsg(m)->status == expected);
    isoMsgFree(m);
  }
  CHECK(nextMessage(f.boxes.confirmation, 20) == nullptr);
  CHECK(isoMsgPoolUsed() == used);
}

TEST_CASE("a silent bus is noticed and what waits to be sent is given up with status 3 until the next frame") {
  TDataLinkTiming timing;
  timing.watchdogStartMs = 150;
  timing.watchdogMs = 400;
  TLinkFixture f(timing);
  // The transmit task is held up on its first frame; three more wait in the transmit mailbox.
  f.port.hold(true);
  rtkMailboxPut(&f.boxes.transmit, outgoing(0xE900, 0x26, 0x80, {1}, ISOMSG_CONFIRM));
  CHECK(waitFor([&] { return rtkMailboxCount(&f.boxes.transmit) == 0; }));
  const uint16_t used = isoMsgPoolUsed();
  for (uint8_t status : {1, 0, 1}) rtkMailboxPut(&f.boxes.transmit, outgoing(0xE900, 0x26, 0x80, {2}, status));
  CHECK_FALSE(f.link.busSilent());
  CHECK(waitFor([&] { return f.link.busSilent(); }));
  for (int i = 0; i < 2; ++i) {
    IsoMsgHandle m = nextMessage(f.boxes.confirmation);
    REQUIRE(m != nullptr);
    CHECK((isoMsg(m)->status == ISOMSG_TIMED_OUT && isoMsgData(m)[0] == 2));
    isoMsgFree(m);
  }
  CHECK(isoMsgPoolUsed() == used);
  f.port.hold(false);
  IsoMsgHandle first = nextMessage(f.boxes.confirmation);
  REQUIRE(first != nullptr);
  CHECK(isoMsg(first)->status == ISOMSG_SENT);
  isoMsgFree(first);

  f.port.receive(0x18FECA80, {1});
  CHECK(waitFor([&] { return !f.link.busSilent(); }));
  isoMsgFree(nextMessage(f.boxes.receive));
  // After a frame the bus counts as silent only once that frame is old enough.
  const int32_t quiet = rtkTimeMs();
  CHECK(waitFor([&] { return f.link.busSilent(); }));
  CHECK(rtkTimeMsDiff(rtkTimeMs(), quiet) >= 350);

  // The four handed over are all accounted for, those given up too: the writer may send itself.
  IsoMsgHandle after = outgoing(0xE900, 0x26, 0x80, {4});
  CHECK(waitFor([&] { return f.link.sendIfIdle(after, 4); }));
}

}  // TEST_SUITE
