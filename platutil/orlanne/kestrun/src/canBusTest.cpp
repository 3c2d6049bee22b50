// CAN bus test: a test frame on a port, the port's bit-rate request, and an echo thread that
// answers every frame received on an echo port with a fixed reply frame.
#include "platutil/orlanne/kestrun/src/canTestPorts.h"
#include "platutil/orlanne/kestrun/src/testCommand.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

constexpr uint8_t kEchoPorts = 10;

struct TEchoState {
  std::atomic<uint8_t> echo[kEchoPorts] = {};
  threadfunc::TThreadHandle thread = 0;
  std::mutex sleepLock;
  std::condition_variable wake;
  bool stop = false;
};

TEchoState& echoState() {
  static TEchoState state;
  return state;
}

TCanTestFrame testFrame() {
  TCanTestFrame frame{};
  frame.id = 0x37;
  frame.extended = 1;
  frame.length = 8;
  for (uint8_t i = 0; i < 8; ++i) frame.data[i] = i;
  return frame;
}

TCanTestFrame echoFrame() {
  TCanTestFrame frame = testFrame();
  frame.id = 0;
  return frame;
}

void* echoThread(void*) {
  TEchoState& s = echoState();
  const TCanTestFrame reply = echoFrame();
  for (;;) {
    for (uint8_t port = 0; port < kEchoPorts; ++port) {
      if (!s.echo[port].load()) continue;
      TCanTestFrame received{};
      while (canTestReadNoWait(port, &received)) canTestWrite(port, reply);
    }
    std::unique_lock<std::mutex> guard(s.sleepLock);
    if (s.wake.wait_for(guard, std::chrono::milliseconds(5), [&s] { return s.stop; })) break;
  }
  return nullptr;
}

// A port the echo table covers and the start-up registered.
bool echoPort(uint8_t port) { return port < kEchoPorts && canTestRegistered(port); }

}  // namespace

bool testHandlerSerialCan(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                          SerialLinkResult* result) {
  static const TTestCommand kCommands[] = {{0x0900, 2}, {0x0901, 1}};
  const TTestStep step = testCommandStep(phase, code, argument, frame, result, kCommands);
  if (step != TTestStep::Execute) return step == TTestStep::Answered;
  TEchoState& s = echoState();
  const uint8_t port = testData(frame, 0);
  if (code == 0x0901) {
    if (!echoPort(port)) {
      result->resultCode = SL_RESULT_UNKNOWN;  // refused: no such echo port
      return true;
    }
    s.echo[port] = 0;
    testDone(result);
    return true;
  }
  const uint8_t bitRate = testData(frame, 1);
  TCanTestFrame test = testFrame();
  if (port <= 2) {
    canTestWrite(port, test);
  } else {
    // Any other port number: the request itself goes out on the first three ports.
    for (uint8_t i = 0; i < 8; ++i) test.data[i] = frame[i];
    for (uint8_t target = 0; target <= 2; ++target) canTestWrite(target, test);
  }
  if (!echoPort(port)) {
    result->resultCode = SL_RESULT_UNKNOWN;  // refused: the echo cannot run on this port
    return true;
  }
  if (s.thread == 0) {
    {
      std::lock_guard<std::mutex> guard(s.sleepLock);
      s.stop = false;
    }
    s.thread = threadfunc::ThreadCreate(99, &echoThread, nullptr, 0, __FILE__, __LINE__, "canEcho");
  }
  if (bitRate <= 5) canTestBitTiming(port, bitRate);
  s.echo[port] = 1;
  testDone(result);
  return true;
}

void serialCanShutdown() {
  TEchoState& s = echoState();
  if (s.thread != 0) {
    {
      std::lock_guard<std::mutex> guard(s.sleepLock);
      s.stop = true;
    }
    s.wake.notify_all();
    threadfunc::threadJoin(s.thread);
    s.thread = 0;
  }
  for (auto& flag : s.echo) flag = 0;
}
