// Test support of the file-client tests: a host that loops the client's requests into in-process
// test file servers and hands their answers back one at a time, and a client that records its
// notifications.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"
#include "protocol/ISO11783/base/src/fileclient/fileServerMessages.h"
#include "sim/fs/core/fileServerCore.h"
#include "tests/support/testFolder.h"

namespace fctest {

using Bytes = std::vector<uint8_t>;

class RecordingClient : public Isobus::FileClient {
public:
  ~RecordingClient() override = default;
  void volumeStatusChanged(int volume, int server) override { volumes.emplace_back(volume, server); }
  void fileHandleChanged(int handle) override { handles.push_back(handle); }
  std::vector<std::pair<int, int>> volumes;  // {volume, server}
  std::vector<int> handles;
};

class LoopbackHost : public Isobus::FileClientHost {
public:
  struct Sent {
    uint16_t destination;
    Bytes data;
  };

  explicit LoopbackHost(Isobus::FileClient& client) : m_client(client) { client.setHost(this); }
  ~LoopbackHost() override { m_client.setHost(nullptr); }

  // A server that answers the requests sent to the handle (none: requests are only recorded).
  void attach(uint16_t handle, SimFs::FileServerCore* core) { m_servers[handle] = core; }

  void acceptPgn(Isobus::TFsPacketQueue*) override {}
  TIsoName getIsoName(uint16_t handle) override {
    const auto it = names.find(handle);
    return TIsoName::fromU64(it != names.end() ? it->second : (0xA00000000ull | handle));
  }
  uint8_t getAddress(uint16_t handle) override { return static_cast<uint8_t>(0x80 + handle); }
  bool send(TIsoPg& pg, bool) override {
    sent.push_back({pg.destination, pg.data});
    auto it = m_servers.find(pg.destination);
    if (it != m_servers.end() && it->second != nullptr) {
      Bytes answer = it->second->handleRequest(pg.data.data(), pg.data.size());
      if (!answer.empty()) m_pending.emplace_back(pg.destination, std::move(answer));
    }
    return true;
  }
  bool decode(Isobus::TFsPacket*, TIsoMsgRef&) override { return false; }
  void release(Isobus::TFsPacket*) override {}
  std::string getName() override { return "loopback"; }

  // Hands the waiting answers to the client, each possibly causing more; the number delivered.
  std::size_t pump(std::size_t limit = 1000000) {
    std::size_t n = 0;
    while (!m_pending.empty() && n < limit) {
      auto next = std::move(m_pending.front());
      m_pending.pop_front();
      m_client.handleMessage(next.first, next.second.data(), next.second.size());
      ++n;
    }
    return n;
  }
  // A File Server Status from the handle, then every answer it leads to.
  void status(uint16_t handle, SimFs::FileServerCore* core = nullptr) {
    const Bytes msg = core ? core->statusMessage() : Bytes{0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    m_client.handleMessage(handle, msg.data(), msg.size());
    pump();
  }
  void deliver(uint16_t source, const Bytes& msg) {
    m_client.handleMessage(source, msg.data(), msg.size());
    pump();
  }
  // Answers waiting, not yet delivered.
  std::size_t waiting() const { return m_pending.size(); }
  void dropWaiting() { m_pending.clear(); }

  // Sent messages with the function code.
  std::size_t count(uint8_t code) const {
    std::size_t n = 0;
    for (const Sent& s : sent) n += !s.data.empty() && s.data[0] == code ? 1 : 0;
    return n;
  }
  std::vector<Sent> sent;
  std::map<uint16_t, uint64_t> names;  // NAMEs of handles; others get 0xA00000000 | handle

private:
  Isobus::FileClient& m_client;
  std::map<uint16_t, SimFs::FileServerCore*> m_servers;
  std::deque<std::pair<uint16_t, Bytes>> m_pending;
};

// A folder served by a test file server under one handle, and a client connected to it (no
// threads: the test drives everything).
struct ServedFolder {
  static constexpr uint16_t kHandle = 7;
  TestFolder folder;
  SimFs::TServerOptions options;
  std::unique_ptr<SimFs::FileServerCore> core;
  RecordingClient client;
  LoopbackHost host{client};
  int64_t clock = 1000;

  explicit ServedFolder(bool multiVolume = false) {
    options.root = folder.path();
    options.multiVolume = multiVolume;
    client.setClock([this] { return clock; });
  }
  void connect() {
    core = std::make_unique<SimFs::FileServerCore>(options);
    host.attach(kHandle, core.get());
    host.status(kHandle, core.get());
  }
  std::string bytesFile(const std::string& name, std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
    writeText(folder / name, text);
    return text;
  }
  // Hands the client's notifications to their users, as the application's event handler does,
  // until nothing more happens.
  void drive(const std::function<void(int server, int volume)>& onVolume, const std::function<void(int)>& onHandle) {
    for (int round = 0; round < 100000; ++round) {
      host.pump();
      if (client.volumes.empty() && client.handles.empty()) return;
      auto volumes = std::move(client.volumes);
      auto handles = std::move(client.handles);
      client.volumes.clear();
      client.handles.clear();
      for (const auto& v : volumes) onVolume(v.second, v.first);
      for (int h : handles) onHandle(h);
    }
  }
};

}  // namespace fctest
