// The nozzle driver's reception without threads: numbering, module records, errors, the probe,
// supervision, information records with offsets and the firmware check.
#include <doctest/doctest.h>

#include <algorithm>

#include "controller/boom/src/driver/nozzleChain.h"

using namespace Ardmoor;
using namespace Ardmoor::NozzleProtocol;

namespace {

TChainActions rx(NozzleChain& chain, int source, std::initializer_list<uint8_t> bytes) {
  TReply reply;
  reply.source = static_cast<uint8_t>(source);
  reply.code = *bytes.begin();
  for (uint8_t b : bytes) reply.data[reply.dlc++] = b;
  TChainActions actions;
  chain.handleReply(reply, actions);
  if (actions.firmwareCheck) chain.firmwareCheck(actions, {});
  return actions;
}

bool printed(const TChainActions& actions, const std::string& text) {
  return std::any_of(actions.out.begin(), actions.out.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Modules of `nodes` nodes each, numbered in chain order, the last one reporting the bus end.
void number(NozzleChain& chain, std::initializer_list<int> nodes) {
  int address = 1;
  int module = 1;
  const int total = [&] { int t = 0; for (int n : nodes) t += n; return t; }();
  for (int count : nodes) {
    for (int i = 0; i < count; ++i, ++address) {
      rx(chain, address, {5, static_cast<uint8_t>(address == total ? 1 : 0), static_cast<uint8_t>(module)});
    }
    ++module;
  }
}

void report(NozzleChain& chain, int module, int first, int type, TVersion appl, TVersion boot = TVersion(3, 0, 0)) {
  const uint8_t m = static_cast<uint8_t>(module);
  rx(chain, first, {16, boot.major(), boot.minor(), static_cast<uint8_t>(boot.letter()), 7, m});
  rx(chain, first, {15, m, 0});
  rx(chain, first, {6, static_cast<uint8_t>(type), m});
  rx(chain, first, {4, appl.major(), appl.minor(), static_cast<uint8_t>(appl.letter()), 7, m});
}

std::map<int, THexfileInfo> files(TVersion type1, uint32_t size = 100000) {
  THexfileInfo info;
  info.version = type1;
  info.size = size;
  info.fileName = "tarbeck.APPL-Ver-2_06.hex";
  info.folder = "/hex";
  return {{1, info}, {2, info}};
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("numbering: bus end from the first node ends it at once") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    TChainActions actions = rx(chain, 1, {5, 1, 1});
    CHECK(actions.tasks == std::vector<int>{12, 7});
    CHECK(chain.busEndSeen);
    CHECK(chain.lastNode == 1);
    CHECK(chain.lastModule == 1);
    CHECK(printed(actions, "PulsaraDriverRx: ImHere: busEnd: sourceAddress: 1"));
    CHECK(chain.modules.modules.size() == 1);
  }

  TEST_CASE("numbering: each node asks for the next number and keeps its module's first node") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    CHECK(rx(chain, 1, {5, 0, 1}).tasks == std::vector<int>{13});
    CHECK(rx(chain, 2, {5, 0, 1}).newTimers.empty());
    CHECK(chain.modules.modules.at(1).firstNode == 1);
    CHECK(chain.modules.modules.at(1).nodes.size() == 2);
    CHECK(chain.numberingSeen);
    CHECK_FALSE(chain.busEndSeen);
    // A reply 5 naming module 0 numbers the node but makes no module of it.
    rx(chain, 3, {5, 0, 0});
    CHECK(chain.modules.modules.size() == 1);
  }

  TEST_CASE("module replies count only from the module's first node") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    number(chain, {2});
    rx(chain, 2, {4, 9, 9, 0, 7, 1});  // second node: ignored
    CHECK_FALSE(chain.modules.modules.at(1).applicationVersion.isValid());
    rx(chain, 1, {4, 2, 5, 'b', 7, 1});
    CHECK(chain.modules.modules.at(1).applicationVersion == TVersion(2, 5, 'b'));
    rx(chain, 1, {8, 1, 1});
    CHECK(chain.modules.modules.at(1).driversPerLocation == 2);
    // An unknown module never gets an entry from a look-up.
    rx(chain, 1, {6, 1, 9});
    rx(chain, 1, {8, 0, 9});
    CHECK(chain.modules.modules.count(9) == 0);
  }

  TEST_CASE("error reports: codes per type and duplicates and invalid reports") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    number(chain, {2});
    rx(chain, 1, {14, 1, 1, 0});
    rx(chain, 2, {14, 1, 2, 0});
    TChainActions actions = rx(chain, 1, {7, 4, 1, 0, 0, 0, 0x00, 0x0C});
    CHECK(actions.notifications == 1);
    PulsaraError error = chain.modules.popError();
    CHECK(error.code == 8);
    CHECK(error.value == 1200);
    CHECK(error.kind == 1);
    CHECK(error.module == 1);
    CHECK(rx(chain, 1, {7, 4, 1, 0, 0, 0, 0x00, 0x0C}).notifications == 0);  // same code again: nothing
    actions = rx(chain, 2, {7, 6, 1, 2, 3, 4, 0x00, 0x05});
    error = chain.modules.popError();
    CHECK(error.code == 2);
    CHECK(error.driver == 2);
    CHECK(error.detail1 == 3);
    CHECK(error.detail2 == 4);
    CHECK(error.value == 50);
    CHECK(chain.modules.popError().isEmpty());  // each record is handed out once
    // Type 8, a driver number that does not match the sender, and module-level types from a
    // second node are invalid.
    for (auto bytes : {std::vector<uint8_t>{7, 8, 1, 1, 0, 0, 0, 0}, std::vector<uint8_t>{7, 3, 1, 1, 0, 0, 0, 0}}) {
      TReply reply;
      reply.source = 2;
      reply.code = 7;
      reply.dlc = 8;
      std::copy(bytes.begin(), bytes.end(), reply.data);
      TChainActions invalid;
      chain.handleReply(reply, invalid);
      CHECK(printed(invalid, "PulsaraDriverRx reports: Invalid error data. Address: 2, Module: 1"));
      CHECK(invalid.notifications == 0);
    }
    CHECK(printed(rx(chain, 2, {7, 5, 1, 0, 0, 0, 0, 1}), "Invalid error data"));
  }

  TEST_CASE("status values: DLC 5 finds the module from the node address") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    number(chain, {4, 4});
    TChainActions actions = rx(chain, 6, {13, 0x00, 0x02, 0x00, 0x03});
    CHECK(actions.notifications == 1);
    CHECK(chain.modules.modules.at(2).statusValue == 2);
    CHECK(chain.modules.modules.at(2).nodes.at(6).statusValue == 3);
    TStatusPair module, node;
    uint16_t address = 0;
    REQUIRE(chain.getModuleAndDriverInfo(module, node, address));
    CHECK(address == 6);
    CHECK(module == TStatusPair{2, 200});
    CHECK(node == TStatusPair{6, 30});
    address = 0;
    CHECK_FALSE(chain.getModuleAndDriverInfo(module, node, address));  // none waiting
    address = 9;  // beyond the last module
    CHECK_FALSE(chain.getModuleAndDriverInfo(module, node, address));
  }

  TEST_CASE("status replies that outpace the worker wait once per node with their newest values") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    number(chain, {4, 4});
    int notifications = 0;
    for (int round = 0; round < 10000; ++round) {
      for (int address = 1; address <= 8; ++address) {
        const uint8_t value = static_cast<uint8_t>(round % 200);
        notifications += rx(chain, address, {13, 0x00, value, 0x00, static_cast<uint8_t>(address)}).notifications;
      }
    }
    CHECK(chain.statusReplies.size() == 8);
    CHECK(notifications == 8);
    CHECK(chain.events.size() == 8);
    TStatusPair module, node;
    for (int expected = 1; expected <= 8; ++expected) {
      uint16_t address = 0;
      REQUIRE(chain.getModuleAndDriverInfo(module, node, address));
      CHECK(address == expected);
      CHECK(module.value == 9999 % 200 * 100);  // the newest value
    }
    // Once taken, a node's next reply queues it again.
    CHECK(rx(chain, 3, {13, 0x00, 0x01, 0x00, 0x01}).notifications == 1);
    CHECK(chain.statusReplies.size() == 1);
  }

  TEST_CASE("the solenoid probe counts locations and ends at the bus-end node") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    number(chain, {2, 2});
    chain.probing = true;
    CHECK(rx(chain, 1, {14, 1, 1, 'A'}).tasks == std::vector<int>{11});
    rx(chain, 2, {14, 1, 1, 'B'});
    rx(chain, 3, {14, 2, 1, 'A'});
    TChainActions actions = rx(chain, 4, {14, 2, 1, 'B'});
    CHECK(actions.tasks == std::vector<int>{15, 18, 16, 14});
    CHECK(actions.notifications == 1);
    CHECK(actions.restartAllTimers);
    CHECK(chain.popEvent() == 4);
    CHECK(chain.locationCount == 2);
    CHECK(chain.listComplete);
    CHECK_FALSE(chain.probing);
    CHECK(printed(actions, "ReplySolenoidInfo probe done: lastModule: 2, lastDriver: 4, lastLocation: 2"));
  }

  TEST_CASE("communication loss gives one record per module until the alarm reset") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    number(chain, {2, 2});
    TChainActions actions;
    chain.communicationLost(2, actions);
    CHECK(printed(actions, "Module: 2 Communication Lost!"));
    CHECK(actions.notifications == 1);
    PulsaraError error = chain.modules.popError();
    CHECK(error.code == 4);
    CHECK(error.module == 2);
    chain.communicationLost(2, actions);
    CHECK(chain.modules.popError().isEmpty());
    TChainActions unknown;
    chain.communicationLost(7, unknown);
    CHECK(unknown.notifications == 0);
    chain.modules.clearErrors();
    chain.communicationLost(2, actions);
    CHECK(chain.modules.popError().code == 4);
  }

  TEST_CASE("information records with network offsets") {
    NozzleChain chain("can2", std::map<int, THexfileInfo>{});
    number(chain, {2, 2});
    report(chain, 1, 1, 1, TVersion(2, 5, 'b'));
    rx(chain, 1, {14, 1, 1, 'A'});
    rx(chain, 2, {14, 1, 1, 'B'});
    rx(chain, 3, {14, 2, 1, 0});
    rx(chain, 4, {14, 2, 2, 0});
    // A stray node below module 2's first node claims module 2.
    rx(chain, 2, {5, 0, 2});
    std::map<uint16_t, Pulsara::TModuleInfo> modules;
    std::map<uint16_t, Pulsara::TDriverInfo> drivers;
    chain.modules.getModuleAndDriverData(modules, drivers, 2, 10, 100, 40);
    REQUIRE(modules.size() == 2);
    const Pulsara::TModuleInfo& first = modules.at(11);
    CHECK(first.getNetwork() == 2);
    CHECK(first.getNumber() == 1);
    CHECK(first.getApplVersion() == TVersion(2, 5, 'b').toString(false));
    CHECK(first.getDrivers() == std::vector<uint16_t>{101, 102});
    CHECK(drivers.at(101).getLocation() == 41);
    CHECK(drivers.at(101).getLetter() == 1);
    CHECK(drivers.at(103).getLocation() == 42);
    CHECK(drivers.at(104).getLocation() == 43);
    // Module 2's list holds its own nodes at positions 1 and 2; the stray node has none.
    CHECK(modules.at(12).getDrivers() == std::vector<uint16_t>{103, 104});
  }

  TEST_CASE("location states are packed for every known node") {
    NozzleChain chain("can1", std::map<int, THexfileInfo>{});
    number(chain, {4, 4});
    // Nodes that answered beyond the bus-end node still get their bit.
    for (int address = 9; address <= 52; ++address) rx(chain, address, {14, 2, 1, 0});
    BitArray states;
    states.set(4, true);
    states.set(51, true);
    chain.setLocationStates(states, false);
    const std::vector<bool> bits = chain.nodeBits(false);
    CHECK(bits.size() == 52);
    CHECK(chain.chunkCount() == 2);
    const std::vector<uint8_t> buffer = packChunks(bits, chain.chunkCount());
    CHECK(buffer[0] == 0x10);
    CHECK(buffer[6] == 0x08);
  }

  TEST_CASE("firmware check: versions and bad boot and application codes and modules given up") {
    const struct {
      const char* name;
      int type;
      TVersion appl;
      TVersion boot;
      uint32_t uploads;
      uint32_t code;
    } table[] = {
        {"same version", 1, TVersion(2, 6, 0), TVersion(3, 0, 0), 0, 0},
        {"older version", 1, TVersion(2, 5, 'b'), TVersion(3, 0, 0), 1, 0},
        {"newer version is replaced too", 2, TVersion(2, 7, 0), TVersion(3, 0, 0), 1, 0},
        {"type 1 application 1.00", 1, TVersion(1, 0, 0), TVersion(3, 0, 0), 0, 11},
        {"type 2 application 1.00 is fine", 2, TVersion(1, 0, 0), TVersion(3, 0, 0), 1, 0},
        {"boot 2.01", 1, TVersion(2, 5, 0), TVersion(2, 1, 0), 0, 11},
        {"unknown type", 5, TVersion(2, 5, 0), TVersion(3, 0, 0), 0, 0},
    };
    for (const auto& row : table) {
      CAPTURE(row.name);
      NozzleChain chain("can1", files(TVersion(2, 6, 0)));
      number(chain, {2});
      report(chain, 1, 1, row.type, row.appl, row.boot);
      CHECK(chain.modules.uploadCount == row.uploads);
      CHECK(chain.modules.popError().code == row.code);
    }
    NozzleChain chain("can1", files(TVersion(2, 6, 0)));
    number(chain, {2, 2});
    report(chain, 1, 1, 1, TVersion(2, 5, 0));
    report(chain, 2, 3, 1, TVersion(2, 5, 0));
    CHECK(chain.modules.uploadCount == 2);
    CHECK(chain.modules.totalBytes == 200000);
    // After a bus reset a module whose upload failed before is left out.
    chain.reset();
    CHECK(chain.modules.uploadCount == 0);
    number(chain, {2, 2});
    report(chain, 1, 1, 1, TVersion(2, 5, 0));
    rx(chain, 3, {16, 3, 0, 0, 7, 2});
    rx(chain, 3, {15, 2, 0});
    rx(chain, 3, {6, 1, 2});
    TReply last;
    last.source = 3;
    last.code = 4;
    last.dlc = 6;
    const uint8_t bytes[] = {4, 2, 5, 0, 7, 2};
    std::copy(bytes, bytes + 6, last.data);
    TChainActions actions;
    chain.handleReply(last, actions);
    CHECK(chain.firmwareCheck(actions, {2}));
    CHECK(chain.modules.uploadCount == 1);
    CHECK(chain.modules.uploads.front().module == 1);
    CHECK(printed(actions, "module 2 on can1 skipped: its upload failed before"));
  }

  TEST_CASE("the upload list stands once its first upload has started") {
    NozzleChain chain("can1", files(TVersion(2, 6, 0)));
    number(chain, {2, 2});
    report(chain, 1, 1, 1, TVersion(2, 5, 0));
    report(chain, 2, 3, 1, TVersion(2, 5, 0));
    REQUIRE(chain.modules.uploads.size() == 2);
    chain.modules.uploads.pop_front();  // module 1 went to the flasher
    // Module 1 reboots into its boot code and reports again.
    rx(chain, 1, {15, 1, 1});
    rx(chain, 1, {15, 1, 0});
    CHECK(chain.modules.uploadCount == 2);
    CHECK(chain.modules.uploads.size() == 1);
    CHECK(chain.modules.uploads.front().module == 2);
  }
}
