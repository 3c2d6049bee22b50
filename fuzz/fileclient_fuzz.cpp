// Fuzz target: every file-server message as it arrives at the file client (status, properties,
// volume status, and the responses to open, read, seek, attributes, date and time, directory
// entries), of any length, from two servers, with handles of each kind waiting for them.
//
// Input: records of a length byte (messages of 0 to 255 bytes), a source byte (bit 0 picks one of
// two servers; bit 1 first opens a handle of the kind in bits 2-4 on that server) and the bytes
// of the message. No local files are involved: the handles are plain opens, folder and volume
// listings, path operations and current-directory requests.
// link: isobase base linuxbase rtkernel
#include <cstdint>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"

namespace {

using fuzzsupport::expect;

class TQuietClient : public Isobus::FileClient {
public:
  void volumeStatusChanged(int volume, int server) override {
    Isobus::TVolumeStatus v;
    expect(getVolumeStatus(volume, v, server), "reported volume unknown");
    ++reports;
  }
  void fileHandleChanged(int handle) override {
    expect(handle >= 0, "negative handle notified");
    getDirEntries(handle);
    getCurrentDirectory(handle);
  }
  int reports = 0;
};

class TNullHost : public Isobus::FileClientHost {
public:
  void acceptPgn(Isobus::TFsPacketQueue*) override {}
  TIsoName getIsoName(uint16_t) override { return TIsoName(); }
  uint8_t getAddress(uint16_t) override { return 0x60; }
  bool send(TIsoPg& pg, bool) override {
    expect(pg.data.size() >= 8, "message shorter than 8 bytes sent");
    expect(pg.data[0] > 2 ? pg.data[1] <= 250 : true, "TAN out of range");
    return true;
  }
  bool decode(Isobus::TFsPacket*, TIsoMsgRef&) override { return false; }
  void release(Isobus::TFsPacket*) override {}
  std::string getName() override { return "fuzz"; }
};

void openHandle(Isobus::FileClient& client, int server, int kind) {
  switch (kind) {
    case 0: client.openRead("\\a.txt", server); break;
    case 1: client.openDirectory("\\d\\*.zip", server); break;
    case 2: client.startFolderRead("\\\\v\\d\\", server); break;
    case 3: client.startVolumeRead(server); break;
    case 4: client.requestCurrentDirectory(server); break;
    case 5: client.requestAttributes("\\a", server); break;
    case 6: client.requestDateTime("\\a", server); break;
    default: client.openFile("\\w", 5, server); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TQuietClient client;
  TNullHost host;
  client.setHost(&host);
  int64_t now = 0;
  client.setClock([&now] { return now; });
  size_t pos = 0;
  int records = 0;
  while (pos + 2 <= size && records < 64) {
    const size_t length = data[pos];
    const uint8_t source = data[pos + 1];
    pos += 2;
    const size_t n = length <= size - pos ? length : size - pos;
    const uint16_t handle = (source & 1) ? 9 : 7;
    const int server = (source & 1) ? 1 : 0;
    if (source & 2) openHandle(client, server, (source >> 2) & 7);
    // A copy of exactly the message's bytes, so that the sanitizer sees any read past its end.
    std::vector<uint8_t> message(data + pos, data + pos + n);
    client.handleMessage(handle, message.empty() ? nullptr : message.data(), message.size());
    if (source & 0x80) {
      now += 3000;
      client.updateTick(server);
    }
    if ((source & 0x60) == 0x60) client.statusTimeout(server);
    pos += n;
    ++records;
  }
  for (int h = 0; h < 16; ++h) client.freeHandle(h, true);
  client.setHost(nullptr);
  return 0;
}
