// Test support: an ISOBUS host without a bus. It keeps a small address table of NAMEs, records
// every parameter group sent with its time, and injects received ones into the registered queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/src/host/isobusHost.h"

namespace proptest {

constexpr uint16_t kOwnManufacturer = ISO_DEFAULT_OWN_MANUFACTURER_CODE;

// A NAME with the given manufacturer code and identity.
inline TIsoName nameOf(uint16_t manufacturer, uint32_t identity) {
  return TIsoName(0xA0000000u, (static_cast<uint32_t>(manufacturer) << 21) | (identity & 0x1FFFFFu));
}

struct TSent {
  TIsoPg pg;
  std::chrono::steady_clock::time_point at;
};

class TFakeHost : public Isobus::IsobusHost {
public:
  TFakeHost() {
    isoSetOwnManufacturerCode(kOwnManufacturer);
    names[ownHandle] = nameOf(kOwnManufacturer, 1);
  }

  void registerPacketQueue(DorezuDezez::TMuxPacketQueue*, const Isobus::TPgnList&) override {}
  void registerPgQueue(DorezuDezez::TIsoPgQueue* queue, const Isobus::TPgnList&) override {
    std::lock_guard<std::mutex> guard(lock);
    rxQueue = queue;
  }
  void unregisterPacketQueue(DorezuDezez::TMuxPacketQueue*, const Isobus::TPgnList&) override {}
  void unregisterPgQueue(DorezuDezez::TIsoPgQueue* queue, const Isobus::TPgnList&) override {
    std::lock_guard<std::mutex> guard(lock);
    if (rxQueue == queue) rxQueue = nullptr;
  }
  TIsoName getName(uint16_t index) override {
    std::lock_guard<std::mutex> guard(lock);
    const auto it = names.find(index);
    return it == names.end() ? TIsoName() : it->second;
  }
  uint16_t getOwnHandle() override { return ownHandle; }
  uint16_t findIndexByName(const TIsoName& name) override {
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& entry : names)
      if (entry.second == name) return entry.first;
    return 0xFFFE;
  }
  uint16_t findIndexByNameMasked(const TIsoName&, const TIsoName&) override { return 0xFFFE; }
  uint8_t getAddress(uint16_t index) override { return static_cast<uint8_t>(index); }
  bool isClaimed(uint16_t index) override { return names.count(index) != 0; }
  bool isOwnClaimed() override { return ownClaimed; }
  bool send(const TIsoPg& pg, bool) override {
    std::lock_guard<std::mutex> guard(lock);
    if (failSends) return false;
    sent.push_back(TSent{pg, std::chrono::steady_clock::now()});
    changed.notify_all();
    return true;
  }
  bool sendLocal(const TIsoPg&) override { return false; }
  bool decode(const DorezuDezez::TMuxPacket*, TIsoMsgRef&) override { return false; }
  void release(DorezuDezez::TMuxPacket* packet) override { delete packet; }

  void addPeer(uint16_t handle, const TIsoName& name) {
    std::lock_guard<std::mutex> guard(lock);
    names[handle] = name;
  }
  // A received proprietary-A message from source to us (or to all with destination 0xFFFF).
  void receive(uint16_t source, const std::vector<uint8_t>& data, uint16_t destination = 1, uint8_t status = 0) {
    DorezuDezez::TIsoPgQueue* queue;
    {
      std::lock_guard<std::mutex> guard(lock);
      queue = rxQueue;
    }
    if (queue != nullptr) queue->push(TIsoPg(0xEF00, data, source, destination, status));
  }
  // The sent messages that match, oldest first.
  std::vector<TSent> sentTo(uint16_t destination, int firstByte = -1) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<TSent> out;
    for (const TSent& s : sent)
      if (s.pg.destination == destination && (firstByte < 0 || (!s.pg.data.empty() && s.pg.data[0] == firstByte)))
        out.push_back(s);
    return out;
  }
  // Waits until the predicate over the sent list holds; false after the time-out.
  bool waitFor(const std::function<bool(const std::vector<TSent>&)>& done, int timeoutMs = 3000) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return done(sent); });
  }
  bool waitForCount(uint16_t destination, int firstByte, std::size_t count, int timeoutMs = 3000) {
    return waitFor(
        [&](const std::vector<TSent>& all) {
          std::size_t n = 0;
          for (const TSent& s : all)
            n += (s.pg.destination == destination && !s.pg.data.empty() && s.pg.data[0] == firstByte) ? 1 : 0;
          return n >= count;
        },
        timeoutMs);
  }
  void clearSent() {
    std::lock_guard<std::mutex> guard(lock);
    sent.clear();
  }

  std::mutex lock;
  std::condition_variable changed;
  DorezuDezez::TIsoPgQueue* rxQueue = nullptr;
  std::map<uint16_t, TIsoName> names;
  std::vector<TSent> sent;
  uint16_t ownHandle = 1;
  std::atomic<bool> ownClaimed{true};
  std::atomic<bool> failSends{false};
};

// Polls a condition for up to timeoutMs; for state the host does not see.
inline bool eventually(const std::function<bool()>& done, int timeoutMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace proptest
