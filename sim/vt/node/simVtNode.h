// The test VT on the bus: one control function with function 29 registered at its own glenrick, feeding the VT's state machine with the messages addressed to it and sending what the state machine answers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "sim/vt/server/vtServer.h"

class TSimVtNode : public DorezuDezez::IsobusMuxClient, public SimVt::TVtOutput {
public:
  TSimVtNode(int port, const char* host, const SimVt::TVtProfile& profile, const std::string& versionFolder,
             SimVt::TVtLog& log);
  ~TSimVtNode() override;

  // The VT's NAME: self-configurable, industry group 2, function 29, the profile's manufacturer
  // code (the system's own unless the profile names another) and identity.
  static TIsoName vtName(const SimVt::TVtProfile& profile);
  // Starts the timing thread (VT Status, delayed answers).
  void start();
  // Runs fn with the state machine under the node's lock; wakes the timing thread afterwards.
  void withServer(const std::function<void(SimVt::TVtServer&, int64_t nowMs)>& fn);
  // Writes DIR/NNNN-mask-ID.png whenever the shown mask or its soft-key mask changes ("" stops it),
  // numbered from 0001; the pictures of that name an earlier start left in DIR go first, so
  // that two starts' pictures never mix (other files stay).
  void setPngDir(const std::string& dir);
  // Milliseconds since the node was made (the state machine's clock).
  int64_t nowMs() const;

  // TVtOutput: the state machine's messages onto the bus.
  void send(uint16_t destination, uint32_t pgn, uint8_t priority, const std::vector<uint8_t>& data) override;

protected:
  bool handleMessage(const DorezuDezez::TMuxPacket* packet) override;
  void forwardMsgToAppl(DorezuDezez::TMuxPacket* packet) override { delete packet; }

private:
  void run();
  SimVt::TWsIdentity identityOf(uint16_t source) const;
  void pictureOnChange(int64_t now);  // under the lock

  const int64_t startUs_;
  std::mutex lock_;
  std::condition_variable wake_;
  SimVt::TVtServer server_;
  bool stop_ = false;
  std::string pngDir_;
  uint64_t lastShown_ = ~0ull;  // working-set address, shown mask and soft-key mask of the last picture
  unsigned pictures_ = 0;
  std::thread worker_;
};
