// Test support: the VT's state machine with a recording output, a temporary version folder and a working set that talks to it, driven by a hand-moved clock.
#pragma once

#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "sim/vt/pool/tests/vtPoolBuilder.h"
#include "sim/vt/server/vtServer.h"
#include "tests/support/testFolder.h"

namespace vttest {

using vtbuild::Bytes;

struct TSent {
  uint16_t destination;
  uint32_t pgn;
  Bytes data;
};

class TRecordingOutput : public SimVt::TVtOutput {
public:
  void send(uint16_t destination, uint32_t pgn, uint8_t, const std::vector<uint8_t>& data) override {
    sent.push_back({destination, pgn, data});
  }
  std::vector<TSent> sent;
};

struct TVtFixture {
  explicit TVtFixture(SimVt::TVtProfile p = SimVt::TVtProfile()) : profile(p) { reset(); }

  void reset() { vt.reset(new SimVt::TVtServer(profile, folder.file("versions"), output, log)); }

  // A message from the working set; the state machine's timed work runs at once.
  void send(const Bytes& message, const SimVt::TWsIdentity& from) {
    vt->onMessage(from, message.data(), message.size(), now);
    vt->tick(now);
  }
  void send(const Bytes& message) { send(message, ws); }
  void advance(int64_t ms) {
    for (int64_t end = now + ms; now < end;) {
      now += std::min<int64_t>(50, end - now);
      vt->tick(now);
    }
  }
  // Messages to the working set (PGN 0xE600) with this function code, taken out of the record.
  std::vector<Bytes> take(uint8_t code, uint32_t pgn = SimVt::kPgnVtToEcu) {
    std::vector<Bytes> out;
    std::vector<TSent> keep;
    for (TSent& s : output.sent) {
      if (s.pgn == pgn && !s.data.empty() && (s.data[0] == code || pgn != SimVt::kPgnVtToEcu)) out.push_back(s.data);
      else keep.push_back(s);
    }
    output.sent.swap(keep);
    return out;
  }
  // The one answer of that code (fails the test when there is not exactly one).
  Bytes answer(uint8_t code) {
    std::vector<Bytes> a = take(code);
    REQUIRE_MESSAGE(a.size() == 1, "answers with code " << int(code) << ": " << a.size());
    return a[0];
  }
  void maintain(bool initiating = false) { send({0xFF, static_cast<uint8_t>(initiating ? 1 : 0), 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }
  // Uploads the pool (records with the leading 17) and ends it; the End of Object Pool answer.
  Bytes upload(const Bytes& stream) {
    send(stream);
    send({18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    return answer(18);
  }
  static Bytes label(uint8_t code, const std::string& text) {
    Bytes m{code};
    for (size_t i = 0; i < 7; ++i) m.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : ' ');
    return m;
  }

  SimVt::TVtProfile profile;
  TestFolder folder;
  TRecordingOutput output;
  SimVt::TVtLog log{nullptr};
  std::unique_ptr<SimVt::TVtServer> vt;
  SimVt::TWsIdentity ws{0x10, 0x80, 0xA00C820000200001ull};
  int64_t now = 0;
};

}  // namespace vttest
