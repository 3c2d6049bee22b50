// Test support: the working-set master of the rig talking to sim-vt on the bus, with the VT's messages collected and decoded as the working set's codec decodes them.
#pragma once

#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/tests/simVtRig.h"
#include "sim/vt/pool/tests/vtPoolBuilder.h"

namespace vtbus {

using namespace simvtrig;
using vtbuild::Bytes;

struct TVtMessage {
  uint32_t pgn;
  Bytes data;
  uint8_t status;  // 0 a message; 2, 3, 4 the report of a transfer: sent, timed out, aborted
};

// The rig's working set with the VT's messages kept in order.
class TWsPeer {
public:
  // The working set takes the VT's messages (the master client passes on only accepted PGNs).
  explicit TWsPeer(TVtRig& rig) : rig_(rig) { rig_.wsm->acceptPgn(0xE600); }

  void collect() {
    while (TMuxPacket* p = rig_.wsm->popMessage()) {
      TIsoMsgRef m;
      if (muxDecodeRxRecord(p, &m) && m.data != nullptr)
        messages.push_back({m.pgn, Bytes(m.data, m.data + m.length), m.status});
      delete p;
    }
  }
  // Waits for a VT-to-ECU message of that function code and takes it out of the list.
  bool waitCode(uint8_t code, Bytes& out, int timeoutMs = 8000, uint32_t pgn = 0xE600) {
    return waitUntil(
        [&] {
          collect();
          for (auto it = messages.begin(); it != messages.end(); ++it)
            if (it->status == 0 && it->pgn == pgn && !it->data.empty() && it->data[0] == code) {
              out = it->data;
              messages.erase(it);
              return true;
            }
          return false;
        },
        timeoutMs);
  }
  // The same, decoded with the working set's VT codec.
  bool waitDecoded(uint8_t code, TIsoCommand& out, int timeoutMs = 8000) {
    Bytes data;
    if (!waitCode(code, data, timeoutMs)) return false;
    out = TIsoCommand();
    return isoResponseDecode(out, data.data(), data.size()) != 0;
  }
  bool send(const Bytes& message) {
    return rig_.wsm->sendParameterGroupToVt(static_cast<uint32_t>(message.size()), message.data(), 0);
  }
  // Sends a pool transfer (or any long message) and waits for the stack's report of its end:
  // true once it was sent completely.
  bool sendWhole(const Bytes& message, int timeoutMs = 20000) {
    if (!rig_.wsm->sendParameterGroupToVt(static_cast<uint32_t>(message.size()), message.data(), 1)) return false;
    uint8_t outcome = 0;
    waitUntil(
        [&] {
          collect();
          for (auto it = messages.begin(); it != messages.end(); ++it)
            if (it->status >= 2 && it->status <= 4 && it->pgn == 0xE700) {
              outcome = it->status;
              messages.erase(it);
              return true;
            }
          return false;
        },
        timeoutMs);
    return outcome == 2;
  }
  // Sends a query and waits for its answer, asking again every second (the VT may be restarting).
  bool ask(const Bytes& query, Bytes& answer, int timeoutMs = 12000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      send(query);
      if (waitCode(query[0] == 223 ? 224 : query[0], answer, 1000)) return true;
    }
    return false;
  }

  std::vector<TVtMessage> messages;

private:
  TVtRig& rig_;
};

// sim-vt started in the rig with these options and chosen by the working set, its properties read.
inline std::unique_ptr<TSimVtProcess> startChosenVt(TVtRig& rig, uint8_t address, const std::vector<std::string>& options) {
  auto vt = rig.startVt(1, address, options);
  REQUIRE(rig.waitSelected(simVtName(1), 8000));
  REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
  return vt;
}

// A pool (with its transfer code) uploaded and accepted.
inline void uploadAccepted(TWsPeer& ws, const Bytes& stream) {
  REQUIRE(ws.sendWhole(stream));
  REQUIRE(ws.send({18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  TIsoCommand r;
  REQUIRE(ws.waitDecoded(18, r));
  REQUIRE(r.endOfObjectPool.errorCode == 0);
}

inline Bytes labelCommand(uint8_t code, const std::string& text) {
  Bytes m{code};
  for (size_t i = 0; i < 7; ++i) m.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : ' ');
  return m;
}

// The small pool grown to about the given size with number variables and strings, for ETP.
inline Bytes grownPool(size_t bytes) {
  std::vector<Bytes> records = vtbuild::TSmallPool().records();
  size_t size = 1;
  for (const Bytes& r : records) size += r.size();
  for (uint16_t id = 2000; size < bytes && id < 60000; ++id) {
    records.push_back(id % 2 ? vtbuild::numberVariable(id, id) : vtbuild::stringVariable(id, std::string(40, 'a' + id % 26)));
    size += records.back().size();
  }
  return vtbuild::join(records);
}

}  // namespace vtbus
