// Frame ports for the data link's tests: one fed and read by the test itself (no bus), and one
// on a simulated bus through the CAN socket interface, so that several data links share a bus.
#pragma once

#include <linux/can.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/datalink/linkPort.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

class TScriptedLinkPort : public TLinkPort {
public:
  bool read(CanFrame& frame) override {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_shutdown || !m_incoming.empty(); });
    if (m_shutdown) return false;
    frame = m_incoming.front();
    m_incoming.pop_front();
    return true;
  }
  bool write(const CanFrame& frame) override {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return !m_hold || m_shutdown; });
    if (!writable || m_shutdown) return false;
    m_written.push_back(frame);
    m_changed.notify_all();
    return true;
  }
  void shutdown() override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_shutdown = true;
    m_changed.notify_all();
  }

  // A frame the data link will read.
  void receive(uint32_t id, std::vector<uint8_t> data, bool extended = true) {
    CanFrame f{};
    f.id = id;
    f.extended = extended ? 1 : 0;
    f.length = static_cast<uint8_t>(data.size());
    std::memcpy(f.data, data.data(), data.size());
    std::lock_guard<std::mutex> lock(m_lock);
    m_incoming.push_back(f);
    m_changed.notify_all();
  }
  // Waits up to timeoutMs until count frames were written; the frames written so far.
  std::vector<CanFrame> written(size_t count = 0, int timeoutMs = 2000) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_written.size() >= count; });
    return m_written;
  }
  // While held, every write waits (a transmit queue that does not drain).
  void hold(bool on) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_hold = on;
    m_changed.notify_all();
  }
  void clearWritten() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_written.clear();
  }

  std::atomic<bool> writable{true};

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<CanFrame> m_incoming;
  std::vector<CanFrame> m_written;
  bool m_shutdown = false;
  bool m_hold = false;
};

// A participant of the simulated bus that SIMCAN_DIR names.
class TBusLinkPort : public TLinkPort {
public:
  explicit TBusLinkPort(const std::string& ifname) : m_socket(libbase::TCanSocket::open(ifname)) {
    if (m_socket) m_socket->setReceiveTimeout(20);
  }
  bool ok() const { return m_socket != nullptr; }
  bool read(CanFrame& frame) override {
    while (!m_shutdown) {
      can_frame k;
      if (m_socket->read(k) != libbase::TCanResult::Ok) continue;
      if ((k.can_id & (CAN_ERR_FLAG | CAN_RTR_FLAG)) != 0) continue;
      frame.extended = (k.can_id & CAN_EFF_FLAG) != 0 ? 1 : 0;
      frame.id = k.can_id & (frame.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
      frame.length = k.len > 8 ? 8 : k.len;
      std::memcpy(frame.data, k.data, frame.length);
      return true;
    }
    return false;
  }
  // Like the driver with its retry flag on: a full transmit queue is waited out.
  bool write(const CanFrame& frame) override {
    can_frame k{};
    k.can_id = (frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG;
    k.len = frame.length;
    std::memcpy(k.data, frame.data, 8);
    for (;;) {
      const libbase::TCanResult result = m_socket->write(k);
      if (result == libbase::TCanResult::Ok) return true;
      if (result != libbase::TCanResult::NoBuffers || m_shutdown) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void shutdown() override { m_shutdown = true; }

private:
  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::atomic<bool> m_shutdown{false};
};

// The three mailboxes that network management gives the data link, emptied and deleted at the end.
struct TLinkMailboxes {
  TLinkMailboxes() {
    rtkMailboxCreate(&transmit, 20);
    rtkMailboxCreate(&confirmation, 100);
    rtkMailboxCreate(&receive, 100);
  }
  ~TLinkMailboxes() {
    for (TRtkMailbox* box : {&transmit, &confirmation, &receive}) {
      isoMsgFlushQueue(box);
      rtkMailboxDelete(box);
    }
  }
  TLinkMailboxes(const TLinkMailboxes&) = delete;
  TLinkMailboxes& operator=(const TLinkMailboxes&) = delete;

  TRtkMailbox transmit = nullptr;
  TRtkMailbox confirmation = nullptr;
  TRtkMailbox receive = nullptr;
};

// Polls condition until it holds or timeoutMs passed; its last answer.
template <typename F>
bool waitFor(F condition, int timeoutMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The next message of a mailbox within timeoutMs; null when none came.
inline IsoMsgHandle nextMessage(TRtkMailbox& box, int timeoutMs = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    void* taken = nullptr;
    if (rtkMailboxTryGet(&box, &taken)) return taken;
    if (std::chrono::steady_clock::now() >= end) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A message for the transmit mailbox.
inline IsoMsgHandle outgoing(uint32_t pgn, uint8_t source, uint8_t destination, std::vector<uint8_t> data,
                             uint8_t status = 0, uint8_t priority = 6) {
  IsoMsgHandle h = isoMsgAlloc(static_cast<uint32_t>(data.size()), 0);
  IsoMsg* m = isoMsg(h);
  m->status = status;
  m->priority = priority;
  m->pgn = pgn;
  m->source = source;
  m->destination = destination;
  m->sourceHandle = m->destinationHandle = ISO_HANDLE_NONE;
  if (!data.empty()) std::memcpy(isoMsgData(h), data.data(), data.size());
  return h;
}
