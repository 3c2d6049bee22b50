// Service port selection and the serial service protocol, driven over a pseudo-terminal.
#include "base/src/serial/comport.h"
#include "base/src/serial/comselect.h"
#include "base/src/serial/serialLink.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "ptyComDriver.h"

#include <doctest/doctest.h>

#include <atomic>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes frame(uint16_t id, const Bytes& payload) {
  Bytes f{uint8_t(id & 0xFF), uint8_t(id >> 8), uint8_t(payload.size())};
  f.insert(f.end(), payload.begin(), payload.end());
  uint16_t sum = 0;
  for (uint8_t b : f) sum = uint16_t(sum + b);
  f.push_back(uint8_t(sum & 0xFF));
  f.push_back(uint8_t(sum >> 8));
  return f;
}

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void putText(Bytes& b, const std::string& text) {
  b.push_back(uint8_t(text.size()));
  b.insert(b.end(), text.begin(), text.end());
}

uint32_t get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct Exchange {
  uint16_t reply = 0;
  Bytes answer;  // the whole answer frame, checksum included; empty when none came
};

int openDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// The terminal's service port on a pseudo-terminal, polled as the platform does.
struct ServicePort {
  PtyComDriver line;
  char m_drive = '/';
  std::string m_folder;

  // The selection, the protocol, the current drive and the working folder are the process's: each
  // case starts with them as a program that has just started, and leaves them so for the cases
  // after it.
  ServicePort() {
    filefunc::fileGetDrive(m_drive);
    char* folder = getcwd(nullptr, 0);
    if (folder != nullptr) m_folder = folder;
    free(folder);
    comselectResetForTest();
    REQUIRE(comportInit());
    REQUIRE(line.open(0));
    comselectInit(0);
  }
  ~ServicePort() {
    comselectResetForTest();
    filefunc::fileSetDrive(m_drive);
    if (!m_folder.empty() && chdir(m_folder.c_str()) != 0) MESSAGE("the working folder could not be restored");
  }
  ServicePort(const ServicePort&) = delete;
  ServicePort& operator=(const ServicePort&) = delete;

  // Polls until done() holds, up to ms: the pseudo-terminal hands written bytes on from a kernel
  // worker, which on a busy machine can come later than a fixed pause.
  template <typename F>
  bool pollUntil(F done, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      comselectPoll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  void pollFor(int ms) { pollUntil([] { return false; }, ms); }

  // Sends the protocol's start sequence, which the selection consumes.
  void startSession() {
    line.send(frame(0x0000, {0x41}));
    REQUIRE(pollUntil([] { return comselectGetState() == COMSELECT_PROTOCOL; }));
  }

  // Sends bytes and polls until the reply and, after 0x0F00 when one is expected, the answer are in.
  Exchange exchange(const Bytes& bytes, bool expectAnswer = true) {
    line.send(bytes);
    Exchange result;
    Bytes in;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      comselectPoll();
      line.readAvailable(in);
      if (in.size() >= 2) {
        result.reply = uint16_t(in[0] | (in[1] << 8));
        if (result.reply != SL_REPLY_OK || !expectAnswer) break;
        if (in.size() >= 5 && in.size() >= size_t(in[4]) + 7) {
          result.answer.assign(in.begin() + 2, in.begin() + 2 + in[4] + 5);
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return result;
  }

  Exchange request(uint16_t id, const Bytes& payload) { return exchange(frame(id, payload)); }

  // Status byte and data of a file-access answer, after checking its id and checksum.
  Bytes fileAnswer(uint16_t id, const Bytes& payload, uint8_t* status) {
    const Exchange e = request(id, payload);
    REQUIRE(e.reply == SL_REPLY_OK);
    REQUIRE(e.answer.size() >= 6);
    CHECK(e.answer[0] == uint8_t((id + 1) & 0xFF));
    CHECK(e.answer[1] == uint8_t((id + 1) >> 8));
    uint16_t sum = 0;
    for (size_t i = 0; i + 2 < e.answer.size(); ++i) sum = uint16_t(sum + e.answer[i]);
    CHECK(e.answer[e.answer.size() - 2] == uint8_t(sum & 0xFF));
    CHECK(e.answer[e.answer.size() - 1] == uint8_t(sum >> 8));
    *status = e.answer[3];
    return Bytes(e.answer.begin() + 4, e.answer.end() - 2);
  }

  uint32_t open(const std::string& path, uint16_t id = 0x1506) {
    Bytes p;
    putText(p, path);
    uint8_t status = 0xFF;
    const Bytes data = fileAnswer(id, p, &status);
    REQUIRE(status == 0);
    return get32(data, 1 + path.size());
  }

  uint8_t status(uint16_t id, const Bytes& payload) {
    uint8_t s = 0xFF;
    fileAnswer(id, payload, &s);
    return s;
  }
};

Bytes handlePayload(uint32_t handle) {
  Bytes p;
  put32(p, handle);
  return p;
}

Bytes handleAnd(uint32_t handle, uint32_t value) {
  Bytes p;
  put32(p, handle);
  put32(p, value);
  return p;
}

Bytes writeBlockPayload(uint32_t handle, uint32_t block, const std::string& data) {
  Bytes p = handleAnd(handle, block);
  p.push_back(uint8_t(data.size()));
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_SUITE("base") {

TEST_CASE("service port: text commands and the debug print while idle") {
  ServicePort port;
  CHECK(port.line.lastBaudCode() == 3);  // the link's 9600 bit/s
  port.line.send("ping");
  port.pollFor(50);
  CHECK(port.line.receiveAll(100) == Bytes{'P', 'I', 'N', 'G', '\r', '\n'});
  port.line.send("pping");  // the second p ends the command and is dropped
  port.pollFor(50);
  CHECK(port.line.receiveAll(100).empty());
  port.line.send("baud3");
  port.pollFor(50);
  CHECK(port.line.lastBaudCode() == 5);
  port.line.send("baud6");
  port.pollFor(50);
  CHECK(port.line.lastBaudCode() == 5);
  port.line.send("axping");  // "a" and one byte with no command handler, then a command again
  port.pollFor(50);
  port.line.send("sdi");  // no identification set: nothing is sent
  port.pollFor(50);
  CHECK(port.line.receiveAll(100) == Bytes{'P', 'I', 'N', 'G', '\r', '\n'});

  CHECK(comselectPrintfMask(0, 2, "hidden %d", 2));
  CHECK(comselectPrintf(1, "shown %d\n", 1));
  const Bytes shown = port.line.receiveAll(100);
  CHECK(std::string(shown.begin(), shown.end()) == "shown 1\n");
  // With an identification set, sdi sends the identification frame and sd0 to sd9 call its action.
  static std::vector<uint16_t> actions;
  static const char* const texts[] = {"abc", "de", nullptr};
  comselectSetIdentification(0x1234, 0x5678, 0xAABBCCDD, texts, [](uint16_t index) { actions.push_back(index); });
  port.line.send("sdisd3");
  port.pollFor(50);
  Bytes ident{0x02, 0x01, 15, 0x34, 0x12, 0x78, 0x56, 0xDD, 0xCC, 0xBB, 0xAA, 'a', 'b', 'c', 0, 'd', 'e', 0};
  uint8_t sum = 0;
  for (uint8_t b : ident) sum = uint8_t(sum + b);
  ident.push_back(sum);
  CHECK(port.line.receiveAll(100) == ident);
  CHECK(actions == std::vector<uint16_t>{3});
  // The "a" command hands its bytes to the command handler until it says the command is complete.
  static std::string handed;
  comselectSetCommandHandler([](uint8_t byte) {
    handed += char(byte);
    return byte == '.';
  });
  port.line.send("axyz.ping");
  port.pollFor(50);
  CHECK(handed == "xyz.");
  CHECK(port.line.receiveAll(100) == Bytes{'P', 'I', 'N', 'G', '\r', '\n'});

  // A start sequence with a wrong checksum changes nothing.
  port.line.send(Bytes{0x00, 0x00, 0x01, 0x41, 0x42, 0x01});
  port.pollFor(50);
  CHECK(comselectIsIdle());
}

TEST_CASE("service port: a start sequence split over polls hands the port to the protocol") {
  ServicePort port;
  port.line.send(Bytes{0x00, 0x00, 0x01});
  port.pollFor(30);
  CHECK(comselectIsIdle());
  port.line.send(Bytes{0x41, 0x42, 0x00});
  CHECK(port.pollUntil([] { return comselectGetState() == COMSELECT_PROTOCOL; }));
  CHECK_FALSE(comselectIsIdle());
  CHECK(comselectPrintf(0, "not printed"));
  CHECK_FALSE(comselectWrite("x", 1));
  port.line.send("ping");  // text commands are off for good: the protocol takes the bytes
  port.pollFor(50);
  const Bytes out = port.line.receiveAll(100);
  CHECK(std::string(out.begin(), out.end()).find("PING") == std::string::npos);
}

TEST_CASE("serial protocol: each abandoned frame answers one reply code") {
  ServicePort port;
  port.startSession();

  Exchange connect = port.request(0x0000, {0x07});
  CHECK(connect.reply == SL_REPLY_OK);
  CHECK(connect.answer == Bytes{0x01, 0x00, 0x02, 0x13, 0x01, 0x17, 0x00});

  Bytes bad = frame(0x1512, handlePayload(1));
  bad[bad.size() - 2] = uint8_t(bad[bad.size() - 2] + 1);
  CHECK(port.exchange(bad).reply == SL_REPLY_CHECKSUM);
  CHECK(port.exchange(Bytes{0x2A, 0x15}).reply == SL_REPLY_UNKNOWN_ID);
  CHECK(port.exchange(Bytes{0x12, 0x15, 0x03}).reply == SL_REPLY_BAD_LENGTH);
  // An oversized length is refused after the length byte; its payload is flushed unread.
  Bytes oversized{0x1C, 0x15, 0xFF};
  oversized.insert(oversized.end(), 40, 0xAA);
  CHECK(port.exchange(oversized).reply == SL_REPLY_BAD_LENGTH);
  port.pollFor(50);

  // A pause of more than a second inside a frame (on the engine's own clock), then a normal frame.
  static std::atomic<uint32_t> fakeNow{0};
  fakeNow = uint32_t(rtkTimeMs());
  serialLinkSetClock([] { return fakeNow.load(); });
  port.line.send(Bytes{0x54, 0x15});
  port.pollFor(50);
  Bytes in;
  port.line.readAvailable(in);
  CHECK(in.empty());  // a second has not passed yet
  fakeNow += SL_BYTE_TIMEOUT_MS;
  port.pollFor(20);
  port.line.readAvailable(in);
  CHECK(in.empty());  // exactly a second: still within the frame
  fakeNow += 1;
  port.pollFor(20);
  port.line.readAvailable(in);
  serialLinkSetClock(nullptr);
  REQUIRE(in.size() == 2);
  CHECK(uint16_t(in[0] | (in[1] << 8)) == SL_REPLY_TIMEOUT);
  uint8_t status = 0xFF;
  const Bytes drive = port.fileAnswer(0x1554, {}, &status);
  CHECK(status == 0);
  CHECK(drive == Bytes{'/'});
}

TEST_CASE("serial protocol: block transfers write and read a file in 100-byte blocks") {
  ServicePort port;
  port.startSession();
  const uint32_t handle = port.open("transfer.bin");

  std::string content;
  for (int i = 0; i < 250; ++i) content += char('A' + i % 26);
  Bytes start = handleAnd(handle, 0);
  put32(start, 3);
  CHECK(port.status(0x151A, start) == 0);
  CHECK(port.status(0x151A, start) == 12);  // a second start is refused

  uint8_t status = 0xFF;
  Bytes reply = port.fileAnswer(0x151C, writeBlockPayload(handle, 1, content.substr(91, 91)), &status);
  CHECK(status == 0);
  CHECK(reply == Bytes{0, 0, 0, 0, 0});  // block 1 before block 0: nothing stored, 0 expected
  CHECK(port.status(0x151E, {}) == 12);   // not complete yet; the transfer goes on
  reply = port.fileAnswer(0x151C, writeBlockPayload(handle, 0, content.substr(0, 91)), &status);
  CHECK(reply == Bytes{1, 0, 0, 0, 0});
  reply = port.fileAnswer(0x151C, writeBlockPayload(handle, 1, content.substr(91, 91)), &status);
  CHECK(reply == Bytes{2, 0, 0, 0, 0});
  reply = port.fileAnswer(0x151C, writeBlockPayload(handle, 2, content.substr(182)), &status);
  CHECK(reply == Bytes{2, 0, 0, 0, 1});
  reply = port.fileAnswer(0x151C, writeBlockPayload(handle, 2, "overflow"), &status);
  CHECK(reply == Bytes{2, 0, 0, 0, 1});  // nothing more is stored once complete
  CHECK(port.status(0x151E, {}) == 0);
  CHECK(port.status(0x150A, handlePayload(handle)) == 0);
  CHECK(fileText("transfer.bin") == content);

  const uint32_t reader = port.open("transfer.bin", 0x1508);
  Bytes data = port.fileAnswer(0x1514, handleAnd(reader, 0xFFFFFFFFu), &status);
  CHECK(status == 0);
  CHECK(get32(data, 4) == 250);
  CHECK(get32(data, 8) == 3);
  CHECK(port.status(0x1514, handleAnd(reader, 100)) == 11);  // refused while a read runs
  std::string read;
  for (uint32_t block = 0; block < 4; ++block) {
    data = port.fileAnswer(0x1516, handleAnd(reader, block), &status);
    CAPTURE(block);
    const uint8_t count = data[8];
    CHECK(count == (block < 2 ? 100 : block == 2 ? 50 : 0));
    CHECK(data.size() == size_t(9 + count));
    read.append(data.begin() + 9, data.end());
  }
  CHECK(read == content);
  CHECK(port.status(0x1518, handlePayload(reader)) == 0);
  CHECK(port.status(0x1518, handlePayload(reader)) == 11);

  data = port.fileAnswer(0x1514, handleAnd(reader, 120), &status);
  CHECK(get32(data, 4) == 120);
  CHECK(get32(data, 8) == 2);
  data = port.fileAnswer(0x1516, handleAnd(reader, 1), &status);
  CHECK(data[8] == 20);
  CHECK(port.status(0x1518, handlePayload(reader)) == 0);
}

TEST_CASE("serial protocol: handles are session entries and lengths are checked against the payload") {
  ServicePort port;
  port.startSession();
  const int before = openDescriptors();
  const uint32_t first = port.open("one.txt");
  const uint32_t second = port.open("two.txt");
  CHECK(first == 1);
  CHECK(second == 2);
  CHECK(openDescriptors() == before + 2);
  CHECK(port.status(0x1512, handlePayload(7)) == 10);   // never opened
  CHECK(port.status(0x150A, handlePayload(0)) == 6);

  // A count byte that promises more data than the frame holds.
  Bytes shortBlock = handleAnd(first, 0);
  shortBlock.push_back(90);
  shortBlock.insert(shortBlock.end(), 5, 'x');
  Bytes start = handleAnd(first, 0);
  put32(start, 1);
  CHECK(port.status(0x151A, start) == 0);
  CHECK(port.exchange(frame(0x151C, shortBlock)).reply == SL_REPLY_BAD_LENGTH);
  // A text whose length byte runs past the payload.
  Bytes badText{80, 'a', 'b', 'c'};
  CHECK(port.exchange(frame(0x1508, badText)).reply == SL_REPLY_BAD_LENGTH);
  // A write transfer whose buffer would not fit 16 bits.
  Bytes huge = handleAnd(second, 0);
  put32(huge, 656);
  CHECK(port.status(0x1538, huge) == 12);
  // Drive letters name no file on this terminal.
  Bytes drivePath;
  putText(drivePath, "c:\\data\\file.txt");
  CHECK(port.status(0x1506, drivePath) == 4);

  // A new connect ends the session: its files are closed and its handles are gone.
  CHECK(port.request(0x0000, {0x01}).reply == SL_REPLY_OK);
  CHECK(openDescriptors() == before);
  CHECK(port.status(0x1512, handlePayload(first)) == 10);
}

TEST_CASE("serial protocol: lines folders search copy and drives") {
  ServicePort port;
  port.startSession();
  const uint32_t handle = port.open("lines.txt");
  Bytes start = handleAnd(handle, 0);
  put32(start, 1);
  CHECK(port.status(0x1538, start) == 0);
  uint8_t status = 0xFF;
  port.fileAnswer(0x153A, writeBlockPayload(handle, 0, "first line"), &status);
  CHECK(port.status(0x153C, {}) == 0);
  CHECK(port.status(0x1526, handleAnd(handle, 0)) == 0);
  Bytes lineStart = handlePayload(handle);
  lineStart.push_back(6);  // at most 5 characters
  Bytes data = port.fileAnswer(0x1532, lineStart, &status);
  CHECK(status == 0);
  CHECK(get32(data, 4) == 5);
  CHECK(get32(data, 8) == 1);
  data = port.fileAnswer(0x1534, handleAnd(handle, 0), &status);
  CHECK(std::string(data.begin() + 9, data.end()) == "first");
  CHECK(port.status(0x1536, handlePayload(handle)) == 0);
  Bytes zeroMax = handlePayload(handle);
  zeroMax.push_back(0);
  CHECK(port.status(0x1532, zeroMax) == 11);
  CHECK(port.status(0x150A, handlePayload(handle)) == 0);
  CHECK(fileText("lines.txt").rfind("first line", 0) == 0);

  // A long pattern and the longest name still fit the answer buffer: the echo gives way.
  const std::string longName = std::string(59, 'n') + ".txt";
  std::ofstream(longName) << "x";
  Bytes pattern;
  putText(pattern, std::string(70, '?') + "*.txt");
  port.fileAnswer(0x1544, pattern, &status);
  CHECK(status == 17);
  pattern.clear();
  putText(pattern, std::string(59, 'n') + "*.txt");
  data = port.fileAnswer(0x1544, pattern, &status);
  CHECK(status == 0);
  const uint8_t echoed = data[0];
  CHECK(echoed < 64);
  const uint8_t nameLength = data[1 + echoed + 13];
  CHECK(nameLength == 63);
  CHECK(std::string(data.begin() + 2 + echoed + 13, data.end()) == longName);
  CHECK(port.status(0x1546, {}) == 18);

  Bytes copy;
  putText(copy, "lines.txt");
  putText(copy, longName);
  CHECK(port.status(0x1550, copy) == 20);  // never overwrites
  CHECK(fileText(longName) == "x");

  Bytes folder;
  putText(folder, "sub/dir");
  CHECK(port.status(0x1548, folder) == 0);
  CHECK(port.status(0x1500, {'x'}) == 1);
  CHECK(port.status(0x1502, {'q'}) == 2);
  CHECK(port.status(0x1504, {'q'}) == 3);
  CHECK(port.status(0x1500, {'/'}) == 0);
  CHECK(port.fileAnswer(0x1554, {}, &status) == Bytes{'/'});
  CHECK(port.status(0x1552, {'c'}) == 0);
  CHECK(port.fileAnswer(0x1554, {}, &status) == Bytes{'c'});
}

}  // TEST_SUITE

TEST_SUITE("base") {

TEST_CASE("serial protocol: the requester side checks the answer it waits for") {
  REQUIRE(comportInit());
  PtyComDriver line;
  REQUIRE(line.open(1));
  REQUIRE(serialLinkOpen(1));
  auto await = [](uint16_t* code) {
    const uint8_t* answer = nullptr;
    uint32_t user = 0;
    for (int i = 0; i < 2000; ++i) {
      if (serialLinkAwaitAnswer(&answer, code, &user)) return user;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0xDEADu;
  };
  const Bytes request = frame(0x1554, {});
  struct Case {
    const char* what;
    Bytes reply;
    uint16_t code;
  } cases[] = {
      {"intact answer", Bytes{0x00, 0x0F, 0x55, 0x15, 0x02, 0x00, '/', 0x00, 0x00}, SL_REPLY_OK},
      {"answer checksum off", Bytes{0x00, 0x0F, 0x55, 0x15, 0x02, 0x00, '/', 0x01, 0x00}, SL_REPLY_ANSWER_CHECKSUM},
      {"another answer id", Bytes{0x00, 0x0F, 0x57, 0x15, 0x02, 0x00, '/', 0x00, 0x00}, SL_REPLY_WRONG_ANSWER_ID},
      {"answer too long", Bytes{0x00, 0x0F, 0x55, 0x15, 0x09}, SL_REPLY_ANSWER_LENGTH},
      {"refused", Bytes{0x80, 0x0F}, SL_REPLY_CHECKSUM},
      {"unknown reply", Bytes{0x33, 0x44}, SL_REPLY_NOT_HANDLED},
  };
  for (Case& c : cases) {
    CAPTURE(c.what);
    if (c.reply.size() == 9) {
      uint16_t sum = 0;
      for (size_t i = 2; i < 7; ++i) sum = uint16_t(sum + c.reply[i]);
      c.reply[7] = uint8_t(sum + c.reply[7]);  // a correct checksum, plus the case's error
      c.reply[8] = uint8_t(sum >> 8);
    }
    REQUIRE(serialLinkRequest(request.data(), true, 77, 0x1555, 1, 4));
    CHECK(line.receive(request.size()) == request);
    line.send(c.reply);
    uint16_t code = 0;
    CHECK(await(&code) == 77);
    CHECK(code == c.code);
  }
}

}  // TEST_SUITE
