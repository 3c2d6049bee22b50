// Fuzz target: the nozzle modules' replies as the nozzle driver receives them (any identifier,
// any DLC), mixed with communication losses, bus resets, location states and the firmware check.
//
// Input: records of one kind byte and its bytes: 0 a frame (identifier low byte, identifier high
// bits, DLC, 8 data bytes), 1 a lost module, 2 a bus reset, 3 location states (2 bytes), 4 the
// firmware check, 5 a status look-up of one node. The module list never gets an entry numbered 0,
// look-ups add nothing, and the location buffer always holds a bit for every known node.
// link: ctrlboom
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "controller/boom/src/driver/nozzleChain.h"
#include "fuzz/fuzzSupport.h"

using namespace Ardmoor;
using fuzzsupport::expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  THexfileInfo file;
  file.version = TVersion(2, 6, 0);
  file.size = 1000;
  file.fileName = "tarbeck.APPL-Ver-2_06.hex";
  file.folder = "/hex";
  NozzleChain chain("can1", std::map<int, THexfileInfo>{{1, file}, {2, file}});
  const std::set<int> givenUp{3};
  while (input.remaining_bytes() > 0) {
    TChainActions actions;
    switch (input.ConsumeIntegral<uint8_t>() % 6) {
      case 0: {
        can_frame frame{};
        const uint8_t source = input.ConsumeIntegral<uint8_t>();
        const uint8_t high = input.ConsumeIntegral<uint8_t>();
        frame.can_id = (high & 0x80 ? CAN_EFF_FLAG : 0) | (high & 0x40 ? CAN_ERR_FLAG : 0) |
                       (high & 0x80 ? (0x00EFF800u | static_cast<uint32_t>(high & 0x1F) << 24) : (high & 0x07u) << 8) |
                       source;
        frame.can_dlc = input.ConsumeIntegral<uint8_t>() % 10;
        for (uint8_t& byte : frame.data) byte = input.ConsumeIntegral<uint8_t>();
        NozzleProtocol::TReply reply;
        if (NozzleProtocol::classify(frame, reply) != NozzleProtocol::TFrameKind::Reply) break;
        expect(NozzleProtocol::replyLengthAccepted(reply.code, reply.dlc), "a reply of the wrong length passed");
        chain.handleReply(reply, actions);
        if (actions.firmwareCheck) chain.firmwareCheck(actions, givenUp);
        break;
      }
      case 1:
        chain.communicationLost(input.ConsumeIntegral<uint8_t>(), actions);
        break;
      case 2:
        chain.reset();
        break;
      case 3: {
        BitArray states;
        states.setBits(0, 16, input.ConsumeIntegral<uint16_t>());
        chain.setLocationStates(states, input.ConsumeBool());
        break;
      }
      case 4:
        chain.firmwareCheck(actions, givenUp);
        break;
      case 5: {
        TStatusPair module, node;
        uint16_t address = input.ConsumeIntegral<uint8_t>();
        const size_t before = chain.modules.modules.size();
        chain.getModuleAndDriverInfo(module, node, address);
        expect(chain.modules.modules.size() == before, "a status look-up added a module");
        break;
      }
    }
    for (int task : actions.tasks) expect(task >= 0 && task <= 24, "a task outside the table");
  }
  for (const auto& entry : chain.modules.modules) {
    expect(entry.first != 0 && entry.second.number == entry.first, "a module entry without its number");
  }
  const std::vector<bool> bits = chain.nodeBits(false);
  expect(NozzleProtocol::packChunks(bits, chain.chunkCount()).size() * 8 >= bits.size(), "a node bit fell off");
  for (const THexfileInfo& upload : chain.modules.uploads) expect(givenUp.count(upload.module) == 0, "a module given up was queued");
  std::map<uint16_t, Pulsara::TModuleInfo> modules;
  std::map<uint16_t, Pulsara::TDriverInfo> drivers;
  const size_t before = chain.modules.modules.size();
  chain.modules.getModuleAndDriverData(modules, drivers, 1, 0, 0, 0);
  expect(chain.modules.modules.size() == before, "the information records added a module");
  for (int i = 0; i < 1000 && !chain.modules.popError().isEmpty(); ++i) {
  }
  expect(chain.modules.popError().isEmpty(), "error records are handed out more than once");
  return 0;
}
