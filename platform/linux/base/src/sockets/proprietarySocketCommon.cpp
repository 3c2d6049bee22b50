// Connection threads of the socket message layer and its packet tracing.
#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketIo.h"

// Shared by the two threads of a connection and by every thread that sends on it; each thread holds
// a reference, the last one to end frees it.
struct ProprietarySocketCommon::TLink {
  ProprietarySocketCommon* owner;
  int fd;
  TPacketQueue* rxQueue;
  TPacketQueue* txQueue;
  uint32_t maxPayload;
  uint32_t sendTimeoutMs;

  // Serialises the senders' decisions (write at once or queue) with the queueing itself, so that
  // frames leave in the order they were offered.
  std::mutex sendLock;
  // Packets queued or being written by the transmit thread; a sender may write itself only at 0.
  std::atomic<int32_t> inFlight{0};
  // Set under sendLock: the connection is being closed, or a write failed and it is being ended.
  bool closed = false;
  std::atomic<bool> failed{false};
};

namespace {

// The part of a frame that a sender's own write could not finish; the transmit thread writes it
// verbatim before anything queued behind it.
class TFrameRest : public ProprietarySocketPacket {
public:
  TFrameRest(const uint8_t* bytes, size_t count) { payload().append(bytes, count); }
};

}  // namespace

ProprietarySocketCommon::ProprietarySocketCommon(int port)
    : traceStream_(&std::cout), name_("port_" + std::to_string(port)) {}

ProprietarySocketCommon::~ProprietarySocketCommon() = default;

void ProprietarySocketCommon::setTrace(uint32_t maxBytes, std::ostream& stream) {
  uint32_t previous;
  {
    std::lock_guard<std::mutex> guard(traceLock_);
    previous = tracerId_;
    tracerId_ = 0;
  }
  if (previous != 0) removeTraceCallback(previous);
  {
    std::lock_guard<std::mutex> guard(traceLock_);
    traceStream_ = &stream;
    maxTraceBytes_ = maxBytes;
  }
  const uint32_t id = addTraceCallback(&ProprietarySocketCommon::tracePacket);
  std::lock_guard<std::mutex> guard(traceLock_);
  tracerId_ = id;
}

uint32_t ProprietarySocketCommon::addTraceCallback(TTraceCallback callback) {
  std::lock_guard<std::mutex> guard(traceLock_);
  const uint32_t id = ++lastCallbackId_;
  traceCallbacks_[id] = std::move(callback);
  tracing_ = true;
  return id;
}

void ProprietarySocketCommon::removeTraceCallback(uint32_t id) {
  std::lock_guard<std::mutex> guard(traceLock_);
  traceCallbacks_.erase(id);
  tracing_ = !traceCallbacks_.empty();
}

void ProprietarySocketCommon::callTraceCallbacks(int port, int client, const std::string& text,
                                                 const libbase::TParam<unsigned short>& command,
                                                 const libbase::TData& payload) const {
  if (!tracing_) return;
  std::vector<TTraceCallback> callbacks;
  {
    std::lock_guard<std::mutex> guard(traceLock_);
    callbacks.reserve(traceCallbacks_.size());
    for (const auto& entry : traceCallbacks_) callbacks.push_back(entry.second);
  }
  for (const TTraceCallback& callback : callbacks) callback(*this, port, client, text, command, payload);
}

void ProprietarySocketCommon::tracePacket(const ProprietarySocketCommon& object, int port, int client,
                                          const std::string& text, const libbase::TParam<unsigned short>& command,
                                          const libbase::TData& payload) {
  uint32_t maxBytes;
  {
    std::lock_guard<std::mutex> guard(object.traceLock_);
    maxBytes = object.maxTraceBytes_;
  }
  // Built apart and written at once under the lock: the connections' reader threads trace in
  // parallel, and a stream other than std::cout is not safe to write from two threads.
  std::ostringstream line;
  line << "p:" << port << " client " << std::setw(2) << client << " " << text;
  if (command.isSet()) line << " cmd: " << std::setw(4) << command.get();
  if (!payload.empty()) {
    line << " sz: " << std::setw(2) << payload.size() << " :";
    const uint32_t shown = payload.size() < maxBytes ? payload.size() : maxBytes;
    line << std::hex << std::setfill('0');
    for (uint32_t i = 0; i < shown; ++i) line << " " << std::setw(2) << static_cast<unsigned>(payload[i]);
    line << std::setfill(' ') << std::dec;
  }
  line << "\n";
  std::lock_guard<std::mutex> guard(object.traceLock_);
  *object.traceStream_ << line.str() << std::flush;
}

size_t ProprietarySocketCommon::receiveChunk(int fd, void* buffer, size_t n) {
  return proprietarySocketIo::receiveChunk(fd, buffer, n);
}

void ProprietarySocketCommon::flushQueue(TPacketQueue& queue) {
  TPacket* packet = nullptr;
  while (queue.tryPop(&packet)) delete packet;
}

ProprietarySocketCommon::TConnection ProprietarySocketCommon::startConnection(int fd, TPacketQueue& rxQueue,
                                                                              TPacketQueue& txQueue) {
  TConnection connection;
  connection.fd = fd;
  // Frames go out whole in one write each; delaying small frames for coalescing only adds latency
  // to request and reply protocols. Ignored on sockets that are not TCP.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const uint32_t timeoutMs = sendTimeoutMs_;
  if (timeoutMs > 0) {
    timeval timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  }

  auto link = std::make_shared<TLink>();
  link->owner = this;
  link->fd = fd;
  link->rxQueue = &rxQueue;
  link->txQueue = &txQueue;
  link->maxPayload = maxPayload_;
  link->sendTimeoutMs = timeoutMs;
  connection.link = link;

  auto* rxRef = new std::shared_ptr<TLink>(link);
  connection.rxThread = threadfunc::ThreadCreate(kThreadPriority, &ProprietarySocketCommon::processRx, rxRef,
                                                 kConnectionStackSize, __FILE__, __LINE__, name_ + "_processRx");
  if (!connection.rxThread) {
    // Without a receive thread nothing would ever end the connection: report it as ended at once.
    std::cerr << "ProprietarySocketCommon::startConnection() " + name_ + " fd " + std::to_string(fd) +
                     ": no receive thread\n"
              << std::flush;
    delete rxRef;
    link->failed = true;
    rxQueue.push(nullptr);
    return connection;
  }
  auto* txRef = new std::shared_ptr<TLink>(link);
  connection.txThread = threadfunc::ThreadCreate(kThreadPriority, &ProprietarySocketCommon::processTx, txRef,
                                                 kConnectionStackSize, __FILE__, __LINE__, name_ + "_processTx");
  if (!connection.txThread) {
    // The receive thread ends when the socket is shut down and then posts the end marker.
    std::cerr << "ProprietarySocketCommon::startConnection() " + name_ + " fd " + std::to_string(fd) +
                     ": no transmit thread\n"
              << std::flush;
    delete txRef;
    link->failed = true;
    ::shutdown(fd, SHUT_RDWR);
  }
  return connection;
}

void* ProprietarySocketCommon::processRx(void* arg) {
  const std::unique_ptr<std::shared_ptr<TLink>> ref(static_cast<std::shared_ptr<TLink>*>(arg));
  TLink& link = **ref;
  TPacketQueue& rxQueue = *link.rxQueue;
  proprietarySocketIo::TBufferedReader reader(link.fd);
  const TPacket::TChunkReader receive = [&reader](void* buffer, size_t n) { return reader.receive(buffer, n); };
  for (;;) {
    auto* packet = new TPacket();
    if (!packet->readPacket(receive, link.maxPayload, link.fd)) {
      delete packet;
      break;
    }
    // Blocking: a slow reader throttles the socket instead of losing packets.
    rxQueue.push(packet);
  }
  // The connection is over: senders drop their packets from now on.
  link.failed = true;
  // Packets received but not yet handled are dropped with the connection.
  flushQueue(rxQueue);
  rxQueue.push(nullptr);
  link.txQueue->push(nullptr);
  return nullptr;
}

namespace {

// Ends a connection whose stream can no longer be trusted: a frame may have gone out in part, and
// anything written after it would be read out of step. The receive thread then sees the socket
// fail and ends the connection as for any other loss.
void failLink(ProprietarySocketCommon::TLink& link, int error);

}  // namespace

void* ProprietarySocketCommon::processTx(void* arg) {
  const std::unique_ptr<std::shared_ptr<TLink>> ref(static_cast<std::shared_ptr<TLink>*>(arg));
  TLink& link = **ref;
  TPacketQueue& txQueue = *link.txQueue;
  for (;;) {
    TPacket* packet = txQueue.pop();
    if (packet == nullptr) break;
    if (!link.failed) {
      bool sent;
      if (dynamic_cast<TFrameRest*>(packet) != nullptr) {
        iovec part{packet->data(), packet->size()};
        sent = proprietarySocketIo::sendAll(link.fd, &part, 1);
      } else {
        sent = packet->sendPacket(link.fd);
      }
      if (!sent) failLink(link, errno);
    }
    delete packet;
    // Only once the frame is wholly out may a sender write the next one itself.
    --link.inFlight;
  }
  flushQueue(txQueue);
  return nullptr;
}

namespace {

void failLink(ProprietarySocketCommon::TLink& link, int error) {
  if (link.failed.exchange(true)) return;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    std::cerr << "ProprietarySocketCommon::processTx() " + link.owner->getName() + " fd " + std::to_string(link.fd) +
                     ": peer took no data for " + std::to_string(link.sendTimeoutMs) + " ms, connection ended\n"
              << std::flush;
  }
  ::shutdown(link.fd, SHUT_RDWR);
}

}  // namespace

ProprietarySocketCommon::TOffer ProprietarySocketCommon::offerPacket(const std::shared_ptr<TLink>& link,
                                                                     TPacket*& packet) {
  if (packet == nullptr) return TOffer::Closed;
  const TOffer result = offer(link.get(), *packet, packet);
  if (result != TOffer::Full) packet = nullptr;
  return result;
}

ProprietarySocketCommon::TOffer ProprietarySocketCommon::offerCopy(const std::shared_ptr<TLink>& link,
                                                                   const TPacket& packet) {
  return offer(link.get(), packet, nullptr);
}

ProprietarySocketCommon::TOffer ProprietarySocketCommon::offer(TLink* link, const TPacket& packet, TPacket* owned) {
  if (link == nullptr) {
    delete owned;
    return TOffer::Closed;
  }
  std::lock_guard<std::mutex> guard(link->sendLock);
  if (link->closed || link->failed) {
    delete owned;
    return TOffer::Closed;
  }
  if (link->inFlight == 0) {
    // Nothing ahead of this frame: write it from this thread, which saves the hand-over to the
    // transmit thread on every request and reply. Never waits: a full socket leaves the rest to
    // the transmit thread.
    uint8_t header[ProprietarySocketPacket::kHeaderSize];
    packet.frameHeader(header);
    iovec parts[2] = {{header, sizeof header}, {const_cast<uint8_t*>(packet.data()), packet.size()}};
    int error = 0;
    const size_t frameSize = sizeof header + packet.size();
    const size_t written = proprietarySocketIo::sendSome(link->fd, parts, 2, error);
    if (written == frameSize) {
      delete owned;
      return TOffer::Sent;
    }
    if (error != EAGAIN) {
      failLink(*link, error);
      delete owned;
      return TOffer::Closed;
    }
    if (written > 0) {
      // Part of the frame is out: the rest must follow before any other byte, so it is queued
      // whatever the queue's fill (the queue was empty, nothing being in flight).
      const libbase::TData bytes = packet.frame();
      auto* rest = new TFrameRest(bytes.data() + written, bytes.size() - written);
      delete owned;
      ++link->inFlight;
      if (!link->txQueue->tryPush(rest)) {
        --link->inFlight;
        delete rest;
        failLink(*link, EIO);
      }
      return link->failed ? TOffer::Closed : TOffer::Queued;
    }
  }
  // Senders are serialised here, so room seen now stays until the push below (only the receive
  // thread's end marker may take it, and then the push fails as for a full queue).
  if (owned == nullptr && link->txQueue->freeCount() <= 0) return TOffer::Full;
  TPacket* queued = owned != nullptr ? owned : new TPacket(packet);
  ++link->inFlight;
  if (!link->txQueue->tryPush(queued)) {
    --link->inFlight;
    if (owned == nullptr) delete queued;
    return TOffer::Full;
  }
  return TOffer::Queued;
}

void ProprietarySocketCommon::closeConnection(TConnection& connection) {
  if (connection.fd < 0) return;
  const int fd = connection.fd;
  connection.fd = -1;
  if (connection.link) {
    // From here on no sender writes to the descriptor, which is about to be closed and reused.
    std::lock_guard<std::mutex> guard(connection.link->sendLock);
    connection.link->closed = true;
  }
  ::shutdown(fd, SHUT_RDWR);
  if (connection.rxThread) threadfunc::threadJoin(connection.rxThread);
  if (connection.txThread) threadfunc::threadJoin(connection.txThread);
  ::close(fd);
  connection.rxThread = TThreadHandle{};
  connection.txThread = TThreadHandle{};
  connection.link.reset();
}
