// The test VT: one control function with function 29 that a working-set master meets on the bus.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

// How the VT answers; settable from the command line and, while it runs, from its input.
struct TSimVtBehaviour {
  uint32_t responseDelayMs = 0;
  bool wrongCode = false;    // answer commands with another function code
  bool noResponse = false;   // never answer commands
  bool lowMemory = false;    // Get Memory answered with "not enough"
  uint8_t vtVersion = 4;
  uint16_t maskSize = 480;
};

class TSimVtNode : public DorezuDezez::IsobusMuxClient {
public:
  TSimVtNode(int port, const char* host, const TSimVtBehaviour& behaviour);
  ~TSimVtNode() override;

  static TIsoName vtName(uint32_t identity);
  // One VT status now (the status thread sends one every 1000 ms while not silent).
  void sendStatus();
  void setSilent(bool silent) { silent_ = silent; }
  TSimVtBehaviour& behaviour() { return behaviour_; }
  // VT-initiated messages to the active working set.
  void sendSoftKey(uint16_t objectId, uint8_t activation);
  void sendNumericValue(uint16_t objectId, uint32_t value);
  void start();

protected:
  bool handleMessage(const DorezuDezez::TMuxPacket* packet) override;
  void forwardMsgToAppl(DorezuDezez::TMuxPacket* packet) override { delete packet; }

private:
  struct TPending {
    int64_t dueUs;
    uint16_t destination;
    std::vector<uint8_t> data;
  };
  void toEcu(uint16_t destination, std::vector<uint8_t> data, uint32_t delayMs = 0);
  void answerCommand(uint16_t source, const uint8_t* data, uint32_t length);
  void run();

  TSimVtBehaviour behaviour_;
  std::atomic<bool> silent_{false};
  std::atomic<uint16_t> activeWs_{IsoHandle::kNone};
  std::atomic<uint16_t> dataMask_{0xFFFF};
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<TPending> pending_;
  bool stop_ = false;
  std::thread worker_;
};
