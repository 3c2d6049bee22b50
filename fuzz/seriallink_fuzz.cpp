// Fuzz target: bytes on the service port, fed one at a time through the serial port layer as a
// line driver delivers them: the text commands and start sequence of the port selection, the
// frames of the service protocol with its connect and file-access handlers, and the answers
// the requester side waits for.
//
// Input: the first byte chooses the side (0: port selection, then the protocol once its start
// sequence was seen; 1: the protocol from the first byte; 2: the requester, whose request is
// described by the next six bytes), the rest is the line. With 3 the rest is a list of frames
// (id, length, payload) to which this target adds their checksums, as a service computer does,
// so that the fuzzer reaches the requests behind the frame check.
//
// The file-access handler does what the service computer asks on the terminal's file system.
// Here it only gets requests whose paths stay inside a private folder (relative, without ".."
// and without "~"); any other path request goes unanswered as an unknown request would.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/src/serial/comport.h"
#include "base/src/serial/comselect.h"
#include "base/src/serial/serialLink.h"
#include "fuzz/fuzzSupport.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {

using fuzzsupport::expect;

constexpr uint16_t kPort = 0;

std::deque<uint8_t> gLineIn;      // bytes on their way to the terminal
std::vector<uint8_t> gLineOut;    // bytes the terminal sent
std::string gFiles;

// The line driver: ring mode, one byte per handler call.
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

// Moves everything the port has queued onto the line.
void drain() {
  for (int guard = 0; guard < 4096 && comportTxPending(kPort) > 0; ++guard) comportTxHandler(kPort);
  expect(comportTxPending(kPort) == 0, "the transmitter stalled");
}

void deliver(uint8_t byte) {
  gLineIn.push_back(byte);
  comportRxHandler(kPort);
}

bool confinedPath(const std::string& path) {
  if (path.empty()) return true;
  if (path[0] == '/' || path[0] == '\\' || path.find('~') != std::string::npos) return false;
  return path.find("..") == std::string::npos;
}

// The counted texts of a request payload that name paths, all confined.
bool confinedRequest(uint16_t id, const uint8_t* frame, uint8_t length) {
  int texts = 0;
  switch (id) {
    case 0x1506: case 0x1508: case 0x1522: case 0x1524: case 0x1544: case 0x1548: case 0x1556:
      texts = 1;
      break;
    case 0x150E: case 0x1550:
      texts = 2;
      break;
    default:
      return true;
  }
  const uint8_t* payload = frame + 3;
  size_t at = 0;
  for (int i = 0; i < texts; ++i) {
    if (at >= length) return true;  // a malformed payload: the handler refuses it itself
    const size_t n = payload[at];
    if (at + 1 + n > length) return true;
    if (!confinedPath(std::string(reinterpret_cast<const char*>(payload + at + 1), n))) return false;
    at += 1 + n;
  }
  return true;
}

bool confinedFileHandler(uint32_t phase, uint16_t id, uint32_t argument, const uint8_t* frame,
                         SerialLinkResult* result) {
  if (phase == SL_PHASE_EXECUTE && !confinedRequest(id, frame, uint8_t(argument & 0xFF))) return false;
  return serialLinkFileHandler(phase, id, argument, frame, result);
}

void identify(uint16_t) {}

const char* const kIdentTexts[] = {"fuzz", "terminal", nullptr};

// Brings the responder back to its idle state: every frame it has begun ends in a reply code,
// so zero bytes go in until one comes out.
void settleResponder() {
  drain();
  gLineOut.clear();
  for (int i = 0; i < 300 && gLineOut.empty(); ++i) {
    deliver(0);
    serialLinkPoll();
    drain();
  }
  expect(!gLineOut.empty(), "a frame never ended");
}

void runResponder(const uint8_t* line, size_t size, bool selectFirst) {
  bool protocol = !selectFirst;
  if (selectFirst) comselectDetect(true, false);
  for (size_t i = 0; i < size; ++i) {
    deliver(line[i]);
    if (protocol) serialLinkPoll();
    else protocol = comselectDetect(false, false) == 1;
    drain();
  }
  if (protocol) settleResponder();
}

void runRequester(const uint8_t* setup, const uint8_t* line, size_t size) {
  const uint8_t request[5] = {setup[0], setup[1], 0, uint8_t(setup[0] + setup[1]), 0};
  const bool expectAnswer = (setup[2] & 1) != 0;
  const uint16_t expectedId = uint16_t(setup[3] | (setup[4] << 8));
  const uint8_t minLength = uint8_t(setup[5] & 0x7F);
  const uint8_t maxLength = uint8_t(minLength + (setup[2] >> 1));
  serialLinkRequest(request, expectAnswer, 7, expectedId, minLength, maxLength);
  drain();
  for (size_t i = 0; i < size; ++i) {
    deliver(line[i]);
    const uint8_t* answer = nullptr;
    uint16_t code = 0;
    uint32_t user = 0;
    if (serialLinkAwaitAnswer(&answer, &code, &user)) {
      expect(answer != nullptr && user == 7, "the answer lost its request");
      // The next request goes out as the service computer would send it.
      serialLinkRequest(request, expectAnswer, 7, expectedId, minLength, maxLength);
      drain();
    }
  }
  while (comportAvailable(kPort) > 0) comportGetChar(kPort);
}

// The frames of the list with their checksums; a payload cut short by the end is filled up.
std::vector<uint8_t> checksummedFrames(const uint8_t* list, size_t size) {
  std::vector<uint8_t> line;
  size_t at = 0;
  while (at + 3 <= size) {
    const size_t first = line.size();
    const uint8_t length = list[at + 2];
    line.insert(line.end(), list + at, list + at + 3);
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
  gFiles = fuzzsupport::setUp() + "/files";
  std::filesystem::create_directories(gFiles);
  if (!comportInit() || !comportOpen(kPort, driver, 512, 512, nullptr, nullptr, 0)) fuzzsupport::fail("port");
  comselectSetPort(kPort);
  serialLinkOpen(kPort);
  serialLinkRegisterHandler(serialLinkConnectHandler);
  serialLinkRegisterHandler(confinedFileHandler);
  comselectSetIdentification(0x1234, 0x5678, 0x9ABCDEF0, kIdentTexts, identify);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  filefunc::changeDirectory(gFiles);
  gLineIn.clear();
  gLineOut.clear();
  switch (data[0] % 4) {
    case 0: runResponder(data + 1, size - 1, true); break;
    case 1: runResponder(data + 1, size - 1, false); break;
    case 2:
      if (size >= 7) runRequester(data + 1, data + 7, size - 7);
      break;
    default: {
      const std::vector<uint8_t> line = checksummedFrames(data + 1, size - 1);
      runResponder(line.data(), line.size(), false);
      break;
    }
  }
  serialLinkEndSession();
  drain();
  fuzzsupport::emptyFolder(gFiles);
  return 0;
}
