// Connection threads of the socket message layer and its packet tracing.
#include "platform/linux/base/src/proprietarySocketCommon.h"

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

#include "platform/linux/base/src/proprietarySocketIo.h"

namespace {

// Shared by the two threads of one connection; each holds a reference, the last one to end frees it.
struct TStartRecord {
  ProprietarySocketCommon* owner;
  int fd;
  ProprietarySocketCommon::TPacketQueue* rxQueue;
  ProprietarySocketCommon::TPacketQueue* txQueue;
  uint32_t maxPayload;
  uint32_t sendTimeoutMs;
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
  std::ostream* stream;
  uint32_t maxBytes;
  {
    std::lock_guard<std::mutex> guard(object.traceLock_);
    stream = object.traceStream_;
    maxBytes = object.maxTraceBytes_;
  }
  // Built apart and written at once, so that lines of parallel connections do not interleave.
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
  *stream << line.str() << std::flush;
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

  auto start = std::make_shared<TStartRecord>(TStartRecord{this, fd, &rxQueue, &txQueue, maxPayload_, timeoutMs});
  auto* rxRef = new std::shared_ptr<TStartRecord>(start);
  connection.rxThread = threadfunc::ThreadCreate(kThreadPriority, &ProprietarySocketCommon::processRx, rxRef,
                                                 kConnectionStackSize, __FILE__, __LINE__, name_ + "_processRx");
  if (!connection.rxThread) {
    // Without a receive thread nothing would ever end the connection: report it as ended at once.
    std::fprintf(stderr, "ProprietarySocketCommon::startConnection() %s fd %d: no receive thread\n", name_.c_str(), fd);
    delete rxRef;
    rxQueue.push(nullptr);
    return connection;
  }
  auto* txRef = new std::shared_ptr<TStartRecord>(start);
  connection.txThread = threadfunc::ThreadCreate(kThreadPriority, &ProprietarySocketCommon::processTx, txRef,
                                                 kConnectionStackSize, __FILE__, __LINE__, name_ + "_processTx");
  if (!connection.txThread) {
    // The receive thread ends when the socket is shut down and then posts the end marker.
    std::fprintf(stderr, "ProprietarySocketCommon::startConnection() %s fd %d: no transmit thread\n", name_.c_str(), fd);
    delete txRef;
    ::shutdown(fd, SHUT_RDWR);
  }
  return connection;
}

void* ProprietarySocketCommon::processRx(void* arg) {
  const std::unique_ptr<std::shared_ptr<TStartRecord>> ref(static_cast<std::shared_ptr<TStartRecord>*>(arg));
  const TStartRecord* start = ref->get();
  const int fd = start->fd;
  TPacketQueue& rxQueue = *start->rxQueue;
  TPacketQueue& txQueue = *start->txQueue;
  for (;;) {
    auto* packet = new TPacket();
    if (!packet->readPacket(fd, start->maxPayload)) {
      delete packet;
      break;
    }
    // Blocking: a slow reader throttles the socket instead of losing packets.
    rxQueue.push(packet);
  }
  // Packets received but not yet handled are dropped with the connection.
  flushQueue(rxQueue);
  rxQueue.push(nullptr);
  txQueue.push(nullptr);
  return nullptr;
}

void* ProprietarySocketCommon::processTx(void* arg) {
  const std::unique_ptr<std::shared_ptr<TStartRecord>> ref(static_cast<std::shared_ptr<TStartRecord>*>(arg));
  const TStartRecord* start = ref->get();
  const int fd = start->fd;
  TPacketQueue& txQueue = *start->txQueue;
  bool failed = false;
  for (;;) {
    TPacket* packet = txQueue.pop();
    if (packet == nullptr) break;
    if (!failed && !packet->sendPacket(fd)) {
      // A frame may have gone out in part; anything sent after it would be read out of step, so
      // the connection is ended. The receive thread then sees the socket fail and posts the end
      // marker that stops this loop; until then queued packets are dropped.
      const int error = errno;
      failed = true;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        std::fprintf(stderr,
                     "ProprietarySocketCommon::processTx() %s fd %d: peer took no data for %u ms, connection "
                     "ended\n",
                     start->owner->getName().c_str(), fd, start->sendTimeoutMs);
      }
      ::shutdown(fd, SHUT_RDWR);
    }
    delete packet;
  }
  flushQueue(txQueue);
  return nullptr;
}

void ProprietarySocketCommon::closeConnection(TConnection& connection) {
  if (connection.fd < 0) return;
  const int fd = connection.fd;
  connection.fd = -1;
  ::shutdown(fd, SHUT_RDWR);
  if (connection.rxThread) threadfunc::threadJoin(connection.rxThread);
  if (connection.txThread) threadfunc::threadJoin(connection.txThread);
  ::close(fd);
  connection.rxThread = TThreadHandle{};
  connection.txThread = TThreadHandle{};
}
