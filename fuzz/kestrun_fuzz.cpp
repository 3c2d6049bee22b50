// Fuzz target: the serial command frames of the test station as kestrun receives them, byte by
// byte through the serial port layer, with every test command handler registered in kestrun's
// order. The handlers act on a private fake device tree; shell lines are recorded, never run,
// and the clock is never set.
//
// Input: the first byte chooses the form (even: the bytes as they are; odd: a list of frames
// (code, length, data) to which this target adds their checksums, so that the fuzzer reaches the
// commands behind the frame check); the rest is the line.
//
// Checks: every answer is a known status, and a reply frame comes only after the positive
// status, carries a code that is a command code plus one and a correct checksum.
// link: kestrunlib orlanneserial ioextend orlannegpio hwdrv isobase swfile base linuxbase rtkernel
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/src/serial/comport.h"
#include "base/src/serial/serialLink.h"
#include "fuzz/fuzzSupport.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/util/commandRunner.h"
#include "platutil/orlanne/kestrun/src/testHandlers.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

using fuzzsupport::expect;

constexpr uint16_t kPort = 0;

std::deque<uint8_t> gLineIn;
std::vector<uint8_t> gLineOut;

bool readByte(uint8_t* byte, uint32_t) {
  if (gLineIn.empty()) return false;
  *byte = gLineIn.front();
  gLineIn.pop_front();
  return true;
}

bool writeByte(uint8_t* byte, uint32_t) {
  gLineOut.push_back(*byte);
  return true;
}

bool driver(ComDriverRequest* request, uint32_t handle) {
  switch (request->command) {
    case COM_OPEN: case COM_RESET: case COM_TX_DONE: case COM_SET_LINE:
      return true;
    case COM_CAPABILITIES:
      *reinterpret_cast<ComDriverCaps*>(request->argument) = ComDriverCaps{0, readByte, writeByte};
      return true;
    case COM_START_TX:
      return writeByte(reinterpret_cast<uint8_t*>(request->argument), handle);
    case COM_GET_STATUS:
      *reinterpret_cast<uint32_t*>(request->argument) = 0;
      return true;
    default:
      return false;
  }
}

void drain() {
  for (int guard = 0; guard < 65536 && comportTxPending(kPort) > 0; ++guard) comportTxHandler(kPort);
  expect(comportTxPending(kPort) == 0, "the transmitter stalled");
}

int keepClock(const timespec*) { return 0; }

bool isStatus(uint16_t code) {
  switch (code) {
    case SL_REPLY_OK: case SL_REPLY_BAD_LENGTH: case SL_REPLY_NOT_HANDLED: case SL_REPLY_TIMEOUT:
    case SL_REPLY_UNKNOWN_ID: case SL_REPLY_CHECKSUM:
      return true;
    default:
      return false;
  }
}

bool isReplyCode(uint16_t code) {
  static const uint16_t kCodes[] = {0x0001, 0x2301, 0x2303, 0x2601, 0x0601, 0x0705, 0x0801, 0x2401,
                                    0x0D02, 0x2501, 0x2503, 0x2701, 0x2A03, 0x2B01};
  for (uint16_t c : kCodes) {
    if (c == code) return true;
  }
  return false;
}

void checkAnswers() {
  size_t at = 0;
  uint16_t previous = 0;
  while (at + 2 <= gLineOut.size()) {
    const uint16_t code = uint16_t(gLineOut[at] | (gLineOut[at + 1] << 8));
    if (isStatus(code)) {
      previous = code;
      at += 2;
      continue;
    }
    expect(previous == SL_REPLY_OK, "a reply frame without the positive status");
    expect(isReplyCode(code), "an unknown reply code");
    expect(at + 3 <= gLineOut.size(), "a reply frame cut short");
    const size_t length = 3u + gLineOut[at + 2];
    expect(at + length + 2 <= gLineOut.size(), "a reply frame cut short");
    uint16_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = uint16_t(sum + gLineOut[at + i]);
    expect(gLineOut[at + length] == (sum & 0xFF) && gLineOut[at + length + 1] == (sum >> 8), "a wrong reply sum");
    at += length + 2;
    previous = 0;
  }
  expect(at == gLineOut.size(), "a stray byte in the answers");
}

std::vector<uint8_t> checksummedFrames(const uint8_t* list, size_t size) {
  std::vector<uint8_t> line;
  size_t at = 0;
  while (at + 3 <= size) {
    const size_t first = line.size();
    const uint8_t length = uint8_t(list[at + 2] % 24);  // the longest command takes 8 bytes
    line.insert(line.end(), list + at, list + at + 2);
    line.push_back(length);
    at += 3;
    for (uint8_t i = 0; i < length; ++i) line.push_back(at < size ? list[at++] : 0);
    uint16_t sum = 0;
    for (size_t i = first; i < line.size(); ++i) sum = uint16_t(sum + line[i]);
    line.push_back(uint8_t(sum & 0xFF));
    line.push_back(uint8_t(sum >> 8));
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string root = fuzzsupport::setUp() + "/tree";
  for (const char* folder : {"", "/dev", "/tmp", "/media", "/proc", "/proc/sys", "/proc/sys/kernel", "/usr",
                             "/usr/local", "/usr/local/velmora", "/usr/local/velmora/bin"}) {
    ::mkdir((root + folder).c_str(), 0755);
  }
  fuzzsupport::writeFile(root + "/dev/uio0", std::string(0x20000, '\0'));
  filefunc::setDeviceRootForTest(root);
  libbase::setCommandRunner([](const std::vector<std::string>&, bool) {
    libbase::TCommandResult result;
    result.started = true;
    result.exitStatus = 1;
    return result;
  });
  rtkSetClockSetter(&keepClock);
  if (!comportInit() || !comportOpen(kPort, driver, 1000, 8000, nullptr, nullptr, 0)) fuzzsupport::fail("port");
  serialLinkOpen(kPort);
  for (SerialLinkHandler handler : {testHandlerStandard, testHandlerConsole, testHandlerIoExtender, testHandlerUsbStick,
                                    testHandlerBoardIo, testHandlerDisplay, testHandlerSerialCan, testHandlerRtc,
                                    testHandlerTouchCalibration, testHandlerNetworkAddress, testHandlerMems}) {
    serialLinkRegisterHandler(handler);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  gLineIn.clear();
  gLineOut.clear();
  std::vector<uint8_t> line;
  if (data[0] & 1) line = checksummedFrames(data + 1, size - 1);
  else line.assign(data + 1, data + size);
  for (uint8_t byte : line) {
    gLineIn.push_back(byte);
    comportRxHandler(kPort);
    serialLinkPoll();
    drain();
  }
  checkAnswers();
  // A frame left open ends as the line's time-out would end it: with zero bytes until it answers.
  for (int i = 0; i < 300; ++i) {
    const size_t before = gLineOut.size();
    gLineIn.push_back(0);
    comportRxHandler(kPort);
    serialLinkPoll();
    drain();
    if (gLineOut.size() != before) break;
  }
  return 0;
}
