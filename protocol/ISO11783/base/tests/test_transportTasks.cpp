// The transport tasks: forty transmit sessions at once, one session per peer and protocol,
// replies routed to the sending and receiving sides, and time-outs through the tasks' waits.
#include <doctest/doctest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "protocol/ISO11783/base/src/transport/transportTasks.h"
#include "protocol/ISO11783/base/tests/linkTestPorts.h"
#include "protocol/ISO11783/base/tests/tpFakeIo.h"

namespace {

class TRecordingHost : public TTransportHost {
public:
  ~TRecordingHost() override {
    for (IsoMsgHandle m : released) isoMsgFree(m);
    for (IsoMsgHandle m : delivered) isoMsgFree(m);
  }
  bool sendFrame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint8_t length,
                 const uint8_t* data) override {
    std::lock_guard<std::mutex> lock(m_lock);
    TSentFrame f{priority, pgn, destination, source, length, {}, delivered.size()};
    std::memcpy(f.data, data, 8);
    frames.push_back(f);
    return true;
  }
  void deliver(IsoMsgHandle message) override {
    std::lock_guard<std::mutex> lock(m_lock);
    delivered.push_back(message);
  }
  // Transfers are kept for the test; the frames the receive task is done with are freed.
  void release(IsoMsgHandle message) override {
    if (isoMsg(message)->length <= 8) {
      isoMsgFree(message);
      return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    released.push_back(message);
  }
  uint32_t packetsPerCts(bool etp) override { return etp ? 128 : 16; }
  int32_t nowMs() override { return rtkTimeMs(); }
  void sleepMs(int32_t ms) override { rtkDelay(ms); }

  // Request-to-send frames so far, by destination.
  std::vector<uint8_t> rtsDestinations() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<uint8_t> out;
    for (const TSentFrame& f : frames) {
      if (f.pgn == ISO_PGN_TP_CM && f.data[0] == TP_CM_RTS) out.push_back(f.destination);
    }
    return out;
  }
  // Connection-management frames sent with that control byte.
  size_t controls(uint8_t control) {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t n = 0;
    for (const TSentFrame& f : frames) {
      if ((f.pgn == ISO_PGN_TP_CM || f.pgn == ISO_PGN_ETP_CM) && f.data[0] == control) ++n;
    }
    return n;
  }
  size_t deliveredCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return delivered.size();
  }
  size_t releasedCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return released.size();
  }
  std::vector<uint8_t> releasedStatus() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<uint8_t> out;
    for (IsoMsgHandle m : released) out.push_back(isoMsg(m)->status);
    return out;
  }

  std::vector<TSentFrame> frames;
  std::vector<IsoMsgHandle> delivered;
  std::vector<IsoMsgHandle> released;

private:
  std::mutex m_lock;
};

// A connection-management frame from the bus as the receive task hands it on.
IsoMsgHandle fromBus(uint16_t control, uint8_t source, uint8_t destination, uint32_t size, uint32_t packets,
                     uint32_t next, uint32_t pgn) {
  IsoMsgHandle h = isoMsgAlloc(8, 0);
  IsoMsg* m = isoMsg(h);
  m->pgn = tpCmBuild(control, size, packets, next, pgn, 1, m->payload);
  m->source = source;
  m->destination = destination;
  m->priority = 6;
  return h;
}

constexpr uint8_t kUs = 0x26;
constexpr uint32_t kPgn = 0xE900;

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("forty transfers run at once and the forty-first waits for a free session and silent receivers time out") {
  TRecordingHost host;
  TTransport transport(host, 21);
  for (uint8_t d = 0; d < 41; ++d) CHECK(transport.send(tpMessage(100, kPgn, kUs, static_cast<uint8_t>(0x40 + d), 1)));
  CHECK(waitFor([&] { return host.rtsDestinations().size() == 40; }));
  std::vector<uint8_t> rts = host.rtsDestinations();
  CHECK(std::find(rts.begin(), rts.end(), 0x40 + 40) == rts.end());
  // One receiver aborts: its session is free for the waiting transfer.
  transport.datalinkRouteCm(fromBus(TP_CM_ABORT, 0x40, kUs, 0, 0, 0, kPgn), false);
  CHECK(waitFor([&] { return host.rtsDestinations().size() == 41; }));
  CHECK(host.rtsDestinations().back() == 0x40 + 40);
  CHECK(waitFor([&] { return host.releasedCount() == 41; }, 4000));
  const std::vector<uint8_t> status = host.releasedStatus();
  CHECK(status.front() == ISOMSG_ABORTED);
  CHECK(std::count(status.begin(), status.end(), ISOMSG_TIMED_OUT) == 40);
  transport.stop();
}

TEST_CASE("messages to one peer go one after the other in its session and replies reach the sender") {
  TRecordingHost host;
  TTransport transport(host, 21);
  transport.send(tpMessage(9, kPgn, kUs, 0x80, 1));
  transport.send(tpMessage(9, kPgn + 0x100, kUs, 0x80, 1));
  CHECK(waitFor([&] { return host.rtsDestinations().size() == 1; }));
  rtkDelay(20);
  CHECK(host.rtsDestinations().size() == 1);
  transport.datalinkRouteCm(fromBus(TP_CM_CTS, 0x80, kUs, 0, 2, 1, kPgn), false);
  transport.datalinkRouteCm(fromBus(TP_CM_EOMA, 0x80, kUs, 9, 2, 0, kPgn), false);
  CHECK(waitFor([&] { return host.rtsDestinations().size() == 2; }));
  CHECK(waitFor([&] { return host.releasedCount() == 1; }));
  CHECK(host.releasedStatus()[0] == ISOMSG_CONFIRM);
  // A reply nobody waits for, an unknown control and a reply from another peer are dropped.
  const uint16_t used = isoMsgPoolUsed();
  transport.datalinkRouteCm(fromBus(TP_CM_CTS, 0x81, kUs, 0, 2, 1, kPgn), false);
  transport.datalinkRouteCm(fromBus(TP_CM_EOMA, 0x80, kUs, 9, 2, 0, kPgn + 0x100), true);
  IsoMsgHandle odd = fromBus(TP_CM_CTS, 0x80, kUs, 0, 2, 1, kPgn);
  isoMsgData(odd)[0] = 0x42;
  transport.datalinkRouteCm(odd, false);
  CHECK(isoMsgPoolUsed() == used);
  transport.stop();
  // The transfer still open when the tasks stop is given up.
  CHECK(host.releasedCount() == 1);
}

TEST_CASE("an RTS from the bus reaches the receive sessions and stopping frees what is left") {
  const uint16_t used = isoMsgPoolUsed();
  {
    TRecordingHost host;
    TTransport transport(host, 21);
    transport.datalinkRouteCm(fromBus(TP_CM_RTS, 0x80, kUs, 9, 2, 0, kPgn), false);
    CHECK(waitFor([&] { return host.controls(TP_CM_CTS) == 1; }));
    for (uint8_t p = 1; p <= 2; ++p) {
      IsoMsgHandle packet = isoMsgAlloc(8, 0);
      IsoMsg* m = isoMsg(packet);
      m->pgn = ISO_PGN_TP_DT;
      m->source = 0x80;
      m->destination = kUs;
      m->payload[0] = p;
      for (int i = 1; i < 8; ++i) m->payload[i] = static_cast<uint8_t>(p * 10 + i);
      transport.putData(packet);
    }
    CHECK(waitFor([&] { return host.controls(TP_CM_EOMA) == 1; }));
    // The session acknowledges before it hands the message on, so the delivery may come a
    // moment after the EOMA.
    CHECK(waitFor([&] { return host.deliveredCount() >= 1; }));
    CHECK(host.deliveredCount() == 1);
    // A transfer under way and messages still queued when the tasks stop are all freed.
    transport.datalinkRouteCm(fromBus(ETP_CM_RTS, 0x81, kUs, 5000, 0, 0, kPgn), true);
    transport.send(tpMessage(3000, kPgn, kUs, 0x82, 1));
    CHECK(waitFor([&] { return host.controls(ETP_CM_CTS) == 1 && host.controls(ETP_CM_RTS) == 1; }));
    transport.stop();
  }
  CHECK(isoMsgPoolUsed() == used);
}

}  // TEST_SUITE
