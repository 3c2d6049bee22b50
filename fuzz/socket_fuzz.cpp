// Fuzz target: bytes from a socket peer read into frames, the layer commands of client and
// server, and the typed reads of a payload (checked against a plain model of the clamped reads).
//
// Input: the byte stream the peer sends, then a read script (kinds and positions of typed reads,
// then an application-information record to encode), then one byte for the script's length and
// one for the size of the receive buffer.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/linux/base/src/sockets/libbaseData.h"
#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "platform/linux/base/src/sockets/proprietarySocketIo.h"
#include "platform/linux/base/src/sockets/proprietarySocketPacket.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

namespace {

using fuzzsupport::expect;

// Small enough that the limit is reached, large enough for every frame a real peer sends here.
constexpr uint32_t kMaxPayload = 64u * 1024u;

class Client : public ProprietarySocketClient {
public:
  Client() : ProprietarySocketClient(1) {}
  using ProprietarySocketClient::handleLayerPacket;
};

class Server : public ProprietarySocketServer {
public:
  Server() : ProprietarySocketServer(0, 1) {}
  using ProprietarySocketServer::handleLayerPacket;
};


// The model: the bytes [pos, pos + count) that exist, folded little- or big-endian into 64 bits.
uint64_t modelLE(const libbase::TData& d, uint64_t pos, uint32_t count) {
  uint64_t value = 0;
  for (uint64_t i = pos; i < pos + count && i < d.size(); ++i)
    if (i - pos < 8) value |= static_cast<uint64_t>(d[i]) << (8 * (i - pos));
  return value;
}

uint64_t modelBE(const libbase::TData& d, uint64_t pos, uint32_t count) {
  uint64_t value = 0;
  for (uint64_t i = pos; i < pos + count && i < d.size(); ++i) value = (value << 8) | d[i];
  return value;
}

uint64_t modelEnd(const libbase::TData& d, uint64_t pos, uint32_t count) {
  return std::min<uint64_t>(pos + count, d.size());
}

// Positions near the payload are the interesting ones; now and then any 32-bit value.
int32_t position(FuzzedDataProvider& in, const libbase::TData& d) {
  if (in.ConsumeBool()) return in.ConsumeIntegral<int32_t>();
  return in.ConsumeIntegralInRange<int32_t>(-1, static_cast<int32_t>(d.size()) + 8);
}

void checkReads(FuzzedDataProvider& script, const libbase::TData& payload) {
  const libbase::TData& d = payload;
  const uint8_t steps = script.ConsumeIntegralInRange<uint8_t>(0, 12);
  for (uint8_t step = 0; step < steps && script.remaining_bytes() > 0; ++step) {
    const int32_t pos = position(script, d);
    const uint64_t at = pos >= 0 ? static_cast<uint64_t>(pos) : d.cursor();
    const bool inside = at <= d.size();
    const uint32_t count = script.ConsumeIntegralInRange<uint32_t>(0, 9);
    switch (script.ConsumeIntegralInRange<int>(0, 11)) {
      case 0: {  // positional little-endian reads of every width
        const uint64_t cursor = d.cursor();
        const bool atCursor = pos < 0;
        const uint8_t v8 = d.getU8LE(pos);
        if (atCursor) d.setCursor(static_cast<uint32_t>(cursor));
        const uint16_t v16 = d.getU16LE(pos);
        if (atCursor) d.setCursor(static_cast<uint32_t>(cursor));
        const uint32_t v24 = d.getU24LE(pos);
        if (atCursor) d.setCursor(static_cast<uint32_t>(cursor));
        const uint32_t v32 = d.getU32LE(pos);
        expect(v8 == static_cast<uint8_t>(modelLE(d, at, 1)), "getU8LE");
        expect(v16 == static_cast<uint16_t>(modelLE(d, at, 2)), "getU16LE");
        expect(v24 == static_cast<uint32_t>(modelLE(d, at, 3)), "getU24LE");
        expect(v32 == static_cast<uint32_t>(modelLE(d, at, 4)), "getU32LE");
        if (atCursor && inside) expect(d.cursor() == modelEnd(d, at, 4), "getU32LE cursor");
        if (!atCursor) expect(d.cursor() == cursor, "a positional read moved the cursor");
        break;
      }
      case 1: {  // positional big-endian reads
        const uint64_t cursor = d.cursor();
        const uint16_t v16 = d.getU16(pos);
        if (pos < 0) d.setCursor(static_cast<uint32_t>(cursor));
        const uint32_t v32 = d.getU32(pos);
        expect(v16 == static_cast<uint16_t>(modelBE(d, at, 2)), "getU16");
        expect(v32 == static_cast<uint32_t>(modelBE(d, at, 4)), "getU32");
        if (pos < 0 && inside) expect(d.cursor() == modelEnd(d, at, 4), "getU32 cursor");
        break;
      }
      case 2: {  // cursor reads, little-endian
        const uint32_t width = script.ConsumeIntegralInRange<uint32_t>(1, 4);
        uint32_t v = 0;
        switch (width) {
          case 1: v = d.readU8LE(pos); break;
          case 2: v = d.readU16LE(pos); break;
          case 3: v = d.readU24LE(pos); break;
          default: v = d.readU32LE(pos); break;
        }
        expect(v == static_cast<uint32_t>(modelLE(d, at, width)), "readU*LE");
        if (inside) expect(d.cursor() == modelEnd(d, at, width), "readU*LE cursor");
        break;
      }
      case 3: {  // cursor reads, big-endian
        const bool wide = script.ConsumeBool();
        const uint32_t v = wide ? d.readU32(pos) : d.readU16(pos);
        expect(v == static_cast<uint32_t>(modelBE(d, at, wide ? 4 : 2)), "readU16/readU32");
        if (inside) expect(d.cursor() == modelEnd(d, at, wide ? 4 : 2), "readU16/readU32 cursor");
        break;
      }
      case 4: {  // counted text
        const std::string text = d.readString8(pos);
        if (at < d.size()) {
          const uint64_t first = at + 1;
          const uint64_t take = std::min<uint64_t>(d[static_cast<size_t>(at)], d.size() - first);
          expect(text == d.toString(static_cast<uint32_t>(first), static_cast<uint32_t>(take)), "readString8 text");
          expect(d.cursor() == first + take, "readString8 cursor");
        } else {
          expect(text.empty(), "readString8 past the end");
        }
        break;
      }
      case 5: {  // workers with a byte count, little-endian
        uint32_t p = pos >= 0 ? static_cast<uint32_t>(pos) : d.cursor();
        const uint32_t start = p;
        const bool wide = script.ConsumeBool();
        const uint32_t v = wide ? d.getU32LE(p, count) : d.getU16LE(p, count);
        const uint32_t width = count != 0 ? count : (wide ? 4 : 2);
        const uint64_t model = modelLE(d, start, width);
        expect(v == (wide ? static_cast<uint32_t>(model) : static_cast<uint16_t>(model)), "getU*LE worker");
        if (start <= d.size()) expect(p == modelEnd(d, start, width), "getU*LE worker position");
        break;
      }
      case 6: {  // workers with a byte count, big-endian
        uint32_t p = pos >= 0 ? static_cast<uint32_t>(pos) : d.cursor();
        const uint32_t start = p;
        const uint32_t v32 = d.getU32(p, count);
        const uint32_t width = count == 0 ? 4 : count;
        expect(v32 == static_cast<uint32_t>(modelBE(d, start, width)), "getU32 worker");
        uint32_t q = start;
        const uint16_t v16 = d.getU16(q, count);
        expect(v16 == static_cast<uint16_t>(modelBE(d, start, count == 0 ? 2 : count)), "getU16 worker");
        break;
      }
      case 7: {  // 8-bit worker: the first byte of those it spans
        uint32_t p = pos >= 0 ? static_cast<uint32_t>(pos) : d.cursor();
        const uint32_t start = p;
        const uint8_t v = d.getU8LE(p, count);
        expect(v == static_cast<uint8_t>(modelLE(d, start, count == 0 ? 1 : count)), "getU8LE worker");
        break;
      }
      case 8: {  // text and pointer views
        const uint32_t first = static_cast<uint32_t>(pos);
        const uint32_t n = script.ConsumeIntegral<uint32_t>();
        const std::string text = d.toString(first, n);
        const uint64_t begin = std::min<uint64_t>(first, d.size());
        expect(text.size() == std::min<uint64_t>(static_cast<uint64_t>(begin) + n, d.size()) - begin, "toString size");
        expect((d.data(first) != nullptr) == (first < d.size()), "data(offset)");
        break;
      }
      case 9:
        d.setCursor(static_cast<uint32_t>(pos));
        expect(d.remaining() == (d.cursor() < d.size() ? d.size() - d.cursor() : 0), "remaining");
        break;
      case 10: {  // a copy compares equal and reads the same
        libbase::TData copy(d);
        expect(copy == d, "copy equality");
        libbase::TData moved(std::move(copy));
        expect(moved == d && copy.empty(), "move");
        break;
      }
      default: {  // appends after reads: the cursor stays, the bytes grow
        libbase::TData grown(d);
        const uint32_t cursor = grown.cursor();
        grown.putU16LE(static_cast<uint16_t>(pos), count);
        grown.putU32(static_cast<uint32_t>(pos), count);
        grown.putString8(d.toString(0, 300));
        expect(grown.cursor() == cursor, "append moved the cursor");
        break;
      }
    }
  }
}

// The server's application information, as the client decodes it, is what was encoded.
void checkAppInfo(FuzzedDataProvider& script, Client& client) {
  const uint32_t processId = script.ConsumeIntegral<uint32_t>();
  const std::string name = script.ConsumeRandomLengthString(300);
  const std::string version = script.ConsumeRandomLengthString(300);
  const std::string label = script.ConsumeRandomLengthString(300);
  ProprietarySocketCommon::TPacket* packet = ProprietarySocketServer::makeAppInfoPacket(processId, name, version, label);
  std::unique_ptr<ProprietarySocketCommon::TPacket> owner(packet);
  expect(client.handleLayerPacket(packet), "application information not consumed");
  const TAppInfo info = client.serverInfo();
  expect(info.processId() == processId, "application information: process id");
  expect(info.appName() == name.substr(0, 250), "application information: name");
  expect(info.version() == version.substr(0, 250), "application information: version");
  expect(info.versionLabel() == label.substr(0, 250), "application information: label");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client client;
  static Server server;
  static std::ostringstream traceText;
  static bool traced = [] {
    client.setTrace(32, traceText);
    return true;
  }();
  (void)traced;

  FuzzedDataProvider script(data, size);
  const size_t readerSize = script.ConsumeIntegralInRange<size_t>(1, 64);
  const size_t scriptBytes = script.ConsumeIntegralInRange<size_t>(0, 96);
  const std::vector<uint8_t> rest = script.ConsumeRemainingBytes<uint8_t>();
  const size_t streamSize = rest.size() > scriptBytes ? rest.size() - scriptBytes : 0;
  const std::vector<uint8_t> scriptData(rest.begin() + static_cast<std::ptrdiff_t>(streamSize), rest.end());
  FuzzedDataProvider reads(scriptData.data(), scriptData.size());

  // The peer writes the whole stream and closes its end; the reader sees it as a real
  // connection does, through the same buffered reader as the receive thread.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fuzzsupport::fail("socketpair");
  size_t sent = 0;
  while (sent < streamSize) {
    const ssize_t n = send(fds[1], rest.data() + sent, streamSize - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;  // more than the socket holds: the rest is left out
    sent += static_cast<size_t>(n);
  }
  shutdown(fds[1], SHUT_WR);
  {
    proprietarySocketIo::TBufferedReader reader(fds[0], readerSize);
    const ProprietarySocketPacket::TChunkReader receive = [&reader](void* buffer, size_t n) {
      return reader.receive(buffer, n);
    };
    for (;;) {
      auto* packet = new ProprietarySocketCommon::TPacket();
      std::unique_ptr<ProprietarySocketCommon::TPacket> owner(packet);
      if (!packet->readPacket(receive, kMaxPayload, fds[0])) {
        expect(packet->command() == 0 && packet->size() == 0, "a failed read left a command or payload");
        break;
      }
      expect(packet->size() <= kMaxPayload, "payload above the limit");
      // A frame written back is the frame read, header extras dropped.
      const libbase::TData frame = packet->frame();
      expect(frame.size() == packet->size() + ProprietarySocketPacket::kHeaderSize &&
                 frame.getU32(0) == frame.size() && frame.getU16(4) == packet->command(),
             "frame header");
      client.callTraceCallbacks(1, 0, "-r", libbase::TParam<unsigned short>(packet->command()), packet->payload());
      checkReads(reads, packet->payload());
      packet->payload().setCursor(0);
      libbase::TData payload = packet->payload();
      // A ping request is answered with the packet itself, which then belongs to the server.
      ProprietarySocketCommon::TPacket* forServer = new ProprietarySocketCommon::TPacket(*packet);
      server.handleLayerPacket(0, forServer);
      delete forServer;
      client.handleLayerPacket(packet);
      expect(packet->payload() == payload, "the client changed a packet it read");
    }
  }
  close(fds[0]);
  close(fds[1]);
  if (reads.remaining_bytes() > 0) checkAppInfo(reads, client);

  traceText.str(std::string());
  std::lock_guard<threadfunc::mutex> guard(ProprietarySocketClient::connectionListMutex());
  ProprietarySocketClient::connectionList().clear();
  return 0;
}
