// The OEM2 transport: which peers' messages reach the subclass, which destinations it may send
// to, and the periodic transmissions by message id and destination (one timer each, restarted,
// cancelled, stopped with the object).
#include <doctest/doctest.h>

#include <atomic>
#include <map>
#include <memory>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2Common.h"
#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

using namespace oem2test;
using IsoFriendly::Common;

namespace {

// Counts what the transport hands over; the orders go into a shared record that outlives it.
struct TOrders {
  std::mutex lock;
  std::map<std::pair<uint16_t, uint8_t>, int> counts;
  int count(uint16_t destination, uint8_t id) {
    std::lock_guard<std::mutex> guard(lock);
    return counts[{destination, id}];
  }
};

class TProbe : public Common {
public:
  TProbe(TFakeHost& host, std::shared_ptr<TOrders> orders) : Common("probe", &host), m_orders(std::move(orders)) {
    start();
  }
  ~TProbe() override { shutdown(); }

  void receiveMsg(const TIsoPg& pg) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.push_back(pg);
  }
  bool transmitMsg(const TTxMsg& order) override {
    std::lock_guard<std::mutex> guard(m_orders->lock);
    ++m_orders->counts[{order.destination, order.messageId}];
    return true;
  }
  bool validateDestination(uint16_t, const TIsoName&) override { return acceptDestination; }
  bool validateSource(uint16_t, const TIsoName&) override { return acceptSource; }

  std::vector<TIsoPg> received() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
  }

  std::atomic<bool> acceptSource{false};
  std::atomic<bool> acceptDestination{false};

private:
  std::shared_ptr<TOrders> m_orders;
  std::mutex m_lock;
  std::vector<TIsoPg> m_received;
};

// A subclass still building its own part while a message already waits for it.
class TSlowProbe : public Common {
public:
  explicit TSlowProbe(TFakeHost& host) : Common("slow", &host) {
    host.receive(kSecondMaker, {0x42});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    built = true;
  }
  ~TSlowProbe() override { shutdown(); }
  void receiveMsg(const TIsoPg&) override {
    if (!built) early = true;
    ++received;
  }

  std::atomic<bool> built{false};
  std::atomic<bool> early{false};
  std::atomic<int> received{0};
};

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("No message reaches the subclass before the whole object is built and started") {
  TFakeHost host;
  addPeers(host);
  TSlowProbe probe(host);
  CHECK(probe.received == 0);
  probe.start();
  REQUIRE(proptest::eventually([&] { return probe.received == 1; }));
  CHECK_FALSE(probe.early);
  probe.start();  // a second start changes nothing
  probe.shutdown();
  probe.start();  // nor one after the stop
  host.receive(kSecondMaker, {0x43});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CHECK(probe.received == 1);
}

TEST_CASE("Messages reach the subclass from the maker's peers and from others only when addressed and accepted") {
  struct Row {
    const char* what;
    uint16_t source;
    uint16_t destination;
    bool subclassAccepts;
    uint8_t status;
    uint32_t pgn;
    bool delivered;
  };
  const Row rows[] = {
      {"maker, global, subclass refuses", kSecondMaker, kGlobal, false, 0, 0xEF00, true},
      {"maker, addressed, subclass refuses", kSecondMaker, 1, false, 0, 0xEF00, true},
      {"foreign, global, subclass accepts", kForeign, kGlobal, true, 0, 0xEF00, false},
      {"foreign, addressed, subclass accepts", kForeign, 1, true, 0, 0xEF00, true},
      {"foreign, addressed, subclass refuses", kForeign, 1, false, 0, 0xEF00, false},
      {"handle without a NAME", 0x55, 1, false, 0, 0xEF00, false},
      {"a transmit report", kSecondMaker, 1, false, 2, 0xEF00, false},
      {"another PGN", kSecondMaker, 1, false, 0, 0xEA00, false},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TFakeHost host;
    addPeers(host);
    TProbe probe(host, std::make_shared<TOrders>());
    probe.acceptSource = row.subclassAccepts;
    REQUIRE(host.rxQueue != nullptr);
    host.rxQueue->push(TIsoPg(row.pgn, {0x42, 1}, row.source, row.destination, row.status));
    host.receive(kSecondMaker, {0x99});  // a marker that always passes, behind the row's message
    REQUIRE(proptest::eventually([&] { return !probe.received().empty() && probe.received().back().data[0] == 0x99; }));
    CHECK(probe.received().size() == (row.delivered ? 2u : 1u));
  }
}

TEST_CASE("sendMessage sends to all always and to a foreign destination only when the subclass accepts it") {
  TFakeHost host;
  addPeers(host);
  TProbe probe(host, std::make_shared<TOrders>());
  CHECK(probe.sendMessage(kGlobal, {0x10, 2}));
  CHECK(probe.sendMessage(kSecondMaker, {0x10, 3}));
  CHECK_FALSE(probe.sendMessage(kForeign, {0x10, 4}));
  CHECK_FALSE(probe.sendMessage(0x55, {0x10, 5}));
  probe.acceptDestination = true;
  CHECK(probe.sendMessage(kForeign, {0x10, 6}));
  host.failSends = true;
  CHECK_FALSE(probe.sendMessage(kGlobal, {0x10, 7}));

  REQUIRE(host.sent.size() == 3);
  const TIsoPg& pg = host.sent[0].pg;
  CHECK(pg.pgn == 0xEF00);
  CHECK(pg.priority == 6);
  CHECK(pg.status == 0);
  CHECK(pg.data == Bytes{0x10, 2});
  CHECK(host.sent[1].pg.destination == kSecondMaker);
  CHECK(host.sent[2].pg.destination == kForeign);
}

TEST_CASE("A periodic request transmits at once and then per interval with one timer per id and destination") {
  TFakeHost host;
  auto orders = std::make_shared<TOrders>();
  TProbe probe(host, orders);
  probe.requestPeriodic(kClient, 0x10, 60);
  CHECK(orders->count(kClient, 0x10) == 1);  // at once, on this thread
  REQUIRE(proptest::eventually([&] { return orders->count(kClient, 0x10) >= 4; }));

  // Again with another interval: still one entry, its timer restarted.
  probe.requestPeriodic(kClient, 0x10, 5000);
  CHECK(probe.periodicDestinations(0x10) == std::vector<uint16_t>{kClient});
  CHECK(probe.isPeriodic(kClient, 0x10));
  const int afterRestart = orders->count(kClient, 0x10);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(orders->count(kClient, 0x10) == afterRestart);

  // A second destination of the same id runs on its own.
  probe.requestPeriodic(kSecondMaker, 0x10, 50);
  REQUIRE(proptest::eventually([&] { return orders->count(kSecondMaker, 0x10) >= 3; }));
  CHECK(probe.periodicDestinations(0x10).size() == 2);

  // Cancelling sends nothing more; cancelling what was never asked for says so.
  probe.requestPeriodic(kSecondMaker, 0x10, 0);
  CHECK_FALSE(probe.isPeriodic(kSecondMaker, 0x10));
  const int cancelled = orders->count(kSecondMaker, 0x10);
  CHECK_FALSE(probe.handleRequest(kSecondMaker, 0x12, Common::kRequestOff, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CHECK(orders->count(kSecondMaker, 0x10) == cancelled);
  CHECK(probe.periodicDestinations(0x12).empty());
  CHECK(probe.isPeriodic(kClient, 0x10));
}

TEST_CASE("Deleting the transport with periodic requests running stops them") {
  TFakeHost host;
  auto orders = std::make_shared<TOrders>();
  {
    TProbe probe(host, orders);
    for (uint8_t id = 0x10; id < 0x18; ++id) probe.requestPeriodic(kClient, id, 10);
    REQUIRE(proptest::eventually([&] { return orders->count(kClient, 0x17) >= 3; }));
  }
  CHECK(host.rxQueue == nullptr);  // the receive registration went with it
  const int total = orders->count(kClient, 0x10) + orders->count(kClient, 0x17);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(orders->count(kClient, 0x10) + orders->count(kClient, 0x17) == total);
}

}
